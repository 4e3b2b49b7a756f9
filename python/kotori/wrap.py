"""Wrapping a line of braille cells to a fixed number of cells per line."""

from __future__ import annotations

from collections.abc import Sequence

from .brf import BRAILLE_BLANK

# Ends a line where a word too long for any line is cut: dots 3-6, the hyphen of English braille
# and the first joining mark (第1つなぎ符) of Japanese braille, which already marks the cut inside a
# long compound word.
BREAK_MARK = "\u2824"


def sign_boundaries(braille_to_text: Sequence[int]) -> frozenset[int]:
    """The cell positions a line may be cut at: between two cells of different text characters
    (every cell of one character or sign stays on one line), and both ends."""
    count = len(braille_to_text)
    inner = (i for i in range(1, count) if braille_to_text[i] != braille_to_text[i - 1])
    return frozenset([0, count, *inner])


def _blank_run_end(cells: str, position: int) -> int:
    while position < len(cells) and cells[position] == BRAILLE_BLANK:
        position += 1
    return position


def _break_at_blank(cells: str, start: int, width: int, allowed) -> tuple[int, int] | None:
    """The last blank run that ends a line of at most `width` cells from `start`, as (end of the
    line's text, start of the next line's), or None when there is none."""
    search_end = start + width + 1  # a blank just past the last cell ends the line too
    while (blank := cells.rfind(BRAILLE_BLANK, start, search_end)) > start:
        run_start = blank
        while run_start > start and cells[run_start - 1] == BRAILLE_BLANK:
            run_start -= 1
        run_end = _blank_run_end(cells, blank)
        if run_start > start and allowed(run_start) and allowed(run_end):
            return run_start, run_end
        search_end = run_start
    return None


def wrap_cells(cells: str, width: int, boundaries: frozenset[int] | None = None,
               mark: str = BREAK_MARK) -> list[str]:
    """Cuts a line of cells into lines of at most `width` cells, breaking at blank cells.

    `boundaries` (see `sign_boundaries`) are the positions a line may be cut at; None allows
    every position. The blanks at a break are dropped; blanks at the start of the line (an
    indentation) are kept on its first part unless they fill a whole line. A word longer than
    `width` is cut at the last boundary that leaves room for `mark` at the end of the line; a sign
    wider than the line itself is cut where the line ends. A line that fits comes back as is; a
    line of blanks only comes back as one empty line at most.
    """
    if width < 1:
        raise ValueError("width must be at least 1")

    def allowed(position: int) -> bool:
        return boundaries is None or position in boundaries

    parts: list[str] = []
    start = 0
    while len(cells) - start > width:
        found = _break_at_blank(cells, start, width, allowed)
        if found is not None:
            parts.append(cells[start : found[0]])
            start = found[1]
        elif cells[start : start + width].strip(BRAILLE_BLANK) == "":
            # An indentation as wide as the page: the line starts at its first cell instead.
            start = _blank_run_end(cells, start)
        else:
            # No blank to break at: cut the word itself, at a boundary, and mark the cut.
            room = width - len(mark) if width > len(mark) else width
            cut = next((i for i in range(start + room, start, -1) if allowed(i)), start + room)
            parts.append(cells[start:cut] + (mark if room < width else ""))
            start = cut
        if start == len(cells):
            return parts or [""]
    parts.append(cells[start:])
    return parts
