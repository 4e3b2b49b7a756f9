"""The word dictionary of a model: words and names with one reading per unit.

The predictor matches the dictionary greedily, longest entry first, and reads a matched unit from
the dictionary where its classifier label differs and the label's confidence is below 0.5. A
per-character classifier cannot know the reading of a compound it has seen too rarely (果物
クダモノ, 弱火 ヨワビ, 挿絵 サシエ), which is exactly what a word list knows. So the dictionary holds
every word of two or more units that starts with a kanji, in this order of trust:

1. words of the training text (KWDLC morphemes, MeCab + UniDic morphemes of the annotated
   prose) with the reading they take at least `_MAJORITY` of the time, seen at least twice;
2. EDICT entries with one reading (or one common reading, tagged (P)); entries holding kana
   only when they are nouns, pronouns, adverbs or no-/na-adjectives, so that expressions such
   as 今日は (こんにちは) are not matched inside a sentence; entries of kanji only whose reading
   is in doubt without a reading, so that the words inside them do not match;
3. ENAMDICT names found at least twice in the training text (see `names.py`);
4. ENAMDICT family and given names of two or three kanji with a single reading.

Words holding a kanji numeral, or a place-value kanji at either end, are left out: the dictionary
margin (see build.py) lowers the confidence of every matched unit, and a numeral kanji below the
numeric threshold would be read by the numeral rule (一般 as 1パン).
"""
from __future__ import annotations

import re
from collections import Counter
from pathlib import Path
from typing import Callable, Iterable

from .labels import convention, unit_readings
from .names import NameDictionary
from .text import HIRAGANA, KANJI, KATAKANA, NUMERALS, PLACE_VALUES, text_units, to_katakana

EDICT_PATH = Path("/usr/share/edict/edict")
#: Share of a word's occurrences that its reading must have to be the word's reading.
_MAJORITY = 0.7
_EDICT_LINE = re.compile(r"^(\S+) \[([^\]]+)\] /(.*)$")
_KANA_OK_TAGS = {"n", "n-adv", "n-t", "n-suf", "n-pref", "pn", "adv", "adj-no", "adj-na",
                 "vs", "adv-to"}
_MAX_UNITS = 12


def eligible(surface: str) -> bool:
    """A dictionary word: two units or more, a kanji first, kanji and kana only, no numeral, and
    no place-value kanji at either end, which a numeral beside the word in the text would turn
    into a numeral (十日 inside 二十日)."""
    units = text_units(surface)
    return (2 <= len(units) <= _MAX_UNITS and units[0].type == KANJI
            and all(u.type in (KANJI, HIRAGANA, KATAKANA) for u in units)
            and not any(ord(c) in NUMERALS for c in surface)
            and ord(surface[0]) not in PLACE_VALUES and ord(surface[-1]) not in PLACE_VALUES)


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


def build_lexicon(words: dict[str, str], edict: dict[str, str | None],
                  names: NameDictionary, persons: dict[str, str] | None = None) -> NameDictionary:
    """The model's dictionary: training words, EDICT words, names found in the training text,
    then other people's names (`persons`), each surface once.

    An EDICT word whose reading is in doubt stays in without readings: matched, it keeps the
    shorter words inside it from matching (大人 inside 大人気, read ダイニンキ), and the
    classifier reads it."""
    records: list[tuple[str, list[str] | None]] = []
    seen: set[str] = set()
    for source in (words, edict, dict(names.entries()), persons or {}):
        for surface in sorted(source):
            if surface in seen or not eligible(surface):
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
                needed: Callable[[str, list[str]], bool]) -> list[tuple[str, list[str] | None]]:
    """The entries worth their margin: the words `needed` asks for (those the classifier alone
    misreads or is unsure of), and the words that keep those from matching inside them.

    A word the classifier already reads right gains nothing from the dictionary, and its units
    would lose `lexicon_margin` of confidence for nothing. But a dropped word must stay if a
    kept one matches inside it (大人 inside 大人気), so such words are kept too, until no kept
    word matches inside a dropped one."""
    keep = [r is not None and needed(s, r) for s, r in entries]
    units = [text_units(s) for s, _ in entries]
    while True:
        inner = NameDictionary([e for e, k in zip(entries, keep) if k])
        guards = [i for i, k in enumerate(keep) if not k and any(inner.marks(units[i]))]
        if not guards:
            return [e for e, k in zip(entries, keep) if k]
        for i in guards:
            keep[i] = True
