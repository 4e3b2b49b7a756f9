"""Japanese braille by the notation rules, seen from Python: nothing vanishes, English phrases,
the placeholder report, the per-document language of the `kotori` command."""
import subprocess
import sys
import unicodedata

import pytest
from hypothesis import given, settings, strategies as st

kotori_py = pytest.importorskip("kotori_py")

from kotori.language import document_language  # noqa: E402
from kotori.transcribe import blank_characters  # noqa: E402

BLANK = "\u2800"
PLACEHOLDER = "⠐⠾"


@pytest.fixture(scope="module")
def translator():
    return kotori_py.BrailleTranslator()


def has_no_print(char):
    """Blanks, and characters with no print of their own (zero-width, variation selectors,
    combining marks standing alone)."""
    return char.isspace() or unicodedata.category(char) in ("Cf", "Mn", "Zs")


def silent_characters(text, result):
    """Indices of printed characters of `text` whose cells are all blank and that were not
    reported. Characters sharing a first cell (a two-kana sound, a number and the approximate-
    number mark inside it) are judged together."""
    starts = result.text_to_braille + [len(result.braille)]
    silent = []
    i = 0
    while i < len(text):
        j = i + 1
        while j < len(text) and starts[j] == starts[i]:
            j += 1
        group = range(i, j)
        cells = result.braille[starts[i]:max(starts[j], starts[i])]
        printed = [k for k in group if not has_no_print(text[k])]
        reported = any(k in result.unwritten for k in group)
        if printed and not reported and cells.strip(BLANK) == "":
            silent.extend(printed)
        i = j
    return silent


JAPANESE_TEXT = st.text(
    st.one_of(
        st.characters(min_codepoint=0x3041, max_codepoint=0x30FF),  # kana
        st.characters(min_codepoint=0x3000, max_codepoint=0x303F),  # CJK punctuation
        st.characters(min_codepoint=0xFF01, max_codepoint=0xFF9F),  # full-width, half-width
        st.characters(min_codepoint=0x20, max_codepoint=0x7E),      # ASCII
        st.characters(min_codepoint=0x4E00, max_codepoint=0x9FFF),  # kanji
        st.sampled_from("―…‥〜～×÷±＝＋＜＞〒※★☆○●◎□■△▲◆◇αβΩéüçÅ😀\u3099\u309a\u200b"),
    ),
    max_size=30,
)


@settings(max_examples=400, deadline=None)
@given(JAPANESE_TEXT)
def test_no_character_vanishes_without_a_report(translator, text):
    result = translator.translate_japanese(text)
    assert silent_characters(text, result) == []
    assert all(result.braille[result.text_to_braille[i]:].startswith(PLACEHOLDER)
               for i in result.unwritten)


@pytest.fixture(scope="module")
def predictor():
    return kotori_py.Predictor.from_bundled(7)


@settings(max_examples=100, deadline=None)
@given(JAPANESE_TEXT)
def test_no_character_of_a_reading_vanishes_without_a_report(translator, predictor, text):
    kana = predictor.predict(text).kana
    result = translator.translate_japanese(kana)
    assert silent_characters(kana, result) == []


@pytest.mark.parametrize(
    "text, braille, unwritten",
    [
        ("3.14", "⠼⠉⠂⠁⠙", []),
        ("21:46", "⠼⠃⠁⠐⠂⠼⠙⠋", []),
        ("CDト", "⠰⠠⠠⠉⠙⠀⠞", []),
        ("Tシャツ", "⠰⠠⠞⠤⠈⠱⠝", []),
        ("SDGs", "⠰⠠⠎⠠⠙⠠⠛⠎", []),
        ("100%", "⠼⠁⠚⠚⠰⠏", []),
        ("ア😀イ", "⠁⠐⠾⠃", [1]),
        ("あ", "⠁", []),
    ],
)
def test_worked_examples(translator, text, braille, unwritten):
    result = translator.translate_japanese(text)
    assert (result.braille, result.unwritten) == (braille, unwritten)


def test_english_phrases_take_the_grade_asked_for(translator):
    assert translator.translate_japanese("and you").braille == "⠦⠁⠝⠙⠀⠽⠕⠥⠴"
    assert translator.translate_japanese("and you", english_grade=2).braille == "⠦⠯⠀⠽⠴"
    assert translator.translate("and youト", english_grade=2).braille == "⠦⠯⠀⠽⠴⠀⠞"
    with pytest.raises(ValueError):
        translator.translate_japanese("and you", english_grade=3)
    with pytest.raises(TypeError):
        translator.translate_english("and you", english_grade=2)


def test_the_english_route_reports_nothing(translator):
    assert translator.translate_english("you").unwritten == []


@pytest.mark.parametrize(
    "lines, language",
    [
        (["吾輩は猫である。", "3.14", "TV"], "en"),
        (["吾輩は猫である。", "3.14", "", "   "], "ja"),  # empty lines do not count
        (["吾輩は猫である。", "TV"], "ja"),  # half is enough
        (["ＡＢＣ", "abc"], "ja"),  # full-width letters are Japanese characters
        (["the cat", "sat"], "en"),
        ([], "ja"),
    ],
)
def test_document_language(lines, language):
    assert document_language(lines) == language


def test_empty_pairs_come_back_in_source_order(predictor):
    assert predictor.predict("あ「」い").kana == "ア「」イ"
    assert predictor.predict("『』と“”").kana.replace(" ", "") == "『』ト“”"


def kotori(*args, stdin=b""):
    return subprocess.run([sys.executable, "-m", "kotori", *map(str, args)], input=stdin,
                          capture_output=True, timeout=600)


@pytest.fixture
def model(kbm_factory):
    return str(kbm_factory())


def test_a_japanese_document_writes_every_line_in_japanese_braille(tmp_path, model, translator):
    path = tmp_path / "in.txt"
    path.write_text("吾輩は猫である。\n3.14\nTV\n21:46\n猫\n山田\n", encoding="utf-8")
    done = kotori("braille", "--model", model, path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.decode().splitlines()
    assert lines[1:4] == ["⠼⠉⠂⠁⠙", "⠰⠠⠠⠞⠧", "⠼⠃⠁⠐⠂⠼⠙⠋"]
    english = kotori("braille", "--model", model, "--language", "en", path)
    assert english.stdout.decode().splitlines()[1:4] == [
        translator.translate_english(line).braille for line in ("3.14", "TV", "21:46")]
    assert english.stdout.decode().splitlines()[4:] == lines[4:]  # Japanese lines stay Japanese


def test_english_grade_two_for_phrases(tmp_path, model):
    path = tmp_path / "in.txt"
    path.write_text("吾輩は猫である。\nand you\n", encoding="utf-8")
    assert kotori("braille", "--model", model, path).stdout.decode().splitlines()[1] == "⠦⠁⠝⠙⠀⠽⠕⠥⠴"
    two = kotori("braille", "--model", model, "--english-grade", "2", path)
    assert two.stdout.decode().splitlines()[1] == "⠦⠯⠀⠽⠴"


@pytest.mark.parametrize("jobs", [1, 2])
def test_each_unwritable_character_is_reported_once(tmp_path, model, jobs):
    path = tmp_path / "in.txt"
    path.write_text("吾輩は猫である。\n猫😀\n😀^猫\n", encoding="utf-8")
    done = kotori("braille", "--model", model, "--jobs", jobs, path)
    assert done.returncode == 1
    messages = done.stderr.decode().splitlines()
    assert messages == [
        f"kotori: {path}:2: no braille for '😀' (U+1F600); written as {PLACEHOLDER}",
        f"kotori: {path}:3: no braille for '^' (U+005E); written as {PLACEHOLDER}",
    ]
    assert done.stdout.decode().splitlines()[1].endswith(PLACEHOLDER)


def test_english_braille_reports_what_it_left_blank(tmp_path, model):
    # English braille writes a character it has no sign for as a blank cell; the command says so.
    path = tmp_path / "in.txt"
    path.write_text("the café ☺ is open\nthe cat\n", encoding="utf-8")
    done = kotori("braille", "--model", model, path)
    assert done.returncode == 1
    assert done.stderr.decode().splitlines() == [
        f"kotori: {path}:1: no braille for 'é' (U+00E9); written as a blank cell",
        f"kotori: {path}:1: no braille for '☺' (U+263A); written as a blank cell",
    ]


@pytest.mark.parametrize(
    "text",
    ["the cat and the dog", "knowledge of it", "3.14 and 21:46", "a, b; c!"],
)
def test_contractions_and_signs_are_not_reported_as_blank(translator, text):
    result = translator.translate_english(text)
    assert blank_characters(text, result.braille, result.text_to_braille) == ""
