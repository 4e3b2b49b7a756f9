"""`kotori review`: the page's records, and the page itself in headless Chromium driven through
the system's chromedriver (skipped when Chromium is not installed)."""
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import pytest

kotori_py = pytest.importorskip("kotori_py")

from kotori.review import ReviewPage  # noqa: E402
from kotori.source import Line  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
USER_DICT = Path(__file__).with_name("data") / "user_dict.tsv"
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"

# With the small test model, 吾ワガ 輩ハイ はワ 猫ネコ 山ヤマ 田ダ read at confidence 0.95 and
# で あ る at 0.27 (doubtful); the dictionary makes 山田は ヤマダサンワ and 吾輩 ワガ ハイ.
BOOK = ["吾輩は猫である", "", "山田は猫", "the cat", "猫は猫"]


def kotori(*args):
    return subprocess.run([sys.executable, "-m", "kotori", *map(str, args)],
                          capture_output=True, timeout=600)


@pytest.fixture(scope="module")
def book(tmp_path_factory):
    """The review page of BOOK read with the small model and the user dictionary."""
    from conftest import KbmFactory

    folder = tmp_path_factory.mktemp("review")
    model = KbmFactory(folder)()
    text = folder / "book.txt"
    text.write_text("\n".join(BOOK) + "\n", encoding="utf-8")
    page = folder / "book.html"
    done = kotori("review", "--model", model, "--user-dict", USER_DICT, text, "-o", page)
    assert done.returncode == 0, done.stderr
    predictor = kotori_py.Predictor(str(model))
    return SimpleNamespace(page=page, predictor=predictor, translator=kotori_py.BrailleTranslator())


def page_data(path):
    html = path.read_text(encoding="utf-8")
    start = html.index('<script id="review-data" type="application/json">') + 49
    return json.loads(html[start : html.index("</script>", start)])


def test_the_page_holds_each_line_with_its_maps_and_origins(book):
    (file,) = page_data(book.page)["files"]
    lines = file["lines"]
    assert [line["n"] for line in lines] == [1, 2, 3, 4, 5]
    assert [line["lang"] for line in lines] == ["ja", "none", "ja", "en", "ja"]
    first, _, named, english, _ = lines
    assert first["k"] == "ワガ ハイワ ネコデアル"
    assert first["o"] == "uuuuu" + "p" * 7  # ワガ ハイ from the dictionary, the rest predicted
    assert first["c"][first["k"].index("デ")] == 26
    assert first["b"] == book.translator.translate_japanese(first["k"]).braille
    assert named["k"] == "ヤマダサンワ ネコ" and named["ks"][:6] == [0] * 6
    assert english["b"] == book.translator.translate("the cat").braille
    assert english["bt"] == book.translator.translate("the cat").braille_to_text


def test_worker_processes_give_the_same_page(book):
    text = book.page.with_suffix(".txt")
    page = book.page.with_name("two.html")
    done = kotori("review", "--jobs", 2, "--model", book.page.with_name("model.kbm"),
                  "--user-dict", USER_DICT, text, "-o", page)
    assert done.returncode == 0, done.stderr
    assert page.read_bytes() == book.page.read_bytes()


def test_a_skipped_line_and_markup_in_the_text_stay_inert():
    page = ReviewPage("<b>title</b>", 0.5)
    page.add(Line("a.txt", 1, None, "\n", "not valid UTF-8"), "", "not valid UTF-8")
    record = {"s": "</script><!--", "lang": "en", "k": "", "c": [], "o": "", "ks": [],
              "b": "", "bt": []}
    page.add(Line("a.txt", 2, record["s"], "\n"), json.dumps(record), None)
    html = page.render()
    assert "<b>title</b>" not in html and "&lt;b&gt;title&lt;/b&gt;" in html
    assert html.count("</script>") == 2  # the data's own text cannot end its element
    assert "<!--" not in html
    start = html.index('<script id="review-data" type="application/json">') + 49
    data = json.loads(html[start : html.index("</script>", start)])
    assert data["files"][0]["lines"][0]["lang"] == "skipped"
    assert data["files"][0]["lines"][1]["s"] == "</script><!--"


def test_ruby_readings_are_the_texts_own(tmp_path, book):
    """An Aozora Bunko ruby is the author's reading: never doubtful, in the page and in read's
    doubt marks alike. The small model reads で あ る doubtfully when it predicts them."""
    text = tmp_path / "ruby.txt"
    text.write_text("吾輩《である》は猫である\n", encoding="utf-8")
    model = book.page.with_name("model.kbm")
    page = tmp_path / "ruby.html"
    done = kotori("review", "--model", model, text, "-o", page)
    assert done.returncode == 0, done.stderr
    (line,) = page_data(page)["files"][0]["lines"]
    assert line["k"] == "デアルワ ネコデアル"
    assert line["o"] == "rrr" + "p" * 7
    assert line["c"][:3] == [100] * 3 and line["c"][-3] < 50
    read = kotori("read", "--model", model, "--confidence", text)
    assert read.stdout.decode().startswith("デアルワ ネコ[デアル]")


def test_a_bad_dictionary_stops_the_review_before_any_page(tmp_path):
    bad = tmp_path / "bad.tsv"
    bad.write_text("猫\tねこ\n", encoding="utf-8")
    page = tmp_path / "out.html"
    done = kotori("review", "--user-dict", bad, "-o", page, REPO / "examples" / "sample.txt")
    assert done.returncode == 2 and f"{bad}:1: " in done.stderr.decode()
    assert not page.exists()


# The page in a browser.

@pytest.fixture(scope="module")
def browser():
    if not (os.access(CHROMIUM, os.X_OK) and os.access(CHROMEDRIVER, os.X_OK)):
        pytest.skip("Chromium and chromedriver are not installed (Debian: chromium, chromium-driver)")
    webdriver = pytest.importorskip("selenium.webdriver")
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common import selenium_manager

    def refuse(*args, **kwargs):
        raise AssertionError("selenium-manager must not run: the system's chromedriver is given")

    original = selenium_manager.SeleniumManager.binary_paths
    selenium_manager.SeleniumManager.binary_paths = refuse
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,900", "--disable-extensions", "--no-first-run"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    try:
        yield driver
    finally:
        driver.quit()
        selenium_manager.SeleniumManager.binary_paths = original


def open_page(driver, path):
    from selenium.webdriver.support.ui import WebDriverWait

    driver.get(path.resolve().as_uri())
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("return document.querySelectorAll('tbody.line').length > 0"))
    return driver


def line_body(driver, number):
    return driver.find_element("css selector", f"tbody.line[data-l='{number - 1}']")


def marked(body):
    """What is highlighted in a line: source characters, kana and cell indices."""
    return {kind: [int(e.get_attribute("data-i"))
                   for e in body.find_elements("css selector", f".{kind}.hl")]
            for kind in ("s", "k", "b")}


def cells_of(translator, kana, indices):
    result = translator.translate_japanese(kana)
    return [c for c, k in enumerate(result.braille_to_text) if k in indices]


def hover(driver, element):
    from selenium.webdriver import ActionChains

    ActionChains(driver).move_to_element(element).perform()


def test_the_page_loads_alone_and_without_errors(browser, book):
    driver = open_page(browser, book.page)
    errors = [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    assert errors == []
    assert driver.execute_script("return performance.getEntriesByType('resource').length") == 0
    assert driver.find_element("css selector", "h1").text == str(book.page.with_suffix(".txt"))
    assert [h.text for h in driver.find_elements("css selector", "main h2")] == [
        str(book.page.with_suffix(".txt"))]
    first = line_body(driver, 1)
    rows = first.find_elements("css selector", "tr")
    assert [r.find_element("css selector", "th[scope=row]").text for r in rows] == [
        "Text", "Reading", "Braille"]
    assert first.find_element("css selector", "th[scope=rowgroup]").text.startswith("line 1")


def test_hovering_or_focusing_marks_the_linked_source_kana_and_cells(browser, book):
    driver = open_page(browser, book.page)
    kana = "ワガ ハイワ ネコデアル"
    first = line_body(driver, 1)
    # 猫 (source 3) is ネコ (kana 7, 8) and their cells.
    hover(driver, first.find_element("css selector", ".s[data-i='3']"))
    assert marked(first) == {"s": [3], "k": [7, 8], "b": cells_of(book.translator, kana, {7, 8})}
    # The reverse: a cell of デ marks デ and で.
    de = kana.index("デ")
    cell = cells_of(book.translator, kana, {de})[0]
    hover(driver, first.find_element("css selector", f".b[data-i='{cell}']"))
    assert marked(first)["s"] == [4] and marked(first)["k"] == [de]
    # A dictionary reading belongs to its whole span: 田 marks 山田は and ヤマダサンワ.
    third = line_body(driver, 3)
    driver.execute_script("arguments[0].focus()", third.find_element("css selector", ".s[data-i='1']"))
    got = marked(third)
    assert got["s"] == [0, 1, 2] and got["k"] == [0, 1, 2, 3, 4, 5]
    # An English line links characters and cells directly.
    english = line_body(driver, 4)
    hover(driver, english.find_element("css selector", ".s[data-i='0']"))
    expected = [c for c, t in enumerate(book.translator.translate("the cat").braille_to_text) if t == 0]
    assert marked(english) == {"s": [0], "k": [], "b": expected}


def test_the_arrow_keys_move_along_a_row(browser, book):
    from selenium.webdriver.common.keys import Keys

    driver = open_page(browser, book.page)
    first = line_body(driver, 1)
    driver.execute_script("arguments[0].focus()", first.find_element("css selector", ".s[data-i='0']"))
    driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
    assert driver.switch_to.active_element.get_attribute("id") == "f0-l0-s3"
    assert marked(first)["k"] == [7, 8]
    # The row keeps one tab stop: the character last focused.
    assert [e.get_attribute("tabindex") for e in first.find_elements("css selector", ".s")][:4] == [
        "-1", "-1", "-1", "0"]


def test_a_reading_word_links_to_its_source_span(browser, book):
    driver = open_page(browser, book.page)
    first = line_body(driver, 1)
    word = first.find_elements("css selector", "a.w")[2]  # ネコデアル
    assert word.get_attribute("aria-label").startswith("ネコデアル, from 猫である, doubtful: デ 0.26")
    word.click()
    assert driver.switch_to.active_element.get_attribute("id") == "f0-l0-s3"
    assert marked(first)["s"] == [3, 4, 5, 6]
    own = line_body(driver, 3).find_elements("css selector", "a.w")[0]
    assert own.get_attribute("aria-label") == "ヤマダサンワ, from 山田は, your reading"


def doubtful_kana(driver, number):
    """The kana of a line drawn as doubtful (the wavy underline, not only a colour)."""
    return "".join(
        e.text for e in line_body(driver, number).find_elements("css selector", ".k")
        if "wavy" in e.value_of_css_property("text-decoration"))


def set_slider(driver, value):
    driver.execute_script(
        "const s = document.getElementById('threshold'); s.value = arguments[0];"
        "s.dispatchEvent(new Event('input'))", value)


def shown_lines(driver):
    return [b.get_attribute("data-l") for b in driver.find_elements("css selector", "tbody.line")]


def test_the_threshold_slider_and_the_filter(browser, book):
    driver = open_page(browser, book.page)
    assert doubtful_kana(driver, 1) == "デアル" and doubtful_kana(driver, 3) == ""
    assert line_body(driver, 1).find_element("css selector", ".flag").text == "doubtful"
    set_slider(driver, "0.2")
    assert doubtful_kana(driver, 1) == "" and line_body(driver, 1).find_element(
        "css selector", ".flag").text == ""
    set_slider(driver, "1")
    # Everything predicted is doubtful now; the transcriber's own readings never are.
    assert doubtful_kana(driver, 1) == "ワネコデアル" and doubtful_kana(driver, 3) == "ネコ"
    assert "5 lines, 3 with doubtful readings" in driver.find_element("id", "summary").text
    set_slider(driver, "0.5")
    driver.find_element("id", "only-doubtful").click()
    assert shown_lines(driver) == ["0"]
    set_slider(driver, "1")
    assert shown_lines(driver) == ["0", "2", "4"]
    driver.find_element("id", "only-doubtful").click()
    assert shown_lines(driver) == ["0", "1", "2", "3", "4"]


def test_a_long_book_is_drawn_as_it_scrolls(browser, book, tmp_path):
    from selenium.webdriver.support.ui import WebDriverWait

    model = book.page.with_name("model.kbm")
    text = tmp_path / "long.txt"
    text.write_text("吾輩は猫である。山田は猫。\n" * 3000, encoding="utf-8")
    page = tmp_path / "long.html"
    assert kotori("review", "--model", model, text, "-o", page).returncode == 0
    driver = open_page(browser, page)
    drawn = driver.execute_script("return document.querySelectorAll('tbody.line').length")
    assert 0 < drawn < 500
    driver.execute_script("window.scrollTo(0, document.body.scrollHeight)")
    WebDriverWait(driver, 30).until(
        lambda d: d.execute_script("return !!document.querySelector(\"tbody.line[data-l='2999']\")"))
    assert driver.execute_script("return document.querySelectorAll('tbody.line').length") < 500


def test_a_screenshot_of_the_sample_page(browser, tmp_path, book):
    """build/review-sample.png: the sample's page for a person to look at, a source character
    of the fourth line under the pointer."""
    try:
        kotori_py.Predictor.from_bundled(7)
        model_args = []
    except RuntimeError:
        model_args = ["--model", book.page.with_name("model.kbm")]
    page = tmp_path / "review.html"
    done = subprocess.run([sys.executable, "-m", "kotori", "review", *map(str, model_args),
                           "examples/sample.txt", "-o", str(page)],
                          capture_output=True, timeout=600, cwd=REPO)
    assert done.returncode == 0, done.stderr
    driver = open_page(browser, page)
    fourth = line_body(driver, 4)
    hover(driver, fourth.find_element("css selector", ".s[data-i='8']"))
    assert marked(fourth)["k"] and marked(fourth)["b"]
    driver.execute_script("window.scrollTo(0, 0)")
    out = REPO / "build" / "review-sample.png"
    out.parent.mkdir(exist_ok=True)
    assert driver.save_screenshot(str(out))
    assert out.stat().st_size > 10000
