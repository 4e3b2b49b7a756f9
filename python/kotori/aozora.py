"""Aozora Bunko texts: their ruby, notes, gaiji notes and header and footer blocks.

A line is rewritten into the text the predictor reads: a ruby reading replaces its base text (as
hiragana, so that the predictor's spelling and spacing still apply to it; `Line.ruby` says where
it stands, so that its kana count as the text's own reading), notes ［＃…］ are dropped, a gaiji
note ※［＃…］ becomes the character it names (by its code point or its JIS X 0213
plane-row-cell), and ／＼ and ／″＼ become the iteration marks 〳〵 and 〴〵. Every character of
the rewritten text keeps the index of the original character it comes from, so a prediction of it
can be mapped back onto the original line (`remap`).
"""

from __future__ import annotations

import dataclasses
import itertools
import re
from collections.abc import Iterable, Iterator, Sequence
from dataclasses import dataclass

from .source import Line

# --- rewriting a text by spans, keeping where each character came from --------------------------


@dataclass(frozen=True)
class Span:
    """Original characters [start, end) replaced by `text`, whose characters are spread evenly
    over the original characters at `origins` (by default every character of the span)."""

    start: int
    end: int
    text: str
    origins: tuple[int, ...] = ()
    ruby: bool = False  # `text` is a reading the line gives for its base characters


def rewrite(text: str, spans: Iterable[Span]) -> tuple[str, list[int]]:
    """Applies non-overlapping spans (in any order) to `text`; returns the new text and, for each
    of its characters, the index in `text` of the character it comes from."""
    out: list[str] = []
    origin: list[int] = []
    position = 0
    for span in sorted(spans, key=lambda s: s.start):
        if span.start < position:
            raise ValueError(f"overlapping spans at {span.start}")
        out.append(text[position : span.start])
        origin.extend(range(position, span.start))
        origins = span.origins or range(span.start, span.end)
        count = len(span.text)
        out.append(span.text)
        origin.extend(origins[(j * len(origins)) // count] for j in range(count))
        position = span.end
    out.append(text[position:])
    origin.extend(range(position, len(text)))
    return "".join(out), origin


@dataclass(frozen=True)
class MappedPrediction:
    """A prediction of a rewritten text, its indices moved onto the original text."""

    source: str
    kana: str
    confidences: list[float]
    segmented: str
    kana_to_source: list[int]
    source_to_kana: list[list[int]]


def remap(result, origin: Sequence[int], source: str) -> MappedPrediction:
    """Moves a prediction of a rewritten text (`result.source`) onto `source`, the text it was
    rewritten from, by `origin` (as `rewrite` returns it)."""
    kana_to_source = [origin[i] if i < len(origin) else len(source) for i in result.kana_to_source]
    source_to_kana: list[list[int]] = [[] for _ in source]
    for index, kana in enumerate(result.source_to_kana):
        if kana and index < len(origin):
            source_to_kana[origin[index]].extend(kana)
    return MappedPrediction(source, result.kana, list(result.confidences), result.segmented,
                            kana_to_source, source_to_kana)


# --- one line -------------------------------------------------------------------------------------

RUBY_OPEN, RUBY_CLOSE, BASE_MARK = "《", "》", "｜"
NOTE_OPEN, NOTE_CLOSE = "［＃", "］"
GAIJI_MARK = "※"
_ITERATION_MARKS = (("／″＼", "〴〵"), ("／\u309b＼", "〴〵"), ("／＼", "〳〵"))
_CODE_POINT = re.compile(r"U\+([0-9A-Fa-f]{4,6})")
_PLANE_ROW_CELL = re.compile(r"(?<![0-9])([12])-([0-9]{1,2})-([0-9]{1,2})(?![0-9])")


def _char_class(char: str) -> str:
    code = ord(char)
    if char in "々〆ヶ〇仝" or 0x3400 <= code <= 0x9FFF or 0xF900 <= code <= 0xFAFF \
            or 0x20000 <= code <= 0x3134F:
        return "kanji"
    if 0x3041 <= code <= 0x309F:
        return "hiragana"
    if 0x30A0 <= code <= 0x30FF:
        return "katakana"
    if char.isascii() and char.isalnum():
        return "latin"
    if 0xFF10 <= code <= 0xFF5A and char.isalnum():
        return "fullwidth"
    return "other"


def _hiragana(kana: str) -> str:
    return "".join(chr(ord(ch) - 0x60) if "ァ" <= ch <= "ヶ" else ch for ch in kana)


def gaiji_character(note: str) -> str | None:
    """The character a gaiji note names by its code point (U+XXXX) or by its JIS X 0213 plane,
    row and cell ("第3水準1-84-77"), or None."""
    if match := _CODE_POINT.search(note):
        code = int(match.group(1), 16)
        return chr(code) if code <= 0x10FFFF else None
    if match := _PLANE_ROW_CELL.search(note):
        plane, row, cell = (int(group) for group in match.groups())
        if not (1 <= row <= 94 and 1 <= cell <= 94):
            return None
        data = bytes([0xA0 + row, 0xA0 + cell])
        try:
            char = (data if plane == 1 else b"\x8f" + data).decode("euc_jis_2004")
        except UnicodeDecodeError:
            return None
        return char or None
    return None


def _note_end(text: str, start: int) -> int:
    """The end of the note opening at `start` (past its ］), brackets inside it counted."""
    depth = 0
    for position in range(start, len(text)):
        if text[position] == "［":
            depth += 1
        elif text[position] == "］":
            depth -= 1
            if depth == 0:
                return position + 1
    return len(text)


def _base(text: str, start: int, end: int, spans: list[Span], marked: bool) -> tuple[int, ...]:
    """The positions of the base characters of a ruby opening at `end`: from `start` (a ｜ is
    there when `marked`), or when no ｜ marks it, the run of characters of one kind (kanji,
    hiragana, katakana, Latin letters and digits) before the ruby. A gaiji character counts by
    the character it names, at the position of its ※; a note ends the run."""
    ends = {span.end: span for span in spans}

    def unit_before(end: int) -> tuple[int, str]:
        span = ends.get(end)
        if span is not None:
            return span.start, _char_class(span.text) if len(span.text) == 1 else "other"
        return end - 1, _char_class(text[end - 1])

    units: list[int] = []
    position = end
    kind = unit_before(position)[1] if position > 0 else "other"
    while position > start and (marked or kind != "other"):
        unit, unit_kind = unit_before(position)
        if not marked and unit_kind != kind:
            break
        units.append(unit)
        position = unit
    return tuple(reversed(units))


def line_spans(text: str) -> list[Span]:
    """The spans that turn one line of an Aozora Bunko text into what the predictor reads."""
    spans: list[Span] = []
    marked_base: int | None = None  # the position of a ｜ before the next ruby
    position = 0
    while position < len(text):
        if text.startswith(NOTE_OPEN, position):
            end = _note_end(text, position)
            named = gaiji_character(text[position:end]) if (
                position > 0 and text[position - 1] == GAIJI_MARK) else None
            if named is not None:
                spans.append(Span(position - 1, end, named, (position - 1,)))
            else:
                spans.append(Span(position, end, ""))
            position = end
        elif text[position] == BASE_MARK:
            marked_base = position
            position += 1
        elif text[position] == RUBY_OPEN and (close := text.find(RUBY_CLOSE, position + 1)) > 0:
            marked = marked_base is not None
            base = _base(text, marked_base + 1 if marked else 0, position, spans, marked)
            start = marked_base if marked else (base[0] if base else position)
            while spans and spans[-1].start >= start:
                spans.pop()  # a gaiji character inside the base gives way to the reading
            reading = _hiragana(text[position + 1 : close])
            if base and reading:
                spans.append(Span(start, close + 1, reading, base, ruby=True))
            else:
                spans.append(Span(position, close + 1, ""))  # no base or no reading: dropped
            marked_base = None
            position = close + 1
        else:
            for written, mark in _ITERATION_MARKS:
                if text.startswith(written, position):
                    last = position + len(written) - 1
                    spans.append(Span(position, last + 1, mark, (position, last)))
                    position += len(written)
                    break
            else:
                position += 1
    return spans


def clean_line(text: str) -> tuple[str, list[int]]:
    """The text the predictor reads for one Aozora Bunko line, and where each of its characters
    comes from in the line."""
    return rewrite(text, line_spans(text))


def ruby_ranges(spans: Iterable[Span]) -> tuple[tuple[int, int], ...]:
    """Where the ruby readings among `spans` stand in the text `rewrite` makes of them: the
    [start, end) of each, in order."""
    ranges: list[tuple[int, int]] = []
    shift = 0  # how far the rewritten text has moved from the original so far
    for span in sorted(spans, key=lambda s: s.start):
        if span.ruby:
            start = span.start + shift
            ranges.append((start, start + len(span.text)))
        shift += len(span.text) - (span.end - span.start)
    return tuple(ranges)


# --- whole files ----------------------------------------------------------------------------------

SEPARATOR = re.compile(r"^-{20,}\s*$")
NOTATION_HEADING = "【テキスト中に現れる記号について】"
FOOTER = re.compile(r"^(底本[:：]|［＃本文終わり］)")
_RUBY = re.compile(r"《[\u3041-\u309f\u30a0-\u30ff]+》")
DETECT_LINES = 200  # a file is judged on this many of its first lines
HEADER_LINES = 40  # the notation block opens within this many lines, or there is none


def looks_like_aozora(texts: Iterable[str]) -> bool:
    """An Aozora Bunko text shows its notation block or kana ruby near its start."""
    return any(NOTATION_HEADING in text or _RUBY.search(text) for text in texts)


_MARK_UP = re.compile("《[^》]*》|｜|［＃[^］]*］")
_PAGE_BREAK = re.compile("［＃(改ページ|改丁|改見開き)］")


def plain_title(text: str) -> str:
    """A title line without its mark-up: ruby and notes dropped, the base text kept."""
    return _MARK_UP.sub("", text).strip()


def _clean_file(lines: Iterable[Line]) -> Iterator[Line]:
    in_notation = False
    separators = 0
    new_page = False
    for line in lines:
        text = line.text
        if text is None:
            yield line
            continue
        if separators < 2 and line.number <= HEADER_LINES and SEPARATOR.match(text):
            separators += 1
            in_notation = separators == 1
            continue
        if in_notation:
            continue
        if FOOTER.match(text):
            return  # the colophon and what follows it
        spans = line_spans(text)
        cleaned, _ = rewrite(text, spans)
        new_page = new_page or _PAGE_BREAK.search(text) is not None
        if text and not cleaned.strip():
            continue  # a line of notes only: a layout instruction, not text
        yield dataclasses.replace(line, text=cleaned, new_page=new_page, ruby=ruby_ranges(spans))
        new_page = False


def aozora_lines(lines: Iterable[Line], forced: bool | None = None,
                 titles: dict[str, str] | None = None) -> Iterator[Line]:
    """The lines of each input, Aozora Bunko texts cleaned: every file when `forced` is True,
    none when it is False, else those that look like one. The title (first line) of each
    Aozora Bunko text goes into `titles` under the file's name."""
    if forced is False:
        yield from lines
        return
    for name, group in itertools.groupby(lines, key=lambda line: line.name):
        head = list(itertools.islice(group, DETECT_LINES))
        whole = itertools.chain(head, group)
        if forced or looks_like_aozora(line.text for line in head if line.text):
            if titles is not None and head and head[0].text:
                titles[name] = plain_title(head[0].text)
            yield from _clean_file(whole)
        else:
            yield from whole
