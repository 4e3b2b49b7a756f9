"""The name dictionary: ENAMDICT family, given and place names that occur in the training text,
with one reading per unit (see `labels.unit_readings`)."""
from __future__ import annotations

import csv
import re
from collections import Counter
from pathlib import Path

from .kbm import NameRecord
from .labels import convention, unit_readings
from .text import KANJI, text_units, to_katakana

DEFAULT_PATH = Path("/usr/share/edict/enamdict")
_LINE = re.compile(r"^(\S+) \[([^\]]+)\] /\(([a-z,]+)\)")
_TAGS = {"s", "g", "p", "f", "m", "u"}


class NameDictionary:
    def __init__(self, records: list[tuple[str, list[str] | None]]):
        self._records = records
        self._by_first: dict[str, list[tuple[tuple[str, ...], list[str] | None]]] = {}
        for surface, readings in records:
            units = tuple(u.text for u in text_units(surface))
            if units:
                self._by_first.setdefault(units[0][0], []).append((units, readings))
        for lst in self._by_first.values():
            lst.sort(key=lambda e: -len(e[0]))  # stable: equal lengths keep file order

    def marks(self, units) -> list[int]:
        out = [0] * len(units)
        p = 0
        while p < len(units):
            n = 0
            for cand, _ in self._by_first.get(units[p].first, ()):
                if p + len(cand) <= len(units) and all(
                        units[p + j].text == cand[j] for j in range(len(cand))):
                    n = len(cand)
                    break
            if n:
                out[p] = 1
                for j in range(p + 1, p + n):
                    out[j] = 2
                p += n
            else:
                p += 1
        return out

    def entries(self) -> list[tuple[str, list[str] | None]]:
        return list(self._records)

    def records(self) -> list[NameRecord]:
        return [NameRecord(s, r or ()) for s, r in self._records]


def _names(path: Path, tags: set[str]):
    """(surface, katakana reading) of the ENAMDICT entries carrying one of `tags`, in file order."""
    with open(path, "rb") as f:
        for raw in f:
            m = _LINE.match(raw.decode("euc-jp", errors="replace"))
            if m and set(m.group(3).split(",")) & tags:
                yield m.group(1), to_katakana(m.group(2))


def load_enamdict(path: Path = DEFAULT_PATH) -> dict[str, str]:
    """Kanji name -> katakana reading of its first entry."""
    out: dict[str, str] = {}
    for surface, reading in _names(path, _TAGS):
        if 2 <= len(surface) <= 4 and surface not in out:
            out[surface] = reading
    return out


#: ENAMDICT tags of people's names: surname, given name, male, female.
_PERSON_TAGS = {"s", "g", "m", "f"}


def person_names(path: Path = DEFAULT_PATH, max_len: int = 3) -> dict[str, str]:
    """Family and given names of 2..max_len kanji with a single reading -> that reading."""
    return {s: r.pop() for s, r in _readings(path, _PERSON_TAGS, max_len).items() if len(r) == 1}


def doubtful_person_names(path: Path = DEFAULT_PATH, max_len: int = 3) -> set[str]:
    """Family and given names of 2..max_len kanji with several readings (和也 カズヤ, カズナリ,
    マサヤ): no text tells which one a person bears."""
    return {s for s, r in _readings(path, _PERSON_TAGS, max_len).items() if len(r) > 1}


def person_readings(path: Path = DEFAULT_PATH, max_len: int = 3) -> dict[str, set[str]]:
    """Family and given names of 2..max_len kanji -> every reading ENAMDICT gives them."""
    return _readings(path, _PERSON_TAGS, max_len)


def unidic_person_names(path: Path | None = None) -> tuple[dict[str, set[str]], set[str]]:
    """UniDic's personal names (固有名詞, 人名) -> their readings in the convention (花子 ハナコ
    and ハナゴ), and the set of those that UniDic has as other words too (清水, 山口)."""
    from .lexicon import UNIDIC_LEXICON
    readings: dict[str, set[str]] = {}
    other: set[str] = set()
    with open(path or UNIDIC_LEXICON, encoding="utf-8", newline="") as f:
        for row in csv.reader(f):
            if len(row) < 25 or row[24] in ("", "*"):
                continue
            if row[5] == "固有名詞" and row[6] == "人名":
                readings.setdefault(row[0], set()).add(convention(row[24]))
            else:
                other.add(row[0])
    return readings, other & set(readings)


def place_names(path: Path = DEFAULT_PATH, max_len: int = 4) -> dict[str, str]:
    """Place names of 2..max_len kanji with a single reading -> that reading."""
    return {s: r.pop() for s, r in _readings(path, {"p"}, max_len).items() if len(r) == 1}


def _readings(path: Path, tags: set[str], max_len: int) -> dict[str, set[str]]:
    readings: dict[str, set[str]] = {}
    for surface, reading in _names(path, tags):
        if 2 <= len(surface) <= max_len and all(u.type == KANJI for u in text_units(surface)):
            readings.setdefault(surface, set()).add(convention(reading))
    return readings


def kanji_runs(sentences) -> Counter:
    """How often each run of two or more kanji stands whole in the sentences' units."""
    counts: Counter = Counter()
    for s in sentences:
        run = []
        for u in s.units + [None]:
            if u is not None and u.type == KANJI:
                run.append(u.first)
                continue
            if len(run) >= 2:
                counts["".join(run)] += 1
            run = []
    return counts


def inside_words(names, runs: Counter, max_len: int = 4) -> set[str]:
    """The names that the text shows only inside longer kanji runs, never whole: matched there,
    they would lend a word their reading (the family name 大集 オオシュー in 大集合)."""
    inner = set()
    for run in runs:
        for n in range(2, min(max_len, len(run) - 1) + 1):
            inner.update(run[k:k + n] for k in range(len(run) - n + 1))
    return {name for name in names if name in inner and name not in runs}


def build_dictionary(runs: Counter, min_occurrences: int = 2) -> NameDictionary:
    """The ENAMDICT names (all kanji, 2-4 characters) found in the training text at least
    `min_occurrences` times as a whole kanji run (`kanji_runs`)."""
    try:
        enamdict = load_enamdict()
    except OSError:
        return NameDictionary([])
    records = []
    for surface in sorted(runs):
        if runs[surface] < min_occurrences or surface not in enamdict or len(surface) > 4:
            continue
        records.append((surface, unit_readings(surface, convention(enamdict[surface]))))
    return NameDictionary(records)


def with_person_names(records: list[NameRecord], person: dict[str, set[str]],
                      unidic_names: tuple[dict[str, set[str]], set[str]], runs: Counter,
                      words: set[str] | frozenset[str] = frozenset()
                      ) -> tuple[list[NameRecord], int, int]:
    """The records of a name section with every family and given name in it, so that the
    predictor can write the blanks the braille rules set around a personal name (between family
    and given name, before an honorific); returns the records, how many were added and how
    many readings were mended.

    The section keeps only the words the classifier misreads, so the commonest names (山田, 佐藤,
    太郎) were missing, and a word inside a name matched instead (藤花 in 佐藤花子). A name added
    here carries no reading: its mark lowers the classifier's confidence and leaves its choice as
    it was. Names that are common words as well (`words`, EDICT's: 女優, 旦那) are left out, for
    a blank would part them from an honorific after them (ジョユーサン), unless UniDic has them
    as personal names too (`unidic_names`, see `unidic_person_names`: 山本, 清水); so are the
    names that a word dictionary leaves out: ones holding a numeral (一郎, read by the numeral
    rule under the lowered confidence), held-out words, and names that the training text
    (`runs`, see `kanji_runs`) shows only inside longer words.

    A name that UniDic has only as a personal name takes a reading that
    ENAMDICT gives it, where the two agree on one: MeCab reads 花子 ハナゴ in the annotated
    text, a reading of UniDic's that ENAMDICT does not list; ハナコ is in both."""
    from .lexicon import eligible, held_out
    unidic_readings, also_words = unidic_names
    words = set(words) - set(unidic_readings)
    mended = 0
    out = []
    for r in records:
        listed = person.get(r.surface)
        if r.readings and listed and r.surface in unidic_readings \
                and r.surface not in also_words and "".join(r.readings) not in listed:
            both = unidic_readings[r.surface] & listed
            pieces = unit_readings(r.surface, both.pop(), name=True) if len(both) == 1 else None
            if pieces:
                r = NameRecord(r.surface, pieces)
                mended += 1
        out.append(r)
    present = {r.surface for r in records}
    missing = {s for s in person
               if s not in present and s not in words and eligible(s) and not held_out(s)}
    missing -= inside_words(missing, runs)
    out.extend(NameRecord(s, ()) for s in sorted(missing))
    return out, len(missing), mended
