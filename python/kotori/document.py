"""The braille languages the command takes, and the report of characters it could not write."""

from __future__ import annotations

from .language import contains_japanese
from .source import Line

LANGUAGES = ("auto", "ja", "en")


class UnwrittenReport:
    """Remembers which characters had no braille, so each is reported once, with the first file
    and line it was met in. Japanese braille writes them as the placeholder, English braille as
    a blank cell."""

    PLACEHOLDER = "⠐⠾"

    def __init__(self) -> None:
        self._seen: set[str] = set()

    def new_messages(self, line: Line, characters: str) -> list[str]:
        messages = []
        japanese = line.language == "ja" or contains_japanese(line.text or "")
        written = self.PLACEHOLDER if japanese else "a blank cell"
        for char in characters:
            if char in self._seen:
                continue
            self._seen.add(char)
            messages.append(f"{line.name}:{line.number}: no braille for {char!r} "
                            f"(U+{ord(char):04X}); written as {written}")
        return messages
