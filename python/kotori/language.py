"""Which braille a document is written in: Japanese or English, decided once per document."""

from __future__ import annotations

from collections.abc import Iterable

# Kana, kanji, CJK and full-width punctuation, half-width katakana: the characters that make a
# line Japanese (the same ranges as the translator's own per-line decision).
_JAPANESE_RANGES = (
    (0x3000, 0x303F),  # CJK symbols and punctuation
    (0x3040, 0x309F),  # hiragana
    (0x30A0, 0x30FF),  # katakana
    (0x31F0, 0x31FF),  # katakana phonetic extensions
    (0x3400, 0x4DBF),  # CJK unified ideographs extension A
    (0x4E00, 0x9FFF),  # CJK unified ideographs
    (0xF900, 0xFAFF),  # CJK compatibility ideographs
    (0xFF01, 0xFF60),  # full-width ASCII forms
    (0xFF66, 0xFF9F),  # half-width katakana
)


def is_japanese(char: str) -> bool:
    code = ord(char)
    return any(low <= code <= high for low, high in _JAPANESE_RANGES)


def contains_japanese(line: str) -> bool:
    return any(is_japanese(char) for char in line)


def document_language(lines: Iterable[str]) -> str:
    """"ja" when at least half of the non-empty lines hold a Japanese character, else "en"."""
    japanese = total = 0
    for line in lines:
        if not line.strip():
            continue
        total += 1
        japanese += contains_japanese(line)
    return "ja" if 2 * japanese >= total else "en"
