"""Type information for the kotori_py extension module.

Every object of the module may be shared between threads: nothing changes after construction.
Each call holds the interpreter lock for its whole run, so calls from several threads take turns;
processes run side by side.
"""

from typing import SupportsFloat, SupportsIndex, final

@final
class Predictor:
    """Reads Japanese text into its katakana reading, with a confidence per kana and index maps.

    Raises:
        TypeError: `model_path` is not a str, `single_char_dict` is neither a str nor None, or
            `numeric_threshold` cannot be converted to a float.
        ValueError: a path holds a NUL character (UnicodeEncodeError, a ValueError, for a lone
            surrogate).
        RuntimeError: the model file or the single-character dictionary cannot be read, or the
            model file is not a valid model (the message says which, and why).
    """

    def __new__(
        cls,
        model_path: str,
        *,
        single_char_dict: str | None = None,
        numeric_threshold: SupportsFloat = 0.5,
    ) -> Predictor: ...
    @classmethod
    def from_bundled(
        cls,
        window: SupportsIndex = 7,
        *,
        single_char_dict: str | None = None,
        numeric_threshold: SupportsFloat = 0.5,
    ) -> Predictor:
        """The predictor of the model installed beside the module for a context window of 4, 5 or 7.

        Raises:
            ValueError: `window` is not 4, 5 or 7.
            OverflowError: `window` is negative or does not fit in 32 bits.
            RuntimeError: the model file is not beside the module ("Bundled model not found: "
                and its path), or it or `single_char_dict` cannot be loaded.
            TypeError: as for the constructor.
        """
    def predict(self, text: str) -> PredictionResult:
        """The reading of `text`. Any str gives a result; line breaks are read as any character.

        Raises:
            TypeError: `text` is not a str.
            UnicodeEncodeError: `text` holds a lone surrogate (it has no UTF-8 form).
            ValueError: the UTF-8 form of `text` exceeds 4294967295 bytes.
        """

@final
class PredictionResult:
    """The result of `Predictor.predict`: immutable, made only by `predict`.

    Indices count characters (code points) of the Python strings `source` and `kana` from 0.
    Every property builds a new object on each access.
    """

    @property
    def source(self) -> str:
        """The text given to `predict`, unchanged."""
    @property
    def kana(self) -> str:
        """The katakana reading, a blank between words."""
    @property
    def confidences(self) -> list[float]:
        """One confidence (0.0 to 1.0) per character of `kana`."""
    @property
    def segmented(self) -> str:
        """The reading with "/" between segments."""
    @property
    def source_segmented(self) -> str:
        """The source with "/" between segments."""
    @property
    def kana_to_source(self) -> list[int]:
        """For each character of `kana`, the index of the `source` character it was read from."""
    @property
    def source_to_kana(self) -> list[list[int]]:
        """For each character of `source`, the indices of its `kana` characters (maybe none)."""

@final
class BrailleTranslator:
    """Translates one line into Unicode braille: Japanese kana braille, or UEB grade 2.

    Raises:
        TypeError: any argument is given.
        RuntimeError: a built-in braille table cannot be built (never with the shipped tables).
    """

    def __new__(cls) -> BrailleTranslator: ...
    def translate(self, text: str, *, english_grade: int = 1) -> BrailleResult:
        """The braille of a line, routed by its language: a line holding a Japanese character goes
        to the Japanese translator (it expects kana: read kanji with `Predictor` first), any other
        line (the empty line too) to the English one. `english_grade` (1 or 2) is the grade of
        English phrases inside Japanese text.

        Raises:
            TypeError: `text` is not a str.
            UnicodeEncodeError: `text` holds a lone surrogate.
            ValueError: `english_grade` is not 1 or 2.
        """
    def translate_japanese(self, kana: str, *, english_grade: int = 1) -> BrailleResult:
        """The Japanese braille of `kana`, whatever its language; Latin letters after the foreign
        letter indicator, English phrases in UEB of `english_grade` (1 or 2) between the foreign
        phrase signs.

        Raises:
            TypeError: `kana` is not a str.
            UnicodeEncodeError: `kana` holds a lone surrogate.
            ValueError: `english_grade` is not 1 or 2.
        """
    def translate_english(self, text: str) -> BrailleResult:
        """The Unified English Braille grade 2 of `text`, whatever its language.

        Raises:
            TypeError: `text` is not a str.
            UnicodeEncodeError: `text` holds a lone surrogate.
        """

@final
class BrailleResult:
    """The result of a `BrailleTranslator` method: immutable, made only by those methods.

    Indices count characters of `text` and cells of `braille` from 0. Every property builds a
    new object on each access.
    """

    @property
    def language(self) -> str:
        """"japanese" or "english": the translator that produced the result."""
    @property
    def text(self) -> str:
        """The text given to the method, unchanged."""
    @property
    def braille(self) -> str:
        """The braille, one Unicode braille pattern (U+2800 to U+28FF) per cell; U+2800 is blank."""
    @property
    def text_to_braille(self) -> list[int]:
        """For each character of `text`, the index of its first cell (len(braille) when it has
        none at the end of the line)."""
    @property
    def braille_to_text(self) -> list[int]:
        """For each cell of `braille`, the index of the `text` character it belongs to."""
    @property
    def unwritten(self) -> list[int]:
        """Indices of the `text` characters that have no braille and were written as the
        placeholder ⠐⠾ (Japanese route only; empty for English)."""
