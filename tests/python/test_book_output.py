"""Whole books through the kotori command: input encodings and line ends, pages and page numbers,
BRF and PEF read back, wrapping that keeps signs whole."""
import codecs
import io
import xml.etree.ElementTree as ET

import pytest

kotori_py = pytest.importorskip("kotori_py")

from kotori.book import Layout, Pager, number_cells  # noqa: E402
from kotori.brf import cells_to_brf  # noqa: E402
from kotori.source import DecodeError, detect_encoding, lines_of  # noqa: E402
from kotori.wrap import sign_boundaries, wrap_cells  # noqa: E402
from test_cli import BLANK, kotori, write_lines  # noqa: E402

PEF = "{http://www.daisy.org/ns/2008/pef}"
DC = "{http://purl.org/dc/elements/1.1/}"
TEXT = ["吾輩は猫である。名前はまだ無い。", "", "どこで生れたかとんと見当がつかぬ。", "ニャーニャー泣いていた。"]


@pytest.fixture
def model(kbm_factory):
    return str(kbm_factory())


# --- encodings and line ends -------------------------------------------------------------------

@pytest.mark.parametrize(
    "data, encoding",
    [
        ("吾輩は猫である\n".encode("utf-8"), "utf-8"),
        (codecs.BOM_UTF8 + "猫\n".encode("utf-8"), "utf-8"),
        (codecs.BOM_UTF16_LE + "猫\n".encode("utf-16-le"), "utf-16-le"),
        (codecs.BOM_UTF16_BE + "猫\n".encode("utf-16-be"), "utf-16-be"),
        ("吾輩は猫である。名前はまだ無い。\n".encode("cp932"), "cp932"),
        ("①髙﨑\n".encode("cp932"), "cp932"),  # characters Shift_JIS lacks, CP932 has
        ("吾輩は猫である。名前はまだ無い。\n".encode("euc-jp"), "euc-jp"),
        ("ねこのなまえ\n".encode("euc-jp"), "euc-jp"),  # also decodes as CP932 half-width kana
        (b"plain ASCII\n", "utf-8"),
    ],
    ids=["utf8", "utf8-bom", "utf16le-bom", "utf16be-bom", "cp932", "cp932-extensions",
         "eucjp", "eucjp-kana-only", "ascii"],
)
def test_the_encoding_is_found_from_the_whole_file(data, encoding):
    found, _ = detect_encoding(io.BytesIO(data))
    assert codecs.lookup(found).name == codecs.lookup(encoding).name
    lines = list(lines_of(io.BytesIO(data), "x"))
    assert lines[0].text == data.decode(encoding).lstrip("\ufeff").rstrip("\n")


@pytest.mark.parametrize(
    "data",
    [b"bad \xfd\xfe\xff\n", "猫".encode("utf-8") + b"\xff\n", b"\x82"],
    ids=["no-encoding", "utf8-with-a-stray-byte", "cut-in-a-character"],
)
def test_bytes_no_encoding_decodes_are_an_error(data):
    with pytest.raises(DecodeError, match="UTF-8"):
        detect_encoding(io.BytesIO(data))


def test_a_forced_encoding_is_used_and_a_wrong_one_fails():
    data = "猫".encode("euc-jp")
    assert next(lines_of(io.BytesIO(data), "x", "euc-jp")).text == "猫"
    with pytest.raises(DecodeError):
        detect_encoding(io.BytesIO("猫".encode("cp932")), "utf-8")


@pytest.mark.parametrize("chunk", [1, 2, 1 << 20])
def test_cr_lf_and_crlf_all_end_lines(monkeypatch, chunk):
    import kotori.source
    monkeypatch.setattr(kotori.source, "CHUNK", chunk)
    data = "あ\r\nい\rう\nえ\r\r\nお\r".encode("utf-8")
    lines = [(line.text, line.ending) for line in lines_of(io.BytesIO(data), "x")]
    assert lines == [("あ", "\r\n"), ("い", "\r"), ("う", "\n"), ("え", "\r"), ("", "\r\n"),
                     ("お", "\r")]


def test_a_shift_jis_file_is_read_and_its_encoding_named(tmp_path, model):
    sjis = tmp_path / "sjis.txt"
    sjis.write_bytes("吾輩は猫である。\r\n名前はまだ無い。\r\n".encode("cp932"))
    utf8 = write_lines(tmp_path / "utf8.txt", ["吾輩は猫である。", "名前はまだ無い。"])
    done = kotori("braille", "--model", model, sjis)
    assert done.returncode == 0, done.stderr
    assert done.stdout.replace(b"\r\n", b"\n") == kotori("braille", "--model", model, utf8).stdout
    assert done.stderr.decode() == f"kotori: {sjis}: read as CP932 (Shift_JIS)\n"
    from_stdin = kotori("braille", "--model", model, stdin=sjis.read_bytes())
    assert from_stdin.stdout == done.stdout and b"<stdin>: read as CP932" in from_stdin.stderr


def test_encoding_option_forces_and_checks_its_name(tmp_path, model):
    path = tmp_path / "in.txt"
    path.write_bytes("ねこのなまえ\n".encode("euc-jp"))
    forced = kotori("read", "--model", model, "--encoding", "cp932", path)
    assert forced.returncode == 0 and "\uff61" <= forced.stdout.decode()[0] <= "\uff9f"
    assert kotori("read", "--model", model, "--encoding", "klingon", path).returncode == 2


# --- pages -------------------------------------------------------------------------------------

def lay_out(lines, width, size, numbers, language):
    pages = []
    pager = Pager(Layout(width, size, numbers, language), pages.append, ascii=True)
    for line in lines:
        pager.add(line)
    pager.finish()
    return pages


LINES = ["", "AAAA", "", "BBBBBBBBBB", "CC", "", "", "DD", "EEEE", ""]


@pytest.mark.parametrize(
    "language, size, numbers, expected",
    [
        # Japanese: the number at the right end of the first line; text below it.
        ("ja", 3, True, [["        #A", "AAAA"], ["        #B", "BBBBBBBBBB", "CC"],
                         ["        #C", "DD", "EEEE"]]),
        # English: the number at the right of the last line, beside text that leaves 3 blanks.
        ("en", 4, True, [["AAAA", "", "BBBBBBBBBB", "CC      #A"],
                         ["DD", "EEEE", "", "        #B"]]),
        ("en", 4, False, [["AAAA", "", "BBBBBBBBBB", "CC"], ["DD", "EEEE"]]),
    ],
    ids=["japanese", "english", "no-numbers"],
)
def test_pages_place_numbers_and_drop_blank_lines_at_page_tops(language, size, numbers, expected):
    assert lay_out(LINES, 10, size, numbers, language) == expected


def test_english_text_too_long_to_share_the_number_line_moves_on():
    pages = lay_out(["AA", "BBBBBBB", "CC"], 10, 2, True, "en")
    assert pages == [["AA", "        #A"], ["BBBBBBB", "CC      #B"]]


def test_page_numbers_are_braille_numbers():
    assert number_cells(109) == "\u283c\u2801\u281a\u280a"


def braille_lines(done, newline="\n"):
    return done.stdout.decode("utf-8").split(newline)


def test_unicode_pages_are_separated_by_form_feeds(tmp_path, model):
    path = write_lines(tmp_path / "in.txt", TEXT * 6)
    flat = braille_lines(kotori("braille", "--model", model, "--width", 32, path))[:-1]
    done = kotori("braille", "--model", model, "--width", 32, "--lines-per-page", 5, path)
    assert done.returncode == 0, done.stderr
    pages = done.stdout.decode("utf-8").split("\f")
    assert len(pages) > 2
    rows = [page.split("\n")[:-1] for page in pages]
    assert all(len(page) <= 5 for page in rows)
    for number, page in enumerate(rows, start=1):
        assert page[0] == number_cells(number).rjust(32, BLANK)
    text_rows = [row for page in rows for row in page[1:]]
    assert [row for row in text_rows if row] == [row for row in flat if row]


def test_brf_pages_have_crlf_lines_and_form_feeds(tmp_path, model):
    path = write_lines(tmp_path / "in.txt", TEXT * 6)
    unicode = kotori("braille", "--model", model, "--width", 32, "--lines-per-page", 22, path)
    done = kotori("braille", "--model", model, "--width", 32, "--lines-per-page", 22,
                  "--format", "brf", path)
    assert done.returncode == 0, done.stderr
    data = done.stdout.decode("ascii")
    assert "\n" not in data.replace("\r\n", "")
    assert "\r" not in data.replace("\r\n", "")
    pages = data.split("\f")
    expected = unicode.stdout.decode("utf-8").split("\f")
    assert len(pages) == len(expected) > 1
    for brf_page, cell_page in zip(pages, expected):
        assert brf_page.split("\r\n") == [cells_to_brf(row) for row in cell_page.split("\n")]


def read_pef(data):
    root = ET.fromstring(data)
    assert root.tag == f"{PEF}pef" and root.get("version") == "2008-1"
    meta = root.find(f"{PEF}head/{PEF}meta")
    fields = {child.tag.removeprefix(DC): child.text for child in meta}
    volume = root.find(f"{PEF}body/{PEF}volume")
    pages = [[row.text or "" for row in page.findall(f"{PEF}row")]
             for page in volume.iter(f"{PEF}page")]
    return fields, volume.attrib, pages


@pytest.mark.parametrize("lines, language, size", [(TEXT * 6, "ja", (32, 22)),
                                                   (["the cat sat on the mat"] * 40, "en", (40, 25))])
def test_pef_rows_are_the_unicode_pages(tmp_path, model, lines, language, size):
    path = write_lines(tmp_path / "Book & Title.txt", lines)
    done = kotori("braille", "--model", model, "--format", "pef", path)
    assert done.returncode == 0, done.stderr
    fields, volume, pages = read_pef(done.stdout)
    assert fields["format"] == "application/x-pef+xml" and fields["identifier"]
    assert fields["title"] == "Book & Title" and fields["language"] == language
    assert (int(volume["cols"]), int(volume["rows"])) == size
    assert volume["duplex"] == "false" and volume["rowgap"] == "0"
    width, height = size
    unicode = kotori("braille", "--model", model, "--width", width, "--lines-per-page", height,
                     path)
    expected = [page.split("\n")[:-1] for page in unicode.stdout.decode("utf-8").split("\f")]
    assert pages == expected
    assert all(len(page) <= height and all(len(row) <= width for row in page) for page in pages)


def test_pef_of_nothing_is_still_a_valid_document(model):
    done = kotori("braille", "--model", model, "--format", "pef", "--title", "<empty>")
    fields, _, pages = read_pef(done.stdout)
    assert fields["title"] == "<empty>" and pages == [[]]


def test_one_line_pages_need_no_page_numbers(model):
    assert kotori("braille", "--lines-per-page", 1, stdin=b"cat\n").returncode == 2
    done = kotori("braille", "--model", model, "--lines-per-page", 1, "--no-page-numbers",
                  stdin=b"cat\n\ndog\n")
    assert done.returncode == 0 and done.stdout.count(b"\f") == 1


# --- wrapping ----------------------------------------------------------------------------------

def test_a_sign_of_several_cells_is_never_cut(model):
    translator = kotori_py.BrailleTranslator()
    result = translator.translate_japanese("ガギグゲゴザジズゼゾダヂヅデド")
    cells = result.braille
    boundaries = sign_boundaries(result.braille_to_text)
    for width in range(3, len(cells)):
        parts = wrap_cells(cells, width, boundaries)
        assert all(len(part) <= width for part in parts)
        assert all(part.endswith("\u2824") for part in parts[:-1])
        joined = "".join(part[:-1] for part in parts[:-1]) + parts[-1]
        assert joined == cells
        # Each part starts with a voicing mark: no syllable lost its mark to the line before.
        assert all(part[0] == "\u2810" for part in parts)


def test_a_blank_inside_one_sign_is_no_break(model):
    # One text character whose cells hold a blank (as some symbols' cells do) stays together.
    cells = "\u2801\u2800\u2803\u2800\u2809"
    boundaries = sign_boundaries([0, 1, 1, 1, 2])
    assert wrap_cells(cells, 4, boundaries) == ["\u2801\u2824", "\u2800\u2803\u2800\u2809"]


# --- properties ------------------------------------------------------------------------------

from hypothesis import given, strategies as st  # noqa: E402

from kotori.source import split_lines  # noqa: E402

MARK = "\u28ff"  # a mark no generated cell uses, to tell the cuts apart


@given(st.text(st.sampled_from("ab\r\n")), st.lists(st.integers(1, 5), max_size=8))
def test_split_lines_keeps_every_character_whatever_the_chunks(text, sizes):
    chunks, start = [], 0
    for size in sizes:
        chunks.append(text[start : start + size])
        start += size
    chunks.append(text[start:])
    lines = list(split_lines(chunks))
    assert "".join(line + ending for line, ending in lines) == text
    assert all("\r" not in line and "\n" not in line for line, _ in lines)
    assert all(ending for _, ending in lines[:-1])


@given(st.lists(st.tuples(st.integers(0x2800, 0x283F), st.integers(1, 3)), max_size=40),
       st.integers(1, 12))
def test_wrapping_keeps_every_cell_and_every_sign_whole(signs, width):
    # Each sign is one character's run of cells; a lone blank cell is a blank sign.
    cells, owners = "", []
    for index, (code, length) in enumerate(signs):
        cells += chr(code) * (1 if code == 0x2800 else length)
        owners += [index] * (1 if code == 0x2800 else length)
    boundaries = sign_boundaries(owners)
    parts = wrap_cells(cells, width, boundaries, MARK)
    assert all(len(part) <= width for part in parts)
    text = [part[:-1] if part.endswith(MARK) else part for part in parts]
    assert "".join(text).replace(BLANK, "") == cells.replace(BLANK, "")
    widest = max((sum(1 for o in owners if o == i) for i in set(owners)), default=0)
    if widest < width:
        # Unless a sign is wider than the line, every line starts at a sign's first cell.
        position = 0
        for piece in text:
            while cells[position : position + len(piece)] != piece:
                position += 1
            assert position in boundaries
            position += len(piece)


def test_a_new_page_is_started_only_after_text():
    pages = []
    pager = Pager(Layout(10, 4, False, "en"), pages.append, ascii=True)
    pager.new_page()
    pager.add("AA")
    pager.new_page()
    pager.new_page()
    pager.add("BB")
    pager.finish()
    assert pages == [["AA"], ["BB"]]
