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
from pathlib import Path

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
    # Numbers with counters: a count, unless more follows the counter and the reading is not
    # that of the parts, sound changes aside (三日月 ミカヅキ; but 五分 ゴブ, 三名 サンミョー and
    # 一発 イッパツ are counts where the text means them so).
    if numbers[-1] + 2 >= len(parts):
        return False
    pattern = "".join("(.+)" if p[1] == "数詞" else re.escape(p[3].translate(_VOICED))
                      for p in parts)
    return re.fullmatch(pattern, reading.translate(_VOICED)) is None


def _frame(parts: list[tuple[str, str, str, str]]) -> str:
    """The word with its numbers blanked out: words that differ only in their numbers (二十世紀,
    十九世紀) count something."""
    return "".join("#" if p[1] == "数詞" else p[0] for p in parts)


def fixed_words(words: dict[str, str]) -> dict[str, str]:
    """The words of `words` (surface -> reading) that are read in kana, with their reading:
    those `is_fixed` finds."""
    parsed = {surface: _parts(out) for surface, out in mecab.parse_many(list(words))}
    frames: dict[str, int] = {}
    for parts in parsed.values():
        if any(p[1] == "数詞" for p in parts):
            frames[_frame(parts)] = frames.get(_frame(parts), 0) + 1
    return {surface: words[surface] for surface, parts in parsed.items()
            if is_fixed(parts, words[surface], frames.get(_frame(parts), 0) > 1)}


def load() -> dict[str, str]:
    """The fixed words of EDICT and of the ENAMDICT places that EDICT does not hold."""
    edict = edict_entries()
    words = {s: r for s, r in enamdict_places().items() if s not in edict}
    words.update(_single_readings(edict))  # one reading, or one marked common
    return fixed_words(words)
