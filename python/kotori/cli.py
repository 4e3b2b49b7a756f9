"""The `kotori` command: readings and braille for whole text files, line by line."""

from __future__ import annotations

import argparse
import codecs
import dataclasses
import itertools
import os
import signal
import sys
from collections.abc import Callable, Iterator
from concurrent.futures.process import BrokenProcessPool

from . import __version__
from .aozora import aozora_lines
from .book import Book, layout_for
from .document import LANGUAGES, UnwrittenReport
from .output import Output
from .progress import Progress
from .review import ReviewPage
from .run import run, stop_on_signals
from .source import STDIN_LABEL, STDIN_NAME, Line, count_lines, read_inputs
from .transcribe import DEFAULT_WINDOW, SetupError, Settings
from .userdict import UserDictError, load_user_dict

EXIT_OK = 0
EXIT_SKIPPED = 1  # some line or file could not be transcribed; the rest was
EXIT_FATAL = 2  # bad arguments, no model to read with, or output that cannot be written
EXIT_BROKEN_PIPE = 141  # the reader of our output went away (128 + SIGPIPE)

DESCRIPTION = """\
Katakana readings and braille for Japanese and English text files, one output line per input
line. Reads the named files in turn, or standard input when none is named (or for "-").
Exit status: 0 when every line was transcribed, 1 when a line or file had to be skipped (each is
reported on standard error with its line number), 2 on bad arguments or a model that cannot be
loaded."""

BRAILLE_EPILOG = """\
Each input is Japanese when at least half of its non-empty lines hold a Japanese character:
then every line is written in Japanese braille (a line such as 3.14 or TV too), the Japanese
characters read by the predictor, English phrases in foreign-language quotes. Otherwise lines
are written in Unified English Braille grade 2, except those holding Japanese characters.
A character that has no braille is written as ⠐⠾ in Japanese braille, as a blank cell in
English braille, and reported once; the exit status is then 1.
Usual page widths: 32 cells for Japanese, 40 for English."""


def _positive(text: str) -> int:
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be at least 1, got {value}")
    return value


def _jobs(text: str) -> int:
    value = int(text)
    if value < 0:
        raise argparse.ArgumentTypeError(f"must be 0 (one per CPU) or more, got {value}")
    return value or os.cpu_count() or 1


def _fraction(text: str) -> float:
    value = float(text)
    if not 0.0 <= value <= 1.0:
        raise argparse.ArgumentTypeError(f"must lie between 0 and 1, got {text}")
    return value


def _encoding(text: str) -> str:
    try:
        return codecs.lookup(text).name
    except LookupError:
        raise argparse.ArgumentTypeError(f"unknown encoding {text!r}") from None


def _add_common(parser: argparse.ArgumentParser) -> None:
    parser.add_argument("files", nargs="*", metavar="FILE", help="input files (default: stdin)")
    parser.add_argument("--encoding", type=_encoding, metavar="NAME",
                        help="read the inputs in this encoding (default: a byte-order mark, "
                        "else the first of UTF-8, CP932 and EUC-JP that decodes the whole file)")
    parser.add_argument("--aozora", action=argparse.BooleanOptionalAction, default=None,
                        help="read the inputs as Aozora Bunko texts: ruby readings used, notes "
                        "and the header and footer blocks dropped (default: for the files that "
                        "look like one)")
    parser.add_argument("-o", "--output", metavar="FILE", help="write here instead of stdout")
    parser.add_argument("-j", "--jobs", type=_jobs, default=1, metavar="N",
                        help="spread the lines over N processes (0: one per CPU; default 1)")
    model = parser.add_argument_group("reading model")
    model.add_argument("--window", type=int, choices=(4, 5, 7), default=None,
                       help=f"context window of the bundled model (default {DEFAULT_WINDOW})")
    model.add_argument("--model", metavar="PATH", help="a .kbm model file instead of the bundled one")
    model.add_argument("--single-char-dict", metavar="PATH",
                       help="single-character dictionary TSV replacing the model's own table")
    model.add_argument("--numeric-threshold", type=_fraction, default=0.5, metavar="P",
                       help="confidence below which numerals are read by rule (default 0.5)")
    model.add_argument("--user-dict", metavar="FILE",
                       help="your own readings: UTF-8 lines of surface, TAB, reading in katakana "
                       "(written as given, blanks included; the longest surface wins; # comments)")
    parser.add_argument("--no-progress", action="store_true",
                        help="no progress bar (shown on a terminal for long inputs)")


def build_parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="kotori", description=DESCRIPTION)
    parser.add_argument("--version", action="version", version=f"%(prog)s {__version__}")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    read = commands.add_parser("read", help="the katakana reading of each line",
                               description="The katakana reading of each line, words separated "
                               "by blanks.")
    _add_common(read)
    read.set_defaults(parser=read)
    read.add_argument("--segmented", action="store_true",
                      help='the segmented form, "/" between segments')
    read.add_argument("--confidence", action="store_true",
                      help="put [brackets] around characters read with low confidence; the "
                      "reading's own [, ] and \\ are then written \\[, \\] and \\\\, so an "
                      "unescaped bracket is always a mark")
    read.add_argument("--threshold", type=_fraction, default=0.5, metavar="P",
                      help="with --confidence: mark characters below this confidence (default 0.5)")

    braille = commands.add_parser("braille", help="Unicode braille or braille ASCII of each line",
                                  description="The braille of each line.", epilog=BRAILLE_EPILOG)
    _add_common(braille)
    braille.set_defaults(parser=braille)
    braille.add_argument("--format", choices=("unicode", "brf", "pef"), default="unicode",
                         help="unicode braille cells; brf: North American braille ASCII with "
                         "CR LF line ends; pef: a Portable Embosser Format document, always in "
                         "pages (default unicode)")
    braille.add_argument("--width", type=_positive, metavar="N",
                         help="wrap at blank cells to at most N cells per line (default: no wrap; "
                         "on pages, 32 for Japanese and 40 for English)")
    braille.add_argument("--language", choices=LANGUAGES, default="auto",
                         help="the braille of each input: decided per input from its lines "
                         "(auto, the default), Japanese (ja) or English (en)")
    braille.add_argument("--english-grade", type=int, choices=(1, 2), default=1,
                         help="English phrases inside Japanese text: uncontracted (1, the "
                         "default) or UEB grade 2 with contractions (2)")
    pages = braille.add_argument_group("pages")
    pages.add_argument("--lines-per-page", type=_positive, metavar="N",
                       help="lay the braille out on pages of N lines, a form feed between pages "
                       "(PEF: default 22 for Japanese, 25 for English)")
    pages.add_argument("--no-page-numbers", action="store_true",
                       help="no braille page numbers (by default at the right end of a page's "
                       "first line for Japanese, of its last line for English)")
    pages.add_argument("--title", metavar="TEXT",
                       help="the title in a PEF document's metadata (default: an Aozora Bunko "
                       "text's title, else the first input file's name)")
    review = commands.add_parser(
        "review", help="a proofreading page: text, reading and braille of each line",
        description="One self-contained HTML page showing, line by line, the text, its reading "
        "word by word and its braille, with doubtful kana highlighted; open it in a browser.")
    _add_common(review)
    review.set_defaults(parser=review)
    review.add_argument("--threshold", type=_fraction, default=0.5, metavar="P",
                        help="kana below this confidence show as doubtful at first; the page has "
                        "a slider (default 0.5)")
    review.add_argument("--title", help="the page's title (default: the file names)")
    return parser


def _check_readable(parser: argparse.ArgumentParser, option: str, path: str | None) -> None:
    if path is None:
        return
    try:
        with open(path, "rb"):
            pass
    except OSError as error:
        parser.error(f"{option} {path}: {error.strerror or error}")


def settings_from(parser: argparse.ArgumentParser, args: argparse.Namespace) -> Settings:
    if args.model is not None and args.window is not None:
        parser.error("--window chooses a bundled model; it cannot be combined with --model")
    _check_readable(parser, "--model", args.model)
    _check_readable(parser, "--single-char-dict", args.single_char_dict)
    reading = args.command == "read"
    if args.command == "braille" and args.lines_per_page == 1 and not args.no_page_numbers:
        parser.error("--lines-per-page must be at least 2 with page numbers "
                     "(one line holds the number)")
    return Settings(
        command=args.command,
        model=args.model,
        window=args.window or DEFAULT_WINDOW,
        single_char_dict=args.single_char_dict,
        numeric_threshold=args.numeric_threshold,
        segmented=reading and args.segmented,
        mark_below=args.threshold if reading and args.confidence else None,
        brf=args.command == "braille" and args.format == "brf",
        width=args.width if args.command == "braille" else None,
        user_dict=tuple(load_user_dict(args.user_dict).entries.items()) if args.user_dict else (),
        english_grade=args.english_grade if args.command == "braille" else 1,
    )


def _book(args: argparse.Namespace, settings: Settings, lines: Iterator[Line],
          titles: dict[str, str], write: Callable[[str], None]
          ) -> tuple[Settings, Iterator[Line], Book | None]:
    """The book the braille goes into when it needs one (pages, braille ASCII or PEF); the
    settings with the page's width; and the lines, the first of which was read for its
    document's language. `titles` are those of the Aozora Bunko texts read so far."""
    if args.command != "braille" or (args.format == "unicode" and args.lines_per_page is None):
        return settings, lines, None
    layout = None
    if args.lines_per_page is not None or args.format == "pef":
        opening = next(lines, None)
        if opening is not None:
            lines = itertools.chain([opening], lines)
        # Each line carries its document's language; the first input's decides the pages.
        language = opening.language if opening is not None and opening.language else "ja"
        layout = layout_for(language, args.width, args.lines_per_page, not args.no_page_numbers)
        settings = dataclasses.replace(settings, width=layout.width)
    title = args.title
    if title is None:
        first = (args.files or [STDIN_NAME])[0]
        if first == STDIN_NAME:
            title = titles.get(STDIN_LABEL, "standard input")
        else:
            title = titles.get(first) or os.path.splitext(os.path.basename(first))[0]
    return settings, lines, Book(write, args.format, layout, title)


class _Session:
    """Writes results in order, reports problems on stderr and remembers whether any occurred."""

    def __init__(self, output: Output, progress: Progress | None, page: ReviewPage | None = None):
        self.output = output
        self.progress = progress
        self.page = page  # review: lines go to the page, written whole at the end
        self.skipped = False
        self.book: Book | None = None
        self.unwritten = UnwrittenReport()

    def report(self, message: str) -> None:
        if self.progress is not None:
            self.progress.close()
        print(f"kotori: {message}", file=sys.stderr, flush=True)

    def report_skip(self, message: str) -> None:
        self.skipped = True
        self.report(message)

    def emit(self, line: Line, output: str, problem: str | None, unwritten: str = "") -> None:
        problem = line.problem or problem
        if problem is not None:
            self.report_skip(f"{line.name}:{line.number}: {problem}; line left empty")
        for message in self.unwritten.new_messages(line, unwritten):
            self.report_skip(message)
        if self.page is not None:
            self.page.add(line, output, problem)
        elif self.book is not None:
            self.book.add(output, line.new_page)
        else:
            self._write(line, output)
        if self.progress is not None:
            self.progress.advance(1)

    def _write(self, line: Line, output: str) -> None:
        ending = line.ending or "\n"
        if "\n" in output and ending != "\n":
            output = output.replace("\n", ending)
        self.output.write(output + ending)


def main(argv: list[str] | None = None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    try:
        settings = settings_from(args.parser, args)
    except UserDictError as error:
        for problem in error.problems:
            print(f"kotori: {problem}", file=sys.stderr)
        return EXIT_FATAL

    progress = None
    if not args.no_progress and sys.stderr.isatty():
        progress = Progress(sys.stderr, count_lines(args.files))
    try:
        output = Output(args.output)
    except OSError as error:
        print(f"kotori: {args.output}: cannot write: {error.strerror or error}", file=sys.stderr)
        return EXIT_FATAL
    page = None
    if args.command == "review":
        page = ReviewPage(args.title or ", ".join(args.files or ["standard input"]), args.threshold)
    session = _Session(output, progress, page)
    stop_on_signals()
    try:
        language = args.language if args.command == "braille" else None
        lines = read_inputs(args.files, session.report_skip, args.encoding, session.report,
                            language)
        titles: dict[str, str] = {}
        lines = aozora_lines(lines, args.aozora, titles)
        settings, lines, session.book = _book(args, settings, lines, titles, output.write)
        run(lines, settings, args.jobs, session.emit)
        if session.book is not None:
            session.book.finish()
        if page is not None:
            output.write(page.render())
        output.finish()
    except SetupError as error:
        output.discard()
        session.report(str(error))
        return EXIT_FATAL
    except BrokenPipeError:
        # Keep the interpreter from complaining again when it flushes stdout at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return EXIT_BROKEN_PIPE
    except BrokenProcessPool:
        output.discard()
        session.report("a worker process died; the output is incomplete")
        return EXIT_FATAL
    except KeyboardInterrupt as stop:
        output.discard()
        return 128 + getattr(stop, "signum", signal.SIGINT)
    except OSError as error:
        output.discard()
        session.report(f"{args.output or 'standard output'}: cannot write: {error.strerror or error}")
        return EXIT_FATAL
    finally:
        if progress is not None:
            progress.close()
    return EXIT_SKIPPED if session.skipped else EXIT_OK
