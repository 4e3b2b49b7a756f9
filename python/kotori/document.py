"""The braille language of each input document, decided before its first line is written."""

from __future__ import annotations

import dataclasses
import itertools
from collections.abc import Iterable, Iterator

from .language import document_language
from .source import Line

LANGUAGES = ("auto", "ja", "en")


def with_document_language(lines: Iterable[Line], choice: str) -> Iterator[Line]:
    """Gives every line the language of its document: `choice` itself when it is "ja" or "en",
    else what `document_language` says of the document's lines.

    Deciding needs all of a document's lines first, so with "auto" each document (each input
    file, or standard input) is read whole before its first line is passed on.
    """
    if choice != "auto":
        for line in lines:
            yield dataclasses.replace(line, language=choice)
        return
    for _, group in itertools.groupby(lines, key=lambda line: line.name):
        document = list(group)
        language = document_language(line.text for line in document if line.text is not None)
        for line in document:
            yield dataclasses.replace(line, language=language)


class UnwrittenReport:
    """Remembers which characters were written as the placeholder, so each is reported once,
    with the first file and line it was met in."""

    PLACEHOLDER = "⠐⠾"

    def __init__(self) -> None:
        self._seen: set[str] = set()

    def new_messages(self, line: Line, characters: str) -> list[str]:
        messages = []
        for char in characters:
            if char in self._seen:
                continue
            self._seen.add(char)
            messages.append(f"{line.name}:{line.number}: no braille for {char!r} "
                            f"(U+{ord(char):04X}); written as {self.PLACEHOLDER}")
        return messages
