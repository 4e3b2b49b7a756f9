"""The transcriber's own readings: a user reading dictionary, and fixed readings spliced into a
predicted one.

A dictionary file is UTF-8 text, one entry per line: the surface as it stands in the text, a TAB,
and its reading as the transcriber wants it written (katakana, blanks where braille has them).
Empty lines and lines whose first character is "#" are skipped. In a line of text the longest
entry starting at a position wins, and matches never overlap (scanning from the left).

`fixed_reading` is the general part: it takes a `PredictionResult` of the whole line (so that the
predictor saw every character in its context) and a list of spans whose reading is fixed, and
returns a `Reading` with the same fields and index maps into the original line.
"""

from __future__ import annotations

import unicodedata
from collections.abc import Iterable, Sequence
from dataclasses import dataclass, field

BLANK = " "
# Blanks that end a word of the reading; the source is cut after a character whose kana end so.
_WORD_ENDS = (" ", "\u3000")

PREDICTED = "predicted"
USER = "user"  # a reading from the user dictionary
RUBY = "ruby"  # a reading given in the text itself


@dataclass(frozen=True, slots=True)
class FixedSpan:
    """Source characters [start, end) whose reading is `reading`, written exactly as given."""

    start: int
    end: int
    reading: str
    origin: str = USER


@dataclass(frozen=True, slots=True)
class Reading:
    """A reading with fixed spans in it. The fields mean what those of `PredictionResult` mean:
    index maps into `source` and `kana`, one confidence per kana (1.0 for a fixed reading), plus
    `origins`, where each kana came from (PREDICTED, or the origin of its span)."""

    source: str
    kana: str
    confidences: list[float]
    kana_to_source: list[int]
    source_to_kana: list[list[int]]
    origins: list[str]
    spans: tuple[FixedSpan, ...] = field(default=())

    @property
    def segmented(self) -> str:
        """The reading with "/" between segments: each source character's kana (a fixed span's
        reading as one), and each blank on its own."""
        pieces: list[str] = []
        for indices in self.source_to_kana:
            word = ""
            for index in indices:
                if self.kana[index] == BLANK:
                    pieces.extend(p for p in (word, BLANK) if p)
                    word = ""
                else:
                    word += self.kana[index]
            if word:
                pieces.append(word)
        return "/".join(pieces)

    @property
    def source_segmented(self) -> str:
        """The source with "/" after each character whose kana end a word (not after the last)."""
        # A fixed span's kana are listed at its first character; the cut goes after its last.
        unit_end = {span.start: span.end - 1 for span in self.spans}
        cuts = {
            unit_end.get(position, position)
            for position, indices in enumerate(self.source_to_kana)
            if indices and self.kana[indices[-1]] in _WORD_ENDS
        }
        cuts.discard(len(self.source) - 1)
        return "".join(char + "/" if position in cuts else char
                       for position, char in enumerate(self.source))


def fixed_reading(result, spans: Sequence[FixedSpan]) -> Reading:
    """The reading of `result` with each span's kana replaced by the span's reading.

    `result` is a `PredictionResult` of the whole line (or anything with its fields); `spans` are
    sorted and do not overlap. The predictor's blank after a span (its word boundary with what
    follows) is kept unless the fixed reading ends in a blank itself; blanks it put inside the
    span give way to the span's own. Two blanks never meet at a join. Each kana of a fixed
    reading maps to the first character of its span, which lists them all; the span's other
    characters list no kana, as characters read together with their neighbours do, except that
    the predictor's blank after the span stays with the span's last character.
    """
    source, kana = result.source, result.kana
    confidences, kana_to_source = result.confidences, result.kana_to_source
    owner: list[int | None] = [None] * len(source)
    for number, span in enumerate(spans):
        if not 0 <= span.start < span.end <= len(source):
            raise ValueError(f"span {span.start}..{span.end} lies outside the line")
        for position in range(span.start, span.end):
            if owner[position] is not None:
                raise ValueError(f"span {span.start}..{span.end} overlaps another")
            owner[position] = number
    last_kana = {owner[s]: k for k, s in enumerate(kana_to_source) if owner[s] is not None}

    out = _Builder()
    pending = list(range(len(spans)))  # spans not yet written, by start
    written: set[int] = set()

    def write_span(number: int) -> None:
        span = spans[number]
        written.add(number)
        pending.remove(number)
        out.add_fixed(span.reading, span.start, span.origin)

    for k, char in enumerate(kana):
        s = kana_to_source[k]
        # A span whose characters were read as nothing goes where its text stands.
        while pending and spans[pending[0]].end <= s and pending[0] not in last_kana:
            write_span(pending[0])
        number = owner[s]
        if number is None:
            out.add(char, confidences[k], s, PREDICTED)
        elif number not in written:
            write_span(number)
        if number is not None and k == last_kana[number] and char == BLANK:
            out.add_blank(confidences[k], spans[number].end - 1)
    for number in list(pending):
        write_span(number)

    source_to_kana: list[list[int]] = [[] for _ in source]
    for k, s in enumerate(out.kana_to_source):
        source_to_kana[s].append(k)
    return Reading(source, "".join(out.chars), out.confidences, out.kana_to_source,
                   source_to_kana, out.origins, tuple(spans))


def given_reading(result, ranges: Sequence[tuple[int, int]], origin: str = RUBY) -> Reading:
    """The reading of `result` with the kana of source characters in `ranges` ([start, end)
    pairs) marked as a reading the text itself gives: confidence 1.0 and `origin`.

    Unlike a fixed span, the kana stay the predictor's: a ruby reading is given in hiragana, and
    the predictor writes it in braille spelling and spacing. Blanks stay the predictor's own, and
    so does a kana a user dictionary already fixed.
    """
    given = [False] * len(result.source)
    for start, end in ranges:
        for position in range(max(0, start), min(end, len(given))):
            given[position] = True
    confidences = list(result.confidences)
    origins = list(getattr(result, "origins", None) or [PREDICTED] * len(result.kana))
    for k, s in enumerate(result.kana_to_source):
        if s < len(given) and given[s] and origins[k] == PREDICTED and result.kana[k] != BLANK:
            confidences[k] = 1.0
            origins[k] = origin
    return Reading(result.source, result.kana, confidences, list(result.kana_to_source),
                   [list(kana) for kana in result.source_to_kana], origins,
                   getattr(result, "spans", ()))


class _Builder:
    def __init__(self) -> None:
        self.chars: list[str] = []
        self.confidences: list[float] = []
        self.kana_to_source: list[int] = []
        self.origins: list[str] = []

    def add(self, char: str, confidence: float, source: int, origin: str) -> None:
        self.chars.append(char)
        self.confidences.append(confidence)
        self.kana_to_source.append(source)
        self.origins.append(origin)

    def ends_in_blank(self) -> bool:
        return bool(self.chars) and self.chars[-1] == BLANK

    def add_fixed(self, reading: str, source: int, origin: str) -> None:
        for index, char in enumerate(reading):
            if char == BLANK and index == 0 and self.ends_in_blank():
                continue
            self.add(char, 1.0, source, origin)

    def add_blank(self, confidence: float, source: int) -> None:
        if not self.ends_in_blank():
            self.add(BLANK, confidence, source, PREDICTED)


class UserDictError(Exception):
    """A dictionary file that cannot be used; `problems` lists each bad line as "FILE:LINE: why"."""

    def __init__(self, problems: list[str]):
        super().__init__("\n".join(problems))
        self.problems = problems


def _reading_problem(reading: str) -> str | None:
    if not reading.strip():
        return "the reading is empty"
    for char in reading:
        name = unicodedata.name(char, "")
        if unicodedata.category(char).startswith("C"):
            return f"the reading holds the control character U+{ord(char):04X}"
        if name.startswith("HIRAGANA"):
            return f"the reading holds the hiragana {char}: write readings in katakana"
        if name.startswith("CJK") or char == "々":
            return f"the reading holds the kanji {char}: write readings in katakana"
    return None


def _line_problem(text: str) -> tuple[str, str] | str:
    """The (surface, reading) of a line, or why it is not an entry."""
    fields = text.split("\t")
    if len(fields) != 2:
        return (f"expected a surface, a TAB and a reading, found {len(fields)} field"
                f"{'' if len(fields) == 1 else 's'}")
    surface, reading = fields
    if not surface.strip():
        return "the surface is empty"
    problem = _reading_problem(reading)
    return problem if problem is not None else (surface, reading)


class UserDict:
    """Surfaces and their readings; `spans(text)` finds them in a line, longest first."""

    def __init__(self, entries: Iterable[tuple[str, str]] = ()):
        self.entries: dict[str, str] = {}
        self._lengths: dict[str, list[int]] = {}
        for surface, reading in entries:
            self.entries[surface] = reading
        for surface in self.entries:
            self._lengths.setdefault(surface[0], []).append(len(surface))
        for lengths in self._lengths.values():
            lengths.sort(reverse=True)

    def __len__(self) -> int:
        return len(self.entries)

    def spans(self, text: str) -> list[FixedSpan]:
        found: list[FixedSpan] = []
        position = 0
        while position < len(text):
            for length in self._lengths.get(text[position], ()):
                if position + length > len(text):
                    continue
                reading = self.entries.get(text[position : position + length])
                if reading is not None:
                    found.append(FixedSpan(position, position + length, reading, USER))
                    position += length
                    break
            else:
                position += 1
        return found


def parse_user_dict(data: bytes, name: str) -> UserDict:
    """The dictionary in `data` (the bytes of the file `name`); UserDictError lists every bad line."""
    problems: list[str] = []
    entries: dict[str, tuple[str, int]] = {}
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    for number, raw in enumerate(data.split(b"\n"), start=1):
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as error:
            problems.append(f"{name}:{number}: not valid UTF-8 (byte {error.start + 1})")
            continue
        if not text.strip() or text.lstrip().startswith("#"):
            continue
        parsed = _line_problem(text)
        if isinstance(parsed, str):
            problems.append(f"{name}:{number}: {parsed}")
            continue
        surface, reading = parsed
        earlier = entries.get(surface)
        if earlier is not None and earlier[0] != reading:
            problems.append(f"{name}:{number}: {surface} already reads {earlier[0]} "
                            f"(line {earlier[1]})")
            continue
        entries.setdefault(surface, (reading, number))
    if problems:
        raise UserDictError(problems)
    return UserDict((surface, reading) for surface, (reading, _) in entries.items())


def load_user_dict(path: str) -> UserDict:
    try:
        with open(path, "rb") as stream:
            data = stream.read()
    except OSError as error:
        raise UserDictError([f"{path}: cannot read: {error.strerror or error}"]) from None
    return parse_user_dict(data, path)
