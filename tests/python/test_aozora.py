"""Aozora Bunko texts: ruby, notes, gaiji, iteration marks, header and footer, and a whole
Shift_JIS file through to a paged PEF document."""
import pytest

kotori_py = pytest.importorskip("kotori_py")

from kotori.aozora import (  # noqa: E402
    Span, clean_line, gaiji_character, line_spans, looks_like_aozora, plain_title, remap, rewrite,
    ruby_ranges)
from test_book_output import read_pef  # noqa: E402
from test_cli import kotori, write_lines  # noqa: E402

# The opening of 芥川龍之介「桃太郎」 (public domain), laid out as Aozora Bunko serves its files:
# header (title, author, the block explaining the notation), body, colophon.
HEADER = """\
桃太郎
芥川龍之介

-------------------------------------------------------
【テキスト中に現れる記号について】

《》：ルビ
（例）桃《もも》

｜：ルビの付く文字列の始まりを特定する記号
（例）伊弉諾｜尊《みこと》

［＃］：入力者注　主に外字の説明や、傍点の位置の指定
-------------------------------------------------------

［＃５字下げ］一［＃「一」は中見出し］
"""
BODY = """\

　むかし、むかし、大むかし、ある深い山の奥に大きい桃《もも》の木が一本あった。
　この桃の根は大地《だいち》の底の黄泉《よみ》の国にさえ及んでいた。伊弉諾《いざなぎ》の｜尊《みこと》は黄最津平阪《よもつひらさか》に雷《いかずち》を却《しりぞ》けた。
　いよ／＼しみ／″＼と※［＃「口＋世」、U+546D］を見た［＃「見た」に傍点］。
［＃改ページ］
　桃の実《み》を礫《つぶて》に打ったという。
"""
FOOTER = """\


底本：「芥川龍之介全集　第三巻」筑摩書房
入力：某
校正：某
このファイルは、インターネットの図書館、青空文庫で作られました。
"""
MOMOTARO = HEADER + BODY + FOOTER

# What the predictor is to read for it, written out by hand.
HEADER_READ = ["桃太郎", "芥川龍之介", "", "", "一"]
BODY_READ = [
    "",
    "　むかし、むかし、大むかし、ある深い山の奥に大きいももの木が一本あった。",
    "　この桃の根はだいちの底のよみの国にさえ及んでいた。いざなぎのみことはよもつひらさかに"
    "いかずちをしりぞけた。",
    "　いよいよしみじみと呭を見た。",
    "　桃のみをつぶてに打ったという。",
]
FOOTER_READ = ["", ""]


@pytest.fixture
def model(kbm_factory):
    return str(kbm_factory())


@pytest.mark.parametrize(
    "line, expected",
    [
        ("吾輩《わがはい》は猫", "わがはいは猫"),
        ("｜東京駅《とうきょうえき》へ", "とうきょうえきへ"),
        ("ＡＢＣ《エービーシー》を", "えーびーしーを"),  # a katakana reading as hiragana
        ("前の家ヶ岳《いえがたけ》", "前のいえがたけ"),  # the base: the kanji run before the ruby
        ("お婆《ばあ》さん", "おばあさん"),
        ("の字［＃「の字」に傍点］です", "の字です"),
        ("［＃ここから２字下げ］", ""),
        ("※［＃「口＋世」、U+546D］の", "呭の"),
        ("※［＃「てへん＋劣」、第3水準1-84-77］を", "挘を"),
        ("※［＃「さんずい＋（止／円）」］を", "※を"),  # a gaiji note naming no character
        ("彼は※［＃「てへん＋劣」、第3水準1-84-77］《むし》った", "彼はむしった"),
        ("いよ／＼しみ／″＼と", "いよ〳〵しみ〴〵と"),
        ("《あ》だけ", "だけ"),  # a ruby with no base
        ("ただの文", "ただの文"),
    ],
)
def test_a_line_is_rewritten_for_the_predictor(line, expected):
    assert clean_line(line)[0] == expected


def test_rewritten_characters_point_at_their_origin():
    line = "吾輩《わがはい》は※［＃「口＋世」、U+546D］し／＼"
    text, origin = clean_line(line)
    assert text == "わがはいは呭し〳〵"
    assert [line[i] for i in origin] == ["吾", "吾", "輩", "輩", "は", "※", "し", "／", "＼"]


@pytest.mark.parametrize(
    "line, rubies",
    [
        ("吾輩《わがはい》は猫", ["わがはい"]),
        ("の字［＃「の字」に傍点］で｜東京《とうきょう》と大阪《おおさか》", ["とうきょう", "おおさか"]),
        ("彼は※［＃「てへん＋劣」、第3水準1-84-77］《むし》った", ["むし"]),
        ("いよ／＼猫《ねこ》", ["ねこ"]),  # after a span that grows the text
        ("《あ》だけ", []),  # no base: dropped, no reading
        ("猫《》", []),  # no reading
    ],
)
def test_ruby_readings_are_found_in_the_rewritten_line(line, rubies):
    spans = line_spans(line)
    text, _ = rewrite(line, spans)
    assert [text[start:end] for start, end in ruby_ranges(spans)] == rubies


def test_spans_spread_their_text_over_the_given_origins():
    assert rewrite("abcdef", [Span(4, 6, "XYZ", (4,)), Span(0, 2, "")]) == \
        ("cdXYZ", [2, 3, 4, 4, 4])
    with pytest.raises(ValueError):
        rewrite("abc", [Span(0, 2, "x"), Span(1, 3, "y")])


def test_a_prediction_maps_back_onto_the_original_line(model):
    predictor = kotori_py.Predictor(model)
    line = "吾輩《わがはい》は猫である"
    text, origin = clean_line(line)
    result = predictor.predict(text)
    mapped = remap(result, origin, line)
    assert mapped.source == line and mapped.kana == result.kana
    assert len(mapped.source_to_kana) == len(line)
    cat = line.index("猫")
    assert mapped.source_to_kana[cat] == result.source_to_kana[text.index("猫")]
    # The reading of the ruby belongs to its base; the ruby marks themselves read nothing.
    assert {mapped.kana_to_source[k] for k in range(4)} <= {0, 1}
    assert all(not mapped.source_to_kana[i] for i in range(2, 8))
    assert sorted(k for kana in mapped.source_to_kana for k in kana) == list(range(len(result.kana)))


@pytest.mark.parametrize(
    "note, char",
    [("［＃「口＋世」、U+546D、ページ数-行数］", "呭"), ("［＃「てへん＋劣」、第3水準1-84-77］", "挘"),
     ("［＃「魚＋帀」、第4水準2-93-37］", "\u9b73"), ("［＃「木＋（卯／木）」］", None)],
)
def test_gaiji_notes_name_their_character(note, char):
    assert gaiji_character(note) == char


def test_a_title_loses_its_mark_up():
    assert plain_title("｜吾輩《わがはい》は猫である［＃「猫」に傍点］　") == "吾輩は猫である"


def test_aozora_texts_are_recognised():
    assert looks_like_aozora(MOMOTARO.splitlines())
    assert not looks_like_aozora(["吾輩は猫である。", "《注》"])


def sjis_file(path, text):
    path.write_bytes(text.replace("\n", "\r\n").encode("cp932"))
    return path


@pytest.mark.parametrize("option", [[], ["--aozora"]], ids=["detected", "forced"])
def test_an_aozora_file_reads_its_ruby_and_drops_notes_header_and_footer(tmp_path, model, option):
    source = sjis_file(tmp_path / "momotaro.txt", MOMOTARO)
    plain = write_lines(tmp_path / "plain.txt", HEADER_READ + BODY_READ + FOOTER_READ)
    done = kotori("read", "--model", model, *option, source)
    assert done.returncode == 0, done.stderr
    expected = kotori("read", "--model", model, plain)
    assert done.stdout.decode().split("\r\n") == expected.stdout.decode().split("\n")


def test_no_aozora_reads_the_file_as_it_is(tmp_path, model):
    source = sjis_file(tmp_path / "momotaro.txt", MOMOTARO)
    done = kotori("read", "--model", model, "--no-aozora", source)
    assert done.stdout.count(b"\r\n") == MOMOTARO.count("\n")


def test_a_shift_jis_aozora_file_becomes_a_paged_pef(tmp_path, model):
    source = sjis_file(tmp_path / "momotaro.txt", HEADER + BODY * 6 + FOOTER)
    plain = write_lines(tmp_path / "plain.txt", HEADER_READ + BODY_READ * 6 + FOOTER_READ)
    page = ["--lines-per-page", 22, "--width", 32]
    done = kotori("braille", "--model", model, "--format", "pef", *page, source)
    assert done.returncode == 0, done.stderr
    fields, volume, pages = read_pef(done.stdout)
    assert fields["language"] == "ja" and fields["title"] == "桃太郎"
    assert (volume["cols"], volume["rows"]) == ("32", "22")
    unicode = kotori("braille", "--model", model, *page, source)
    assert pages == [p.split("\n")[:-1] for p in unicode.stdout.decode().split("\f")]
    assert len(pages) > 1
    # The same text as the plain file's, but each ［＃改ページ］ starts a new page.
    expected = kotori("braille", "--model", model, *page, plain)
    expected_pages = [p.split("\n")[:-1] for p in expected.stdout.decode().split("\f")]

    def text_rows(paged):
        return [row for page in paged for row in page[1:] if row]

    assert text_rows(pages) == text_rows(expected_pages)
    after_break = kotori("braille", "--model", model, "--width", 32,
                         stdin=BODY_READ[-1].encode()).stdout.decode().split("\n")[0]
    starts = [index for page in pages for index, row in enumerate(page) if row == after_break]
    assert starts == [1] * 6
    brf = kotori("braille", "--model", model, "--format", "brf", *page, source)
    assert brf.returncode == 0
    assert brf.stdout.count(b"\f") == len(pages) - 1
    assert b"\n" not in brf.stdout.replace(b"\r\n", b"")


from hypothesis import given, strategies as st  # noqa: E402


@given(st.text(st.sampled_from("猫輩あいアイａA※《》｜［＃］「」／＼″U+546D1-84-77、 ")))
def test_any_line_rewrites_with_every_character_traced_back(line):
    text, origin = clean_line(line)
    assert len(origin) == len(text)
    assert all(0 <= index < len(line) for index in origin)
    assert origin == sorted(origin)
