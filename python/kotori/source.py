"""Input lines: files or standard input, their encoding found once per file, their lines ended by
CR, LF or CR LF."""

from __future__ import annotations

import codecs
import re
import shutil
import sys
import tempfile
from collections.abc import Callable, Iterable, Iterator
from dataclasses import dataclass
from typing import BinaryIO

from .language import document_language

STDIN_NAME = "-"
STDIN_LABEL = "<stdin>"  # standard input's name in messages
CHUNK = 1 << 20
# Standard input is kept in memory up to this size, beyond it in a temporary file: it has to be
# read twice, once to find its encoding and once for its lines.
STDIN_IN_MEMORY = 16 << 20

# Byte-order marks and the encodings they announce. UTF-32 is not looked for: its little-endian
# mark begins like UTF-16's, and no Japanese editor writes it.
_BOMS = ((codecs.BOM_UTF8, "utf-8"), (codecs.BOM_UTF16_LE, "utf-16-le"),
         (codecs.BOM_UTF16_BE, "utf-16-be"))
# Without a mark, the encodings tried in turn.
GUESSES = ("utf-8", "cp932", "euc-jp")
MOST_UNLIKELY = 0.5
DISPLAY_NAMES = {"utf-8": "UTF-8", "utf-16-le": "UTF-16LE", "utf-16-be": "UTF-16BE",
                 "cp932": "CP932 (Shift_JIS)", "euc_jp": "EUC-JP"}


@dataclass(frozen=True, slots=True)
class Line:
    """One input line. `text` is None when it could not be decoded; `problem` then says why."""

    name: str  # the file as the user named it, "<stdin>" for standard input
    number: int  # 1-based
    text: str | None
    ending: str  # "\n", "\r\n", "\r", or "" for a last line without a line break
    problem: str | None = None
    new_page: bool = False  # on pages, the line starts a new one (an Aozora Bunko 改ページ)
    language: str | None = None  # braille: "ja" or "en" for the whole document; None per line
    # [start, end) of each stretch of `text` that is a reading the input gives (Aozora ruby)
    ruby: tuple[tuple[int, int], ...] = ()


class DecodeError(ValueError):
    """No encoding decodes the whole input."""


def display_name(encoding: str) -> str:
    name = codecs.lookup(encoding).name
    return DISPLAY_NAMES.get(name, name)


# Characters that text in a Japanese encoding hardly holds but that bytes in another encoding
# decode to: half-width katakana (EUC-JP kana and UTF-8 read as CP932) and the private-use
# characters CP932 gives the bytes 0x80, 0xA0 and 0xFD-0xFF, which Shift_JIS does not have.
_UNLIKELY = re.compile("[\uff61-\uff9f\ue000-\uf8ff]")
_LINE = re.compile("([^\r\n]*)(\r\n|\r|\n)")


def _try(stream: BinaryIO, encoding: str, skip: int, judge: bool = False
         ) -> tuple[float, str | None]:
    """Decodes the whole stream; returns None and, when `judge` is set, the share of its
    non-ASCII characters that are unlikely in text; or -1 and what stopped the decoder."""
    stream.seek(skip)
    decoder = codecs.getincrementaldecoder(encoding)("strict")
    position = skip
    unlikely = non_ascii = held = 0
    try:
        while chunk := stream.read(CHUNK):
            held = len(decoder.getstate()[0])
            text = decoder.decode(chunk)
            if judge:
                unlikely += len(_UNLIKELY.findall(text))
                non_ascii += len(text) - len(text.encode("ascii", "ignore"))
            position += len(chunk)
        held = len(decoder.getstate()[0])
        decoder.decode(b"", final=True)
    except UnicodeDecodeError as error:
        # The error's offsets count from the start of the bytes the decoder holds, which may
        # begin with the unfinished sequence left over from the chunk before.
        offset = position - held + error.start
        stream.seek(offset)
        byte = stream.read(1)
        where = f"byte {byte[0]:#04x} at offset {offset}" if byte else "a truncated last character"
        return -1, f"not {display_name(encoding)} ({where})"
    return unlikely / max(non_ascii, 1), None


def _same(a: str, b: str) -> bool:
    return codecs.lookup(a).name == codecs.lookup(b).name


def detect_encoding(stream: BinaryIO, forced: str | None = None) -> tuple[str, int]:
    """The encoding of a seekable binary stream and the length of its byte-order mark.

    A byte-order mark decides; otherwise the first of UTF-8, CP932 and EUC-JP that decodes every
    byte. Many byte strings decode as CP932 without being CP932 (EUC-JP kana and UTF-8 become
    half-width katakana), so a guess whose non-ASCII characters are mostly ones text hardly holds
    is not taken, and of CP932 and EUC-JP the one with fewer of them wins. `forced` skips the
    guessing (a mark of that very encoding is still dropped). Raises DecodeError.
    """
    stream.seek(0)
    head = stream.read(4)
    marked = next(((encoding, len(bom)) for bom, encoding in _BOMS if head.startswith(bom)), None)
    if forced is not None or marked is not None:
        if forced is None or (marked is not None and _same(forced, marked[0])):
            encoding, skip = marked
        else:
            encoding, skip = forced, 0
        _, problem = _try(stream, encoding, skip)
        if problem is not None:
            raise DecodeError(problem)
        return encoding, skip
    problems = []
    candidates = []
    for encoding in GUESSES:
        unlikely, problem = _try(stream, encoding, 0, judge=encoding != "utf-8")
        if problem is not None:
            problems.append(problem)
        elif encoding == "utf-8":
            return encoding, 0
        elif unlikely > MOST_UNLIKELY:
            problems.append(f"not {display_name(encoding)} (mostly half-width katakana or "
                            "private-use characters read that way)")
        else:
            candidates.append((unlikely, encoding))
    if not candidates:
        raise DecodeError("no encoding decodes it: " + "; ".join(problems))
    return min(candidates, key=lambda candidate: candidate[0])[1], 0


def split_lines(chunks: Iterable[str]) -> Iterator[tuple[str, str]]:
    """Cuts decoded text into (line, ending) pairs; CR, LF and CR LF each end a line."""
    rest = ""
    for chunk in chunks:
        text = rest + chunk
        # A CR at the end may be the first half of a CR LF that the next chunk completes.
        held = "\r" if text.endswith("\r") else ""
        if held:
            text = text[:-1]
        end = 0
        for match in _LINE.finditer(text):
            yield match.group(1), match.group(2)
            end = match.end()
        rest = text[end:] + held
    if rest.endswith("\r"):
        yield rest[:-1], "\r"
    elif rest:
        yield rest, ""


def _decoded_chunks(stream: BinaryIO, encoding: str, skip: int) -> Iterator[str]:
    stream.seek(skip)
    decoder = codecs.getincrementaldecoder(encoding)("strict")
    while chunk := stream.read(CHUNK):
        yield decoder.decode(chunk)
    yield decoder.decode(b"", final=True)


def lines_of(stream: BinaryIO, name: str, forced: str | None = None,
             notice: Callable[[str], None] | None = None,
             language: str | None = None) -> Iterator[Line]:
    """Yields the lines of a seekable binary stream in the encoding `detect_encoding` finds.

    Raises DecodeError before yielding anything when no encoding decodes the stream; `notice`
    hears which encoding was used when it is not UTF-8. `language` "ja" or "en" is given to every
    line; "auto" gives them what `document_language` says of the whole stream, judged in a pass
    of its own before the first line, so that no line of the next input has to be read first.
    """
    encoding, skip = detect_encoding(stream, forced)
    if notice is not None and codecs.lookup(encoding).name != "utf-8":
        notice(f"{name}: read as {display_name(encoding)}")

    def texts() -> Iterator[tuple[str, str]]:
        return split_lines(_decoded_chunks(stream, encoding, skip))

    if language == "auto":
        language = document_language(text for text, _ in texts())
    for number, (text, ending) in enumerate(texts(), start=1):
        yield Line(name, number, text, ending, language=language)


def _spooled_stdin() -> BinaryIO:
    spool = tempfile.SpooledTemporaryFile(max_size=STDIN_IN_MEMORY)
    shutil.copyfileobj(sys.stdin.buffer, spool, CHUNK)
    spool.seek(0)
    return spool


def read_inputs(paths: list[str], report: Callable[[str], None],
                encoding: str | None = None,
                notice: Callable[[str], None] | None = None,
                language: str | None = None) -> Iterator[Line]:
    """Yields the lines of every input in turn; standard input when `paths` is empty or "-".

    A file that cannot be opened, read or decoded is reported once through `report` and the next
    one follows. `encoding` forces one encoding for every input; `language` is as for `lines_of`
    (None: each line's braille language is decided by the line itself).
    """
    for path in paths or [STDIN_NAME]:
        name = STDIN_LABEL if path == STDIN_NAME else path
        try:
            with (_spooled_stdin() if path == STDIN_NAME else open(path, "rb")) as stream:
                yield from lines_of(stream, name, encoding, notice, language)
        except DecodeError as error:
            report(f"{name}: {error}; file skipped")
        except OSError as error:
            report(f"{name}: cannot read: {error.strerror or error}")


def count_lines(paths: list[str]) -> int | None:
    """The number of lines in the named files (CR, LF and CR LF each end one), or None when one
    of them is standard input or cannot be read (the progress display then counts without a
    total)."""
    total = 0
    for path in paths or [STDIN_NAME]:
        if path == STDIN_NAME:
            return None
        try:
            with open(path, "rb") as stream:
                last = b""
                while chunk := stream.read(CHUNK):
                    total += chunk.count(b"\n") + chunk.count(b"\r") - chunk.count(b"\r\n")
                    if last.endswith(b"\r") and chunk.startswith(b"\n"):
                        total -= 1  # a CR LF cut by the chunks
                    last = chunk
                if last and not last.endswith((b"\n", b"\r")):
                    total += 1
        except OSError:
            return None
    return total
