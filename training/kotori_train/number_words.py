"""Words whose numeral is no number: the fixed words, idioms and names a transcriber writes in
kana (一時期 イチジキ, 三日月 ミカヅキ, 一石二鳥 イッセキニチョー, 八丈島 ハチジョージマ), told from
counts, ranks and ordinals (一等賞 1トーショー, 第三者 ダイ3シャ), which stay in digits.

The candidates are the EDICT words and ENAMDICT place names holding a digit kanji, with one
reading. UniDic (through MeCab) cuts each one; where it makes a numeral a number (part of
speech 数詞), the annotated labels would write that numeral in digits, so the word is a count
only when every such number follows 第 or comes before a counter or suffix (助数詞, 助数詞可能,
接尾辞) and the dictionary's reading is the reading of its parts (三日月 is not ミッカガツ,
一石二鳥 not イチゴクニチョー). A word that UniDic reads as a word of its own needs no entry
unless UniDic's reading differs from the dictionary's (八丈島 ハチジョートー). A word ending in
its number (第一) is an ordinal and stays out.
"""
from __future__ import annotations

import re
from collections import Counter
from pathlib import Path
from typing import Callable, Iterable

from . import mecab
from .corpora import mecab_morphemes
from .labels import convention
from .lexicon import EDICT_PATH, edict_readings
from .names import DEFAULT_PATH as ENAMDICT_PATH
from .text import KANJI, NUMERAL, text_units, to_katakana

_DIGIT_KANJI = frozenset("〇一二三四五六七八九")
_ENAMDICT_LINE = re.compile(r"^(\S+) \[([^\]]+)\] /\(([a-z,]+)\)")
#: ENAMDICT tags of places and stations.
_PLACE_TAGS = {"p", "st"}
_COUNTERS = {"助数詞", "助数詞可能"}
_MAX_LEN = 8


def _candidate(surface: str) -> bool:
    """A word of two to eight kanji holding a digit kanji (with kana, 一に or 二タ月 would take
    over particles and spellings)."""
    return (2 <= len(surface) <= _MAX_LEN and any(c in _DIGIT_KANJI for c in surface)
            and all(u.type in (KANJI, NUMERAL) for u in text_units(surface)))


def edict_entries(path: Path = EDICT_PATH) -> dict[str, list[tuple[bool, str]]]:
    """EDICT words holding a digit kanji -> their readings, each with whether it is common."""
    return edict_readings(lambda surface, _tags: _candidate(surface), path)


def enamdict_places(path: Path = ENAMDICT_PATH) -> dict[str, str]:
    """ENAMDICT places holding a digit kanji -> their reading, where the name has one reading
    under every tag."""
    found: dict[str, list[tuple[bool, str]]] = {}
    places = set()
    with open(path, "rb") as f:
        for raw in f:
            m = _ENAMDICT_LINE.match(raw.decode("euc-jp", errors="replace"))
            if not m or not _candidate(m.group(1)):
                continue
            found.setdefault(m.group(1), []).append((False, convention(to_katakana(m.group(2)))))
            if set(m.group(3).split(",")) & _PLACE_TAGS:
                places.add(m.group(1))
    return {s: r for s, r in _single_readings(found).items() if s in places}


def _single_readings(found: dict[str, list[tuple[bool, str]]]) -> dict[str, str]:
    out = {}
    for surface, rs in found.items():
        readings = {r for p, r in rs if p} or {r for _, r in rs}
        if len(readings) == 1:
            out[surface] = readings.pop()
    return out


def _parts(parsed: str) -> list[tuple[str, str, str, str]]:
    """(surface, part of speech (数詞 for a number), its subclass, convention reading) of each
    morpheme of a MeCab parse."""
    return [(m.surface, "数詞" if m.pos2 == "数詞" else m.pos, m.pos3, convention(m.reading))
            for m in mecab_morphemes(parsed)]


_VOICED = str.maketrans("ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ",
                        "カキクケコサシスセソタチツテトハヒフヘホハヒフヘホ")


def is_fixed(parts: list[tuple[str, str, str, str]], reading: str,
             repeated: bool = False) -> bool:
    """Whether a dictionary word cut into `parts` by UniDic, with the dictionary's `reading`,
    is a word to read in kana rather than a count to write in digits; `repeated`: the list
    holds the word with another number too, so a noun after its number is counted (二十世紀,
    十九世紀)."""
    numbers = [k for k, p in enumerate(parts) if p[1] == "数詞"]
    if not numbers:
        return "".join(p[3] for p in parts) != reading  # only where UniDic reads it otherwise
    if numbers[-1] == len(parts) - 1:
        return False  # 第一: an ordinal
    for k in numbers:
        after = parts[k + 1]
        if after[1] == "数詞" or (k > 0 and parts[k - 1][0] == "第"):
            continue  # 二十 + 四: one number; 第一人称: an ordinal
        if not (after[2] in _COUNTERS or after[1] == "接尾辞") \
                and (len(after[0]) > 1 or k + 2 < len(parts)):
            return not repeated  # 一時期; but a number and a one-kanji noun is a count (一曲)
    # Numbers with counters: a count, unless a noun comes before the number or more follows the
    # counter, and the reading is not that of the parts, sound changes aside (三日月 ミカヅキ,
    # 初七日 ショナノカ; but 五分 ゴブ, 三名 サンミョー and 一発 イッパツ are counts where the
    # text means them so, and 全三巻 after a prefix is one).
    if numbers[-1] + 2 >= len(parts) and (numbers[0] == 0 or parts[numbers[0] - 1][1] != "名詞"):
        return False
    pattern = "".join("(.+)" if p[1] == "数詞" else re.escape(p[3].translate(_VOICED))
                      for p in parts)
    return re.fullmatch(pattern, reading.translate(_VOICED)) is None


def _frame(parts: list[tuple[str, str, str, str]]) -> str:
    """The word with its numbers blanked out: words that differ only in their numbers (二十世紀,
    十九世紀) count something."""
    return "".join("#" if p[1] == "数詞" else p[0] for p in parts)


def _repeated_frames(parsed: Iterable[list[tuple[str, str, str, str]]]) -> set[str]:
    """The frames (see `_frame`) of the words holding a number that more than one word has."""
    counts = Counter(_frame(parts) for parts in parsed if any(p[1] == "数詞" for p in parts))
    return {frame for frame, n in counts.items() if n > 1}


def fixed_words(words: dict[str, str]) -> dict[str, str]:
    """The words of `words` (surface -> reading) that are read in kana, with their reading:
    those `is_fixed` finds."""
    parsed = {surface: _parts(out) for surface, out in mecab.parse_many(list(words))}
    repeated = _repeated_frames(parsed.values())
    return {surface: words[surface] for surface, parts in parsed.items()
            if is_fixed(parts, words[surface], _frame(parts) in repeated)}


def load() -> dict[str, str]:
    """The fixed words of EDICT and of the ENAMDICT places that EDICT does not hold."""
    edict = edict_entries()
    words = {s: r for s, r in enamdict_places().items() if s not in edict}
    words.update(_single_readings(edict))  # one reading, or one marked common
    return fixed_words(words)


def _nearest(readings: set[str], to: str) -> str | None:
    """The reading of `readings` nearest `to` by edit distance, if one alone is nearest."""
    def distance(a: str, b: str) -> int:
        row = list(range(len(b) + 1))
        for i, ca in enumerate(a, 1):
            prev, row[0] = row[0], i
            for j, cb in enumerate(b, 1):
                prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
        return row[-1]
    ranked = sorted((distance(r, to), r) for r in readings)
    if not ranked or (len(ranked) > 1 and ranked[0][0] == ranked[1][0]):
        return None
    return ranked[0][1]


def dictionary_words() -> dict[str, str]:
    """Words holding a digit kanji for the model's word dictionary, with their reading, where
    UniDic does not make a number or a count of them (`is_fixed`): EDICT's words, UniDic's own
    (a dictionary form of one reading) and the ENAMDICT places that UniDic knows as places
    without a number in them (一丸 イチガン, 三日月 ミカヅキ, 六本木 ロッポンギ, 八丈島 ハチジョージマ). Of a word's several
    EDICT readings none marked common, the one nearest UniDic's reading of its parts
    (初七日 ショナノカ, not ショナヌカ). In the dictionary a word reads its numeral as a word, so
    numbers, counts and ordinals stay out, as do personal names (純一 ジュンイチ, not the noun's
    ジュンイツ) and words whose sources disagree."""
    from .lexicon import load_unidic
    every_edict = edict_readings(lambda _surface, _tags: True)
    unidic_tables = load_unidic()
    edict = {s: rs for s, rs in every_edict.items() if _candidate(s)}
    unidic = {s: r for s, r in unidic_tables[0].items() if _candidate(s)}
    places = enamdict_places()
    surfaces = sorted(set(edict) | set(unidic) | set(places))
    parsed = {surface: _parts(out) for surface, out in mecab.parse_many(surfaces)}
    repeated = _repeated_frames(parsed.values())
    out = {}
    for surface, parts in parsed.items():
        if any(p[2] == "人名" for p in parts) or all(c in _DIGIT_KANJI for c in surface):
            continue  # names; 〇〇 マルマル, 一〇〇〇〇 イチマン
        whole = "".join(p[3] for p in parts)
        offered = set()
        if surface in edict:
            single = _single_readings({surface: edict[surface]}).get(surface)
            offered.add(single or _nearest({r for _, r in edict[surface]}, whole))
        if surface in unidic:
            offered.add(unidic[surface])
        counted = any(p[1] == "数詞" for p in parts)
        if surface in places and not counted and any(p[2] == "地名" for p in parts):
            offered.add(places[surface])
        offered.discard(None)
        if len(offered) != 1:
            continue  # none, or the sources disagree
        reading = offered.pop()
        if not counted or is_fixed(parts, reading, _frame(parts) in repeated):
            out[surface] = reading
    return _safe_in_text(out, _known_words(every_edict, unidic_tables))


def _known_words(edict: dict[str, list[tuple[bool, str]]],
                 unidic_tables: tuple[dict[str, str], ...]) -> dict[str, set[str]]:
    """Every word of EDICT (its readings as `edict_readings` gives them) and of UniDic's tables
    (`load_unidic`) -> its readings."""
    known: dict[str, set[str]] = {}
    for surface, rs in edict.items():
        known.setdefault(surface, set()).update(r for _, r in rs)
    for table in unidic_tables:
        for surface, r in table.items():
            known.setdefault(surface, set()).add(r)
    return known


def _safe_in_text(words: dict[str, str],
                  known: dict[str, set[str]] | None = None) -> dict[str, str]:
    """The words of `words` that read right wherever the dictionary matches them inside a longer
    word of EDICT or UniDic: kana after the word must read on from its reading (not 二人連
    フタリヅレ in 二人連れ, 五月蝿 サバエ in 五月蝿い), and a word inside another must keep its
    reading there (not 一人者 ヒトリモノ in 第一人者, 一風 イップー in 一風呂). `known`: the
    longer words (see `_known_words`), read from EDICT and UniDic when not given."""
    if known is None:
        from .lexicon import edict_readings, load_unidic
        known = _known_words(edict_readings(lambda _surface, _tags: True), load_unidic())
    unsafe = set()
    for longer, readings in known.items():
        for i in range(len(longer)):
            for j in range(i + 2, min(len(longer), i + _MAX_LEN) + 1):
                w = longer[i:j]
                if w == longer or w not in words:
                    continue
                if i == 0 and all("\u3041" <= c <= "\u3096" for c in longer[j:]):
                    # kana after it: its reading and theirs must make the longer word's
                    safe = words[w] + to_katakana(longer[j:]) in readings
                else:
                    safe = any(words[w] in r for r in readings)
                if not safe:
                    unsafe.add(w)
    return {w: r for w, r in words.items() if w not in unsafe}


def with_number_words(records: list, words: dict[str, str],
                      reads: Callable[[str], str]) -> tuple[list, int]:
    """The records of a name section with the number words of `words` (see `dictionary_words`)
    that the model misreads, `reads(surface)` giving its reading of the word alone, blanks left
    out; each with its reading split over its units, so that the predictor reads the word's
    numerals by it where the classifier is unsure. Returns the records and how many were added.
    A word that the section holds already is left as it is."""
    from .kbm import NameRecord
    from .labels import unit_readings
    present = {r.surface for r in records}
    added = []
    for surface, reading in sorted(words.items()):
        if surface in present or reads(surface) == reading:
            continue
        pieces = unit_readings(surface, reading)
        if pieces:
            added.append(NameRecord(surface, pieces))
    return list(records) + added, len(added)
