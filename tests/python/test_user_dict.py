"""The user reading dictionary: its file format and errors, longest-match lookup, fixed readings
spliced into a predicted one, and `--user-dict` on the command line."""
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import pytest

kotori_py = pytest.importorskip("kotori_py")

from kotori.userdict import (  # noqa: E402
    PREDICTED, USER, FixedSpan, UserDict, UserDictError, fixed_reading, parse_user_dict,
)

FIXTURE = Path(__file__).with_name("data") / "user_dict.tsv"
SAMPLE = Path(__file__).resolve().parents[2] / "examples" / "sample.txt"


def kotori(*args, stdin=b""):
    return subprocess.run([sys.executable, "-m", "kotori", *map(str, args)],
                          input=stdin, capture_output=True, timeout=600)


def test_a_file_with_comments_crlf_bom_and_a_repeated_entry():
    data = "\ufeff# readings\r\n夏目\tナツメ\r\n\r\n  # indented comment\n夏目\tナツメ\n 漱石\t ソー セキ \n".encode()
    assert parse_user_dict(data, "d.tsv").entries == {"夏目": "ナツメ", " 漱石": " ソー セキ "}


@pytest.mark.parametrize(
    "line, words",
    [
        ("夏目", "found 1 field"),
        ("夏目\tナツメ\t名", "found 3 fields"),
        ("\tナツメ", "the surface is empty"),
        ("夏目\t  ", "the reading is empty"),
        ("夏目\tなつめ", "hiragana な"),
        ("夏目\tナツ目", "kanji 目"),
        ("夏目\tナツ\x07メ", "control character U+0007"),
        ("夏目\tナツメ\n夏目\tカボク", "夏目 already reads ナツメ (line 2)"),
    ],
)
def test_each_bad_line_is_reported_with_its_number(line, words):
    data = f"# first\n{line}\n山田\tヤマダ\n".encode()
    with pytest.raises(UserDictError) as caught:
        parse_user_dict(data, "d.tsv")
    (problem,) = caught.value.problems
    number = 2 + line.count("\n")
    assert problem.startswith(f"d.tsv:{number}: ") and words in problem


def test_every_bad_line_is_reported_not_only_the_first():
    data = b"a\n\xff\tX\nb\tc\nd\n"
    with pytest.raises(UserDictError) as caught:
        parse_user_dict(data, "d.tsv")
    assert [p.split(": ")[0] for p in caught.value.problems] == ["d.tsv:1", "d.tsv:2", "d.tsv:4"]
    assert "UTF-8" in caught.value.problems[1]


@pytest.mark.parametrize(
    "text, expected",
    [
        ("夏目漱石の猫", [(0, 4, "ナツメ ソーセキ"), (5, 6, "ネコ")]),  # longest first
        ("夏目さん", [(0, 2, "ナツメ")]),
        ("夏夏目", [(1, 3, "ナツメ")]),
        ("猫猫", [(0, 1, "ネコ"), (1, 2, "ネコ")]),
        ("漱石", []),
        ("", []),
    ],
)
def test_the_longest_entry_wins_and_matches_do_not_overlap(text, expected):
    d = UserDict([("夏目", "ナツメ"), ("夏目漱石", "ナツメ ソーセキ"), ("猫", "ネコ"), ("目漱石", "X")])
    assert [(s.start, s.end, s.reading) for s in d.spans(text)] == expected


def fake(source, readings):
    """A predicted result: `readings` gives each source character's kana in order."""
    kana, k2s = "", []
    for position, reading in enumerate(readings):
        kana += reading
        k2s += [position] * len(reading)
    return SimpleNamespace(source=source, kana=kana, confidences=[0.3] * len(kana),
                           kana_to_source=k2s)


@pytest.mark.parametrize(
    "readings, span, kana, segmented, source_segmented",
    [
        # The predictor's blank inside the span gives way; its blank after the span stays.
        (["ナツ ", "メ ", "サ", "ン"], (0, 2, "ナツメ"), "ナツメ サン", "ナツメ/ /サ/ン", "夏目/さん"),
        # No blank after the span in the prediction: none is added.
        (["カ", "ボク", "サ", "ン"], (0, 2, "ナツメ"), "ナツメサン", "ナツメ/サ/ン", "夏目さん"),
        # The transcriber's blanks are written as given, and never doubled at a join.
        (["カ", "ボク ", "サ", "ン"], (0, 2, "ナツメ "), "ナツメ サン", "ナツメ/ /サ/ン", "夏目/さん"),
        (["カ", "ボク", "サ ", "ン"], (2, 4, " サン"), "カボク サン", "カ/ボク/ /サン", "夏目さん"),
        (["カ", "ボク ", "サ", "ン"], (2, 4, " サン"), "カボク サン", "カ/ボク/ /サン", "夏目/さん"),
        # A span read as nothing still gets its reading, where its text stands.
        (["ナツ", "", "サ", "ン"], (1, 2, "メ"), "ナツメサン", "ナツ/メ/サ/ン", "夏目さん"),
        (["", "", "サ", "ン"], (0, 2, "ナツメ"), "ナツメサン", "ナツメ/サ/ン", "夏目さん"),
        (["ナツ", "メ", "", ""], (2, 4, "サン"), "ナツメサン", "ナツ/メ/サン", "夏目さん"),
    ],
)
def test_a_fixed_reading_joins_the_predicted_ones(readings, span, kana, segmented,
                                                  source_segmented):
    fixed = FixedSpan(*span)
    got = fixed_reading(fake("夏目さん", readings), [fixed])
    assert (got.kana, got.segmented, got.source_segmented) == (kana, segmented, source_segmented)
    # The maps point into the original line and are each other's inverse.
    assert [k for s in got.source_to_kana for k in s] == list(range(len(got.kana)))
    assert all(k in got.source_to_kana[s] for k, s in enumerate(got.kana_to_source))
    # The fixed kana: certain, the transcriber's own, listed at the span's first character.
    own = [k for k, o in enumerate(got.origins) if o == USER]
    written = "".join(got.kana[k] for k in own)
    assert fixed.reading.endswith(written) and written.strip() == fixed.reading.strip()
    assert all(got.confidences[k] == 1.0 and got.kana_to_source[k] == fixed.start for k in own)
    assert all(o == PREDICTED for k, o in enumerate(got.origins) if k not in own)


@pytest.mark.parametrize("bad", [[FixedSpan(0, 5, "X")], [FixedSpan(0, 2, "X"), FixedSpan(1, 3, "Y")]])
def test_spans_outside_the_line_or_overlapping_are_refused(bad):
    with pytest.raises(ValueError):
        fixed_reading(fake("夏目さん", ["ナツ", "メ", "サ", "ン"]), bad)


def test_without_spans_the_reading_is_the_predictors_own():
    try:
        predictor = kotori_py.Predictor.from_bundled(7)
    except RuntimeError as error:
        pytest.skip(f"no bundled model: {error}")
    for line in SAMPLE.read_text(encoding="utf-8").splitlines():
        r = predictor.predict(line)
        got = fixed_reading(r, [])
        fields = ("kana", "confidences", "segmented", "source_segmented", "kana_to_source",
                  "source_to_kana")
        assert [getattr(got, f) for f in fields] == [getattr(r, f) for f in fields], line


@pytest.fixture
def model(kbm_factory):
    return str(kbm_factory())


BOOK = ["吾輩は山田の猫", "", "山田は生を食う", "the cat", "吾輩は吾輩"]


def test_every_occurrence_in_a_book_reads_and_brailles_as_the_dictionary_says(tmp_path, model):
    book = tmp_path / "book.txt"
    book.write_text("\n".join(BOOK) + "\n", encoding="utf-8")
    read = kotori("read", "--model", model, "--user-dict", FIXTURE, book)
    assert read.returncode == 0, read.stderr
    # The small model reads 吾ワガ 輩ハイ はワ 山ヤマ 田ダ 生ナマ, a blank after は.
    assert read.stdout.decode().split("\n")[:-1] == [
        "ワガ ハイワ ヤマダノネコ", "", "ヤマダサンワ ナマヲウ", "the cat", "ワガ ハイワ ワガ ハイ",
    ]
    segmented = kotori("read", "--segmented", "--model", model, "--user-dict", FIXTURE, book)
    assert segmented.stdout.decode().split("\n")[2] == "ヤマダサンワ/ /ナマ/ヲ/ウ"
    braille = kotori("braille", "--model", model, "--user-dict", FIXTURE, book)
    translator = kotori_py.BrailleTranslator()
    # The book is Japanese, so its English line is written as a phrase in Japanese braille.
    expected = [translator.translate_japanese(line).braille if line else ""
                for line in read.stdout.decode().split("\n")[:-1]]
    assert braille.returncode == 0 and braille.stdout.decode().split("\n")[:-1] == expected
    # Worker processes get the dictionary too.
    two_jobs = kotori("braille", "--jobs", 2, "--model", model, "--user-dict", FIXTURE, book)
    assert two_jobs.stdout == braille.stdout


@pytest.mark.parametrize("command", ["read", "braille"])
def test_a_bad_dictionary_stops_the_run_before_any_output(tmp_path, model, command):
    bad = tmp_path / "bad.tsv"
    bad.write_text("山田\tヤマダ\n猫\tねこ\n猫 ネコ\n", encoding="utf-8")
    out = tmp_path / "out.txt"
    done = kotori(command, "--model", model, "--user-dict", bad, "-o", out, stdin="猫\n".encode())
    assert done.returncode == 2
    assert done.stderr.decode().splitlines() == [
        f"kotori: {bad}:2: the reading holds the hiragana ね: write readings in katakana",
        f"kotori: {bad}:3: expected a surface, a TAB and a reading, found 1 field",
    ]
    assert not out.exists() and done.stdout == b""
    missing = kotori(command, "--user-dict", tmp_path / "missing.tsv", stdin="猫\n".encode())
    assert missing.returncode == 2 and "missing.tsv: cannot read" in missing.stderr.decode()
