"""What the command does to one line: its reading, or its braille."""

from __future__ import annotations

import os
import signal
from dataclasses import dataclass

from . import brf
from .language import contains_japanese
from .review import line_record
from .userdict import UserDict, fixed_reading, given_reading
from .wrap import sign_boundaries, wrap_cells

DEFAULT_WINDOW = 7
Ruby = tuple[tuple[int, int], ...]  # [start, end) stretches of a line that the text reads itself
# The signals that stop a run: Ctrl-C, a kill, the terminal closing.
STOP_SIGNALS = tuple(getattr(signal, name) for name in ("SIGINT", "SIGTERM", "SIGHUP")
                     if hasattr(signal, name))
MARK_OPEN = "["
MARK_CLOSE = "]"
# With doubt marks, a bracket or backslash of the reading itself is written after a backslash, so
# that an unescaped bracket is always a mark.
MARK_ESCAPE = "\\"
_ESCAPED = (MARK_OPEN, MARK_CLOSE, MARK_ESCAPE)


@dataclass(frozen=True)
class Settings:
    """Everything a worker needs to rebuild the transcriber on its own (it is pickled)."""

    command: str  # "read", "braille" or "review"
    model: str | None = None
    window: int = DEFAULT_WINDOW
    single_char_dict: str | None = None
    numeric_threshold: float = 0.5
    segmented: bool = False
    mark_below: float | None = None  # read: bracket characters whose confidence is below this
    brf: bool = False
    width: int | None = None
    user_dict: tuple[tuple[str, str], ...] = ()  # (surface, reading) pairs, already checked
    english_grade: int = 1  # braille: grade of English phrases inside Japanese text


class SetupError(Exception):
    """The predictor or the translator cannot be built; no line could be transcribed."""


class LineError(Exception):
    """A line whose result cannot be written; the line is left empty."""


def _mark_run(chars: list[str], low: list[bool]) -> str:
    """Joins characters, bracketing each run of low-confidence ones (blanks are never marked) and
    escaping the reading's own brackets and backslashes."""
    out: list[str] = []
    inside = False
    for char, doubtful in zip(chars, low):
        doubtful = doubtful and not char.isspace()
        if doubtful != inside:
            out.append(MARK_OPEN if doubtful else MARK_CLOSE)
            inside = doubtful
        out.append(MARK_ESCAPE + char if char in _ESCAPED else char)
    if inside:
        out.append(MARK_CLOSE)
    return "".join(out)


def segments_of(result) -> list[list[int]]:
    """The kana character indices of each segment of `result.segmented`, in order.

    Each source character's kana form one segment; a blank among them is a segment of its own.
    """
    segments: list[list[int]] = []
    kana = result.kana
    for indices in result.source_to_kana:
        current: list[int] = []
        for index in indices:
            if kana[index] == " ":
                if current:
                    segments.append(current)
                    current = []
                segments.append([index])
            else:
                current.append(index)
        if current:
            segments.append(current)
    return segments


def marked_reading(result, threshold: float, segmented: bool) -> str:
    """The reading (or its segmented form) with doubtful characters between brackets."""
    kana = result.kana
    low = [confidence < threshold for confidence in result.confidences]
    if not segmented:
        return _mark_run(list(kana), low)
    return "/".join(
        _mark_run([kana[i] for i in segment], [low[i] for i in segment])
        for segment in segments_of(result)
    )


def _extension():
    try:
        import kotori_py
    except ImportError as error:
        raise SetupError(f"cannot import the kotori_py module: {error}") from None
    return kotori_py


class Transcriber:
    """Builds the predictor and the braille translator on first use and keeps them."""

    def __init__(self, settings: Settings):
        self.settings = settings
        self._predictor = None
        self._translator = None
        self._user_dict = UserDict(settings.user_dict)

    def predictor(self):
        if self._predictor is None:
            kotori_py = _extension()
            s = self.settings
            options = {"single_char_dict": s.single_char_dict, "numeric_threshold": s.numeric_threshold}
            try:
                if s.model is not None:
                    self._predictor = kotori_py.Predictor(os.fspath(s.model), **options)
                else:
                    self._predictor = kotori_py.Predictor.from_bundled(s.window, **options)
            except (RuntimeError, OSError, ValueError) as error:
                raise SetupError(f"cannot load the reading model: {error}") from None
        return self._predictor

    def translator(self):
        if self._translator is None:
            try:
                self._translator = _extension().BrailleTranslator()
            except RuntimeError as error:
                raise SetupError(f"cannot build the braille translator: {error}") from None
        return self._translator

    def predict(self, text: str, ruby: Ruby = ()):
        """The reading of a line: the predictor's, with the user dictionary's readings in it and
        the kana of `ruby` (the line's own readings, as `Line.ruby`) marked as given."""
        result = self.predictor().predict(text)
        spans = self._user_dict.spans(text) if self._user_dict else None
        if spans:
            result = fixed_reading(result, spans)
        return given_reading(result, ruby) if ruby else result

    def line(self, text: str, language: str | None = None, ruby: Ruby = ()) -> tuple[str, str]:
        """The output for one input line (several lines joined by "\\n" when wrapped), and the
        characters of it that were written as the braille placeholder."""
        if self.settings.command == "read":
            return self.reading(text, ruby), ""
        if self.settings.command == "review":
            return line_record(self, text, ruby), ""
        return self.braille(text, language)

    def reading(self, text: str, ruby: Ruby = ()) -> str:
        if not text:
            return ""
        result = self.predict(text, ruby)
        s = self.settings
        if s.mark_below is not None:
            return marked_reading(result, s.mark_below, s.segmented)
        return result.segmented if s.segmented else result.kana

    def braille(self, text: str, language: str | None = None) -> tuple[str, str]:
        """`language` "ja" writes the line in Japanese braille; "en" or None decide by the line,
        since English braille cannot write a line holding Japanese characters."""
        if not text:
            return "", ""
        translator = self.translator()
        unwritten = ""
        japanese = contains_japanese(text)
        if japanese or language == "ja":
            # Only Japanese characters need reading; the rest goes to the translator as it is.
            kana = self.predict(text).kana if japanese else text
            result = translator.translate_japanese(kana, english_grade=self.settings.english_grade)
            unwritten = "".join(kana[i] for i in result.unwritten)
        else:
            result = translator.translate_english(text)
            unwritten = blank_characters(text, result.braille, result.text_to_braille)
        cells = result.braille
        s = self.settings
        if s.width:
            parts = wrap_cells(cells, s.width, sign_boundaries(result.braille_to_text))
        else:
            parts = [cells]
        if s.brf:
            try:
                parts = [brf.cells_to_brf(part) for part in parts]
            except brf.BrfError as error:
                raise LineError(str(error)) from None
        return "\n".join(parts), unwritten


def blank_characters(text: str, cells: str, text_to_braille: list[int]) -> str:
    """The characters of `text` other than white space whose cells are all blank: what English
    braille had no sign for. A character shares the cells of a contraction it belongs to."""
    out = []
    for i, char in enumerate(text):
        if char.isspace():
            continue
        start = text_to_braille[i]
        end = next((t for t in text_to_braille[i + 1:] if t > start), len(cells))
        if not cells[start:end].strip("\u2800"):
            out.append(char)
    return "".join(out)


# One transcriber per worker process, built by `init_worker`.
_worker: Transcriber | None = None


def init_worker(settings: Settings) -> None:
    global _worker
    # Ctrl-C, a kill of the process group and a closing terminal reach every process; the main
    # process alone decides what to do, and shuts the workers down.
    for number in STOP_SIGNALS:
        signal.signal(number, signal.SIG_IGN)
    _worker = Transcriber(settings)


def run_batch(lines: list[tuple[str | None, str | None, Ruby]],
              transcriber: Transcriber | None = None):
    """Transcribes a batch of (text, language, ruby) lines (as the fields of `Line`); a text of
    None stands for a line that was not decoded, a language of None for one decided by the line
    itself.

    Returns one (output, problem, unwritten characters) triple per line. A model that cannot
    be loaded raises SetupError, since no later line could be transcribed either.
    """
    transcriber = transcriber or _worker
    results: list[tuple[str, str | None, str]] = []
    for text, language, ruby in lines:
        if text is None:
            results.append(("", None, ""))
            continue
        try:
            output, unwritten = transcriber.line(text, language, ruby)
            results.append((output, None, unwritten))
        except SetupError:
            raise
        except Exception as error:  # one bad line must not end the run
            results.append(("", str(error) or type(error).__name__, ""))
    return results
