"""The language of a whole document: Japanese or English."""

from __future__ import annotations

from collections.abc import Iterable

# Kana, kanji and CJK or full-width punctuation.
_JAPANESE_RANGES = (
    (0x3000, 0x30FF),  # CJK punctuation, hiragana, katakana
    (0x31F0, 0x31FF),  # katakana phonetic extensions
    (0x3400, 0x4DBF),  # CJK extension A
    (0x4E00, 0x9FFF),  # CJK unified ideographs
    (0xF900, 0xFAFF),  # CJK compatibility ideographs
    (0xFF00, 0xFFEF),  # full-width forms, half-width katakana
    (0x20000, 0x3134F),  # CJK extensions B to G
)


def is_japanese_char(char: str) -> bool:
    code = ord(char)
    return any(low <= code <= high for low, high in _JAPANESE_RANGES)


def document_language(lines: Iterable[str]) -> str:
    """"ja" when at least half of the non-empty lines hold a Japanese character, else "en"."""
    filled = japanese = 0
    for line in lines:
        if not line:
            continue
        filled += 1
        japanese += any(map(is_japanese_char, line))
    return "ja" if japanese * 2 >= filled else "en"
