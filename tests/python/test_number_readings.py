"""Numbers read as a transcriber writes them, by the shipped models: kanji numbers at their
true value, days and people as the day and person words, counts and ordinals in digits, words
and names holding a numeral in kana, approximate numbers with both numbers."""
import random
from pathlib import Path

import pytest
from kotori_train.kanji_numbers import LIMIT, reading_value, sample, to_kanji
from kotori_train.kanji_numbers import to_mixed

kotori_py = pytest.importorskip("kotori_py")

MODULE_DIR = Path(kotori_py.__file__).resolve().parent
WINDOWS = (4, 5, 7)
missing = [w for w in WINDOWS if not (MODULE_DIR / f"basic_data_{w}.kbm").exists()]
pytestmark = pytest.mark.skipif(bool(missing), reason=f"no bundled model for windows {missing}")


@pytest.fixture(scope="module")
def predictors():
    return {w: kotori_py.Predictor.from_bundled(w) for w in WINDOWS}


def reading(predictor, text: str) -> str:
    """The reading without its word blanks: spacing is not what this file is about."""
    return predictor.predict(text).kana.replace(" ", "")


# --- the value of kanji numbers --------------------------------------------------------------

def _numbers() -> list[int]:
    rng = random.Random(24)
    edges = [1, 10, 11, 100, 101, 110, 305, 1000, 1203, 2005, 10**4, 10**8 + 1, 10**12,
             10**15, LIMIT - 1]
    return edges + [sample(rng) for _ in range(300)]


NUMBERS = _numbers()
FORMS = {
    "kanji": lambda n: to_kanji(n),
    "kanji with 一 before 十百千": lambda n: to_kanji(n, one=True),
    "mixed": to_mixed,
}


@pytest.mark.parametrize("window", WINDOWS)
@pytest.mark.parametrize("form", list(FORMS))
def test_kanji_numbers_keep_their_value(predictors, window, form):
    # 1 to 10^16 by place value: the model may choose how to spell a number (セン, マン), never
    # another value. A generated sample with a fixed seed, plus the edges of the groups.
    wrong = []
    for n in NUMBERS:
        text = FORMS[form](n)
        got = reading(predictors[window], text)
        if reading_value(got) != n:
            wrong.append(f"{text} {n} -> {got}")
    assert wrong == []


#: Place values with no digit kanji beside them are no numeral units: their labels choose
#: between number and word, and a number takes the numeral rule's value (百十 is not 100 then
#: 10, 1千 not 1 then 千葉's チ); a word keeps its labels.
PLACE_VALUES_ALONE = {
    "十": "10",
    "百": "100",
    "千": "セン",
    "百十": "110",
    "百十円": "110エン",
    "千百": "1100",
    "1千": "1セン",
    "1千人": "1センニン",
    "5百円": "500エン",
    "3百5": "305",
    "十分": "ジューブン",
    "百貨店": "ヒャッカテン",
    "千葉": "チバ",
}


@pytest.mark.parametrize("window", WINDOWS)
@pytest.mark.parametrize("text", list(PLACE_VALUES_ALONE))
def test_place_values_alone(predictors, window, text):
    assert reading(predictors[window], text) == PLACE_VALUES_ALONE[text]


# --- a smoke table ---------------------------------------------------------------------------

#: text -> reading (blanks left out) by the rules of Japanese braille transcription.
SMOKE = {
    # values
    "三百五": "305",
    "千二百三": "1203",
    "二千五": "2005",
    "五千億円": "5000オクエン",
    "三百五十円": "350エン",
    "二千五百人": "2500ニン",
    "一万二千三百四十五": "1マン2345",
    "一億二千万": "1オク2000マン",
    "一千万円": "1000マンエン",
    "十人": "10ニン",
    "百円": "100エン",
    "三千円": "3ゼンエン",
    "2千円": "2センエン",
    "1万5000円": "1マン5000エン",
    "二〇二四年": "2024ネン",
    # days
    "5月1日": "5ガツツイタチ",
    "5月2日": "5ガツフツカ",
    "6月6日": "6ガツムイカ",
    "四月一日": "4ガツツイタチ",
    "二日": "フツカ",
    "四日": "ヨッカ",
    "十日": "トオカ",
    "十四日": "14カ",
    "二十日": "ハツカ",
    "三十日": "30ニチ",
    "10日": "トオカ",
    "14日": "14カ",
    "20日": "ハツカ",
    # people and counts
    "一人": "ヒトリ",
    "二人": "フタリ",
    "三人": "3ニン",
    "1人": "ヒトリ",
    "2人で": "フタリデ",
    "1人前": "1ニンマエ",
    "一つ": "ヒトツ",
    "3匹": "3ビキ",
    "一回": "1カイ",
    "第一回": "ダイ1カイ",
    "第三者": "ダイ3シャ",
    "一等賞": "1トーショー",
    "三冠王": "3カンオー",
    # words
    "一緒に": "イッショニ",
    "一般": "イッパン",
    "一丸": "イチガン",
    "一時期": "イチジキ",
    "三日月": "ミカヅキ",
    "初七日": "ショナノカ",
    "一生": "イッショー",
    "一石二鳥": "イッセキニチョー",
    "紙一重": "カミヒトエ",
    "二人三脚": "ニニンサンキャク",
    # names
    "八丈島": "ハチジョージマ",
    "四国": "シコク",
    "九州": "キューシュー",
    "六本木": "ロッポンギ",
    # approximate numbers
    "二、三人": "2、3ニン",
    "連中二、三人": "レンチュー2、3ニン",
    "五、六十人": "5、60ニン",
    "2、3日": "2、3ニチ",
}


@pytest.mark.parametrize("text,kana", list(SMOKE.items()))
def test_number_smoke_window_7(predictors, text, kana):
    assert reading(predictors[7], text) == kana
