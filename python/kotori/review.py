"""`kotori review`: one self-contained HTML page for proofreading a transcription.

Each input line becomes a record (built where the line is transcribed, in a worker process too)
holding the source, the reading with a confidence and an origin per kana, the braille, and the
index maps between the three. The page embeds every record as JSON, with the stylesheet and the
script that draw the lines as they scroll into view (`review_page.html` beside this module).
"""

from __future__ import annotations

import html
import json
from importlib import resources

from .source import Line
from .userdict import PREDICTED, RUBY, USER

# One letter per kana in a record: where its reading came from.
ORIGIN_CODES = {PREDICTED: "p", USER: "u", RUBY: "r"}
EMPTY_RECORD = {"s": "", "lang": "none", "k": "", "c": [], "o": "", "ks": [], "b": "", "bt": []}


def line_record(transcriber, text: str, ruby: tuple[tuple[int, int], ...] = ()) -> str:
    """The JSON record of one line: `s` source, `lang` "ja" or "en"; for Japanese lines `k` the
    reading, `c` its confidences in whole percent (rounded down), `o` an origin letter per kana
    (p predicted, u user dictionary, r ruby: the stretches `ruby` of the line), `ks` kana ->
    source index; `b` the braille cells and `bt` cell -> kana index (Japanese) or cell -> source
    index (English)."""
    if not text:
        return json.dumps(EMPTY_RECORD, ensure_ascii=False, separators=(",", ":"))
    translator = transcriber.translator()
    judged = translator.translate(text)
    record: dict[str, object] = {"s": text}
    if judged.language == "japanese":
        reading = transcriber.predict(text, ruby)
        cells = translator.translate_japanese(reading.kana)
        origins = getattr(reading, "origins", None) or [PREDICTED] * len(reading.kana)
        record.update(
            lang="ja",
            k=reading.kana,
            c=[min(100, max(0, int(c * 100))) for c in reading.confidences],
            o="".join(ORIGIN_CODES[o] for o in origins),
            ks=reading.kana_to_source,
        )
    else:
        cells = judged
        record.update(lang="en", k="", c=[], o="", ks=[])
    record.update(b=cells.braille, bt=cells.braille_to_text)
    return json.dumps(record, ensure_ascii=False, separators=(",", ":"))


def _script_json(value: object) -> str:
    """JSON that may stand inside a <script> element: no "</", no "<!--", no line separators."""
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return (text.replace("<", "\\u003c").replace("\u2028", "\\u2028")
            .replace("\u2029", "\\u2029"))


class ReviewPage:
    """Collects the records of every line, in input order, grouped by file; `render` builds
    the page."""

    def __init__(self, title: str, threshold: float):
        self.title = title
        self.threshold = threshold
        self.files: list[tuple[str, list[dict[str, object]]]] = []  # (name, line records)

    def add(self, line: Line, output: str, problem: str | None) -> None:
        """Takes one line's output of the transcriber (its JSON record), or its problem."""
        if not self.files or self.files[-1][0] != line.name:
            self.files.append((line.name, []))
        if problem is not None or not output:
            record = dict(EMPTY_RECORD, lang="skipped", problem=problem or "not transcribed")
        else:
            record = json.loads(output)
        record["n"] = line.number
        self.files[-1][1].append(record)

    def render(self) -> str:
        template = resources.files("kotori").joinpath("review_page.html").read_text("utf-8")
        data = {"files": [{"name": name, "lines": lines} for name, lines in self.files],
                "threshold": self.threshold}
        return (template.replace("{{TITLE}}", html.escape(self.title))
                .replace("{{DATA}}", _script_json(data)))
