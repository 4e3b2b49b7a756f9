"""The word dictionary of a model: words and names with one reading per unit.

The predictor matches the dictionary greedily, longest entry first, and reads a matched unit from
the dictionary where its classifier label differs and the label's confidence is below 0.5. A
per-character classifier cannot know the reading of a compound it has seen too rarely (果物
クダモノ, 弱火 ヨワビ, 挿絵 サシエ), which is exactly what a word list knows. So the dictionary holds
words of two or more units that start with a kanji (or with two kana before the first), in this
order of trust (`build.dictionary_words`):

1. words of the training text (KWDLC morphemes, MeCab + UniDic morphemes of the annotated
   prose) with the reading they take at least `_MAJORITY` of the time, seen at least twice;
2. UniDic's verb and adjective stems, or their inflected forms (`load_unidic`);
3. EDICT entries with one reading (or one common reading, tagged (P)); entries holding kana
   only when they are nouns, pronouns, adverbs or no-/na-adjectives, so that expressions such
   as 今日は (こんにちは) are not matched inside a sentence; entries of kanji only whose reading
   is in doubt without a reading, so that the words inside them do not match;
4. UniDic's words with a single reading;
5. ENAMDICT names found at least twice in the training text (see `names.py`);
6. ENAMDICT family and given names (and with `--places` place names) with a single reading;
7. ENAMDICT family and given names of several readings, without a reading.

One word in 64 of every source is held out (`held_out`) for measuring coverage.

Words holding a kanji numeral, or a place-value kanji at either end, are left out: the dictionary
margin (see build.py) lowers the confidence of every matched unit, and a numeral kanji below the
numeric threshold would be read by the numeral rule (一般 as 1パン).
"""
from __future__ import annotations

import csv
import hashlib
import re
from collections import Counter
from pathlib import Path
from typing import Callable, Iterable, Mapping

from .labels import convention, unit_readings
from .names import NameDictionary
from .text import HIRAGANA, KANJI, KATAKANA, NUMERALS, PLACE_VALUES, text_units, to_katakana

EDICT_PATH = Path("/usr/share/edict/edict")
UNIDIC_LEXICON = Path("/usr/share/mecab/dic/unidic/lex_3_1.csv")
#: The seed of the held-out words: one word in `_HOLD_OUT_ONE_IN` of every source is kept out of
#: the dictionary, so that vocabulary coverage (coverage.py) measures words the model was not
#: handed.
HOLD_OUT_SEED = 1
_HOLD_OUT_ONE_IN = 64
#: Share of a word's occurrences that its reading must have to be the word's reading.
_MAJORITY = 0.7
_EDICT_LINE = re.compile(r"^(\S+) \[([^\]]+)\] /(.*)$")
_KANA_OK_TAGS = {"n", "n-adv", "n-t", "n-suf", "n-pref", "pn", "adv", "adj-no", "adj-na",
                 "vs", "adv-to"}
_MAX_UNITS = 12


def eligible(surface: str) -> bool:
    """A dictionary word: two units or more, a kanji first or two kana before the first kanji
    (ほうれん草, not お茶: one kana is too often the end of the word before), kanji and kana
    only, no numeral (the words holding one are chosen apart: `number_words.dictionary_words`),
    and no place-value kanji at either end, which a numeral beside the word in the text would
    turn into a numeral (十日 inside 二十日)."""
    units = text_units(surface)
    first_kanji = next((k for k, u in enumerate(units) if u.type == KANJI), None)
    return (2 <= len(units) <= _MAX_UNITS and first_kanji is not None and first_kanji != 1
            and all(u.type in (KANJI, HIRAGANA, KATAKANA) for u in units)
            and not any(ord(c) in NUMERALS for c in surface)
            and ord(surface[0]) not in PLACE_VALUES and ord(surface[-1]) not in PLACE_VALUES)


def hold_out_hash(surface: str, seed: int = HOLD_OUT_SEED) -> int:
    return int.from_bytes(hashlib.sha1(f"{seed}:{surface}".encode()).digest()[:8], "little")


def held_out(surface: str, seed: int = HOLD_OUT_SEED) -> bool:
    """Whether the word belongs to the held-out list of `seed` (never in a dictionary)."""
    return hold_out_hash(surface, seed) % _HOLD_OUT_ONE_IN == 0


def held_in(surface: str, seed: int = HOLD_OUT_SEED) -> bool:
    """Whether the word belongs to the sample of `seed` that the dictionary may hold, as large
    as the held-out list and apart from it."""
    return hold_out_hash(surface, seed) % _HOLD_OUT_ONE_IN == 1


def corpus_readings(morphemes: Iterable[tuple[str, str, float]]) -> dict[str, str]:
    """surface -> reading of the (surface, convention reading, weight) of training morphemes,
    for eligible words seen at least twice with one reading dominating."""
    counts: dict[str, Counter] = {}
    for surface, reading, weight in morphemes:
        if reading and eligible(surface):
            counts.setdefault(surface, Counter())[reading] += weight
    out = {}
    for surface, c in counts.items():
        reading, n = c.most_common(1)[0]
        if n >= 2 and n >= _MAJORITY * sum(c.values()):
            out[surface] = reading
    return out


def edict_readings(keep: Callable[[str, set[str]], bool],
                   path: Path = EDICT_PATH) -> dict[str, list[tuple[bool, str]]]:
    """surface -> its convention readings, each with whether it is marked common, of the EDICT
    words for which `keep(surface, tags of the entry)` holds."""
    found: dict[str, list[tuple[bool, str]]] = {}
    with open(path, "rb") as f:
        for raw in f:
            m = _EDICT_LINE.match(raw.decode("euc-jp", errors="replace"))
            if not m:
                continue
            gloss = m.group(3)
            tags = set()
            for group in re.findall(r"\(([a-z0-9,-]+)\)", gloss.split("/", 1)[0]):
                tags.update(group.split(","))
            common = "(P)" in gloss
            for surface in m.group(1).split(";"):
                surface = re.sub(r"\(.*?\)", "", surface)
                if not keep(surface, tags):
                    continue
                for r in m.group(2).split(";"):
                    p = common or "(P)" in r
                    r = to_katakana(re.sub(r"\(.*?\)", "", r))
                    found.setdefault(surface, []).append((p, convention(r)))
    return found


def load_edict(path: Path = EDICT_PATH) -> dict[str, str | None]:
    """surface -> convention reading, None for a word of kanji only whose reading is in doubt."""
    def keep(surface: str, tags: set[str]) -> bool:
        return eligible(surface) and (all(u.type == KANJI for u in text_units(surface))
                                      or bool(tags & _KANA_OK_TAGS))

    found = edict_readings(keep, path)
    out = {}
    for surface, rs in found.items():
        readings = {r for p, r in rs if p} or {r for _, r in rs}
        if len(readings) == 1:
            out[surface] = readings.pop()
        elif all(u.type == KANJI for u in text_units(surface)):
            out[surface] = None
    return out


#: UniDic parts of speech of its words (the held-out list, the dictionary's UniDic source).
_UNIDIC_WORD_POS = {"名詞", "動詞", "形容詞", "形状詞", "副詞", "代名詞"}
_INFLECTING = {"動詞", "形容詞"}
#: Kana that follow a noun as particles: a stem or form ending in one after a kanji would match
#: a noun and its particle.
_PARTICLES = set("がのにをはとでもへやか")


def load_unidic(path: Path = UNIDIC_LEXICON) -> tuple[dict[str, str], dict[str, str]]:
    """UniDic's lexicon: its words in their dictionary form (nouns, verbs, adjectives, adverbs)
    with a single reading, and the stems and inflected forms of its verbs and adjectives, each
    -> its reading in the convention.

    A stem is the dictionary form less its last kana (上回る ウワマワル: 上回 ウワマワ; 取り組む:
    取り組 トリク; 美しい: 美し). Every inflected form starts with it (取り組める), so one entry
    reads them all, and it keeps a noun's spelling without okurigana from matching inside them
    (EDICT's 取り組 トリクミ read 取り組める as トリクミメル). Where the stem is a word of its
    own with another reading (上回 ジョーカイ; 下り of 下りる, the noun クダリ), the verb's
    inflected forms with a single reading stand in for it (上回る, 上回っ, 下りる), unless the
    stem is a single kanji."""
    from .corpora import word_reading
    words: dict[str, set[str]] = {}
    stems: dict[tuple[str, str], dict[str, set[str]]] = {}  # lemma -> stem -> readings
    forms: dict[tuple[str, str], set[str]] = {}  # lemma -> surfaces of its inflected forms
    any_form: dict[str, set[str]] = {}  # every reading of every row, whatever its form
    with open(path, encoding="utf-8", newline="") as f:
        for row in csv.reader(f):
            if len(row) < 25 or row[24] in ("", "*"):
                continue
            surface, pos, form = row[0], row[4], row[9]
            reading = word_reading(row[24], pos)
            any_form.setdefault(surface, set()).add(reading)
            if pos in _INFLECTING and form != "*":
                lemma = (row[11], row[10])
                forms.setdefault(lemma, set()).add(surface)
                if form == "終止形-一般" and len(surface) > 1 \
                        and "\u3041" <= surface[-1] <= "\u3096" and not held_out(surface):
                    # (a held-out verb lends its stem nothing: coverage reads it in full)
                    stems.setdefault(lemma, {}).setdefault(surface[:-1], set()).add(reading[:-1])
            if pos in _UNIDIC_WORD_POS and form in ("*", "終止形-一般"):
                words.setdefault(surface, set()).add(reading)

    def single(surface: str, readings: set[str]) -> bool:
        return len(readings) == 1 and not any_form.get(surface, set()) - readings

    def particle_end(surface: str) -> bool:
        # 曲が (曲がる マガ) would read 曲が好き as マガ, 上が 上がる's アガ in 上が
        units = text_units(surface)
        return surface[-1] in _PARTICLES and len(units) > 1 and units[-2].type == KANJI

    inflected: dict[str, str] = {}
    for lemma, by_stem in stems.items():
        by_stem = {st: rs for st, rs in by_stem.items() if not particle_end(st)}
        good = {st: next(iter(rs)) for st, rs in by_stem.items() if single(st, rs)}
        inflected.update(good)
        # Not for a stem of one kanji: its forms would match a kanji and a particle (賀が, a
        # form of 賀ぐ コトホグ, in 伊賀が).
        if any(st not in good and len(text_units(st)) > 1 for st in by_stem):
            inflected.update((s, next(iter(any_form[s]))) for s in forms[lemma]
                             if len(any_form[s]) == 1 and s not in by_stem
                             and not particle_end(s))
    return {s: r.pop() for s, r in words.items() if len(r) == 1}, inflected


def build_lexicon(*sources: Mapping[str, str | list[str] | None] | NameDictionary
                  ) -> NameDictionary:
    """The model's dictionary: the words of `sources` (surface -> reading, readings per unit,
    or None), in order of trust, each surface once; the held-out words never.

    A word whose reading is in doubt (None) stays in without readings: matched, it keeps the
    shorter words inside it from matching (大人 inside 大人気, read ダイニンキ), and the
    classifier reads it."""
    records: list[tuple[str, list[str] | None]] = []
    seen: set[str] = set()
    for source in sources:
        if isinstance(source, NameDictionary):
            source = dict(source.entries())
        for surface in sorted(source):
            if surface in seen or not eligible(surface) or held_out(surface):
                continue
            if source[surface] is None:
                records.append((surface, None))
                seen.add(surface)
                continue
            readings = source[surface]
            if isinstance(readings, str):
                readings = unit_readings(surface, readings)
            if readings is not None:
                records.append((surface, readings))
                seen.add(surface)
    return NameDictionary(records)


def corrections(entries: list[tuple[str, list[str] | None]],
                needed: Callable[[str, list[str]], bool],
                always: frozenset[str] | set[str] = frozenset()
                ) -> list[tuple[str, list[str] | None]]:
    """The entries worth their margin: the words `needed` asks for (those the classifier alone
    misreads or is unsure of), the words of `always`, and the words that keep those from
    matching inside them.

    A word the classifier already reads right gains nothing from the dictionary, and its units
    would lose `lexicon_margin` of confidence for nothing. But a dropped word must stay if a
    kept one matches inside it (大人 inside 大人気), so such words are kept too, until no kept
    word matches inside a dropped one."""
    keep = [s in always or (r is not None and needed(s, r)) for s, r in entries]
    units = [text_units(s) for s, _ in entries]
    while True:
        inner = NameDictionary([e for e, k in zip(entries, keep) if k])
        guards = [i for i, k in enumerate(keep) if not k and any(inner.marks(units[i]))]
        if not guards:
            return [e for e, k in zip(entries, keep) if k]
        for i in guards:
            keep[i] = True
