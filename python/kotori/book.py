"""Braille lines laid out on pages, and the pages written as Unicode braille, braille ASCII (BRF)
or a Portable Embosser Format document (PEF 1.0).

Where the braille page number goes follows the braille books of the document's language:

- Japanese: the first line of every page is its page line, the braille page number at its right
  end; the text runs on the lines below it.
- English (BANA Braille Formats, braille page numbers): the number stands at the right margin of
  the last line; text may share that line when at least three blank cells separate it from the
  number, and otherwise moves to the next page.

A blank line that would open a page (above its first text line) is dropped, as braille editors
do: the page break itself shows the division.
"""

from __future__ import annotations

import datetime
import uuid
from collections.abc import Callable
from dataclasses import dataclass
from xml.sax.saxutils import escape, quoteattr

from . import brf
from .brf import BRAILLE_BLANK

# Usual page sizes (cells per line, lines per page): 32 by 22 for Japanese, 40 by 25 for English.
PAGE_SIZES = {"ja": (32, 22), "en": (40, 25)}
NUMBER_GAP = 3  # blank cells at least between text and a page number on the same line
NUMBER_SIGN = "\u283c"
_DIGIT_CELLS = "\u281a\u2801\u2803\u2809\u2819\u2811\u280b\u281b\u2813\u280a"  # 0-9: j, a-i

PEF_NAMESPACE = "http://www.daisy.org/ns/2008/pef"
DC_NAMESPACE = "http://purl.org/dc/elements/1.1/"


def number_cells(number: int) -> str:
    """A number as braille writes it: the number sign, then the digits as the letters a-j."""
    return NUMBER_SIGN + "".join(_DIGIT_CELLS[int(digit)] for digit in str(number))


@dataclass(frozen=True)
class Layout:
    width: int
    lines_per_page: int
    numbers: bool  # braille page numbers
    language: str  # "ja" or "en"


class Pager:
    """Collects lines (each at most `layout.width` cells) into pages and hands every full page,
    as its list of lines with the page number set, to `page`.

    The lines are Unicode braille, or braille ASCII when `ascii` is set (the number cells are then
    written in braille ASCII too).
    """

    def __init__(self, layout: Layout, page: Callable[[list[str]], None], ascii: bool = False):
        if layout.lines_per_page < (2 if layout.numbers else 1):
            raise ValueError("a page needs a line for its number and one for text")
        self.layout = layout
        self._page = page
        self._convert = brf.cells_to_brf if ascii else (lambda cells: cells)
        self._blank = " " if ascii else BRAILLE_BLANK
        self._number = 1
        self._open = False
        self._lines: list[str] = []
        self._text = 0  # text lines on the open page, blank ones included
        self._number_below = layout.numbers and layout.language != "ja"

    def _number_line(self, text: str = "") -> str:
        number = self._convert(number_cells(self._number))
        return text + self._blank * (self.layout.width - len(text) - len(number)) + number

    def _open_page(self) -> None:
        self._open = True
        self._lines = [self._number_line()] if self.layout.numbers and not self._number_below else []

    def _close_page(self) -> None:
        while self._lines and not self._lines[-1].strip(self._blank):
            self._lines.pop()  # blank lines at the end of a page are left to the page break
        size = self.layout.lines_per_page
        if self._number_below and len(self._lines) < size:
            self._lines.extend([""] * (size - 1 - len(self._lines)))
            self._lines.append(self._number_line())
        self._page(self._lines)
        self._number += 1
        self._open = False
        self._text = 0

    def add(self, line: str) -> None:
        if not self._text and not line.strip(self._blank):
            return  # no blank line above the first text of a page
        if not self._open:
            self._open_page()
        size = self.layout.lines_per_page
        if self._number_below and len(self._lines) == size - 1:
            # The number's line: shared only when the text leaves room for the gap and the number.
            shared = self._number_line(line + self._blank * NUMBER_GAP)
            if len(shared) > self.layout.width:
                self._close_page()
                self.add(line)
                return
            self._lines.append(self._number_line(line))
        else:
            self._lines.append(line)
        self._text += 1
        if len(self._lines) == size:
            self._close_page()

    def new_page(self) -> None:
        """Ends the page: the next line starts a new one (nothing happens on a page with no
        text yet)."""
        if self._open and self._text:
            self._close_page()

    def finish(self) -> None:
        """Hands over the last page, if it holds any text."""
        self.new_page()


class TextPages:
    """Pages as text: lines ended by `newline`, a form feed between pages."""

    def __init__(self, write: Callable[[str], None], newline: str):
        self._write = write
        self._newline = newline
        self._pages = 0

    def page(self, lines: list[str]) -> None:
        if self._pages:
            self._write("\f")
        self._pages += 1
        self._write("".join(line + self._newline for line in lines))

    def finish(self) -> None:
        pass


class PefPages:
    """A PEF 1.0 document: one volume of one section, a page element per page and a row per line.

    The head carries the metadata the format requires (dc:format, dc:identifier) and the title,
    language and date.
    """

    def __init__(self, write: Callable[[str], None], layout: Layout, title: str):
        self._write = write
        identifier = f"urn:uuid:{uuid.uuid4()}"
        date = datetime.date.today()
        write('<?xml version="1.0" encoding="UTF-8"?>\n'
              f'<pef version="2008-1" xmlns="{PEF_NAMESPACE}">\n'
              "  <head>\n"
              f'    <meta xmlns:dc="{DC_NAMESPACE}">\n'
              "      <dc:format>application/x-pef+xml</dc:format>\n"
              f"      <dc:identifier>{escape(identifier)}</dc:identifier>\n"
              f"      <dc:title>{escape(title)}</dc:title>\n"
              f"      <dc:language>{escape(layout.language)}</dc:language>\n"
              f"      <dc:date>{date.isoformat()}</dc:date>\n"
              "    </meta>\n"
              "  </head>\n"
              "  <body>\n"
              f"    <volume cols={quoteattr(str(layout.width))} "
              f"rows={quoteattr(str(layout.lines_per_page))} rowgap=\"0\" duplex=\"false\">\n"
              "      <section>\n")
        self._pages = 0

    def page(self, lines: list[str]) -> None:
        self._pages += 1
        rows = "".join(f"          <row>{line}</row>\n" for line in lines)
        self._write(f"        <page>\n{rows}        </page>\n")

    def finish(self) -> None:
        if not self._pages:
            self._write("        <page/>\n")  # a section holds at least one page
        self._write("      </section>\n    </volume>\n  </body>\n</pef>\n")


class Book:
    """Where the braille of each input line goes when it is laid out as a book: on pages when
    `layout` is set, else line by line; as Unicode braille, braille ASCII (CR LF line ends) or PEF.
    """

    def __init__(self, write: Callable[[str], None], fmt: str, layout: Layout | None,
                 title: str = ""):
        self._write = write
        self._newline = "\r\n" if fmt == "brf" else "\n"
        if fmt == "pef":
            if layout is None:
                raise ValueError("PEF is written in pages")
            self._pages = PefPages(write, layout, title)
        else:
            self._pages = TextPages(write, self._newline)
        self._pager = None if layout is None else Pager(layout, self._pages.page, fmt == "brf")

    def add(self, output: str, new_page: bool = False) -> None:
        """One input line's braille: its lines, as wrapped, joined by "\\n"; on pages, at the
        top of a new page when `new_page` is set."""
        if new_page and self._pager is not None:
            self._pager.new_page()
        for line in output.split("\n"):
            if self._pager is None:
                self._write(line + self._newline)
            else:
                self._pager.add(line)

    def finish(self) -> None:
        if self._pager is not None:
            self._pager.finish()
        self._pages.finish()


def layout_for(language: str, width: int | None, lines_per_page: int | None,
               numbers: bool) -> Layout:
    """The page layout asked for, the usual page of the language filling in what was not given."""
    usual_width, usual_lines = PAGE_SIZES[language]
    return Layout(width or usual_width, lines_per_page or usual_lines, numbers, language)
