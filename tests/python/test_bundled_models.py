"""The shipped models load beside the module and read ordinary sentences right."""
import os
import time
from pathlib import Path

import pytest

kotori_py = pytest.importorskip("kotori_py")

MODULE_DIR = Path(kotori_py.__file__).resolve().parent
WINDOWS = (4, 5, 7)
missing = [w for w in WINDOWS if not (MODULE_DIR / f"basic_data_{w}.kbm").exists()]
pytestmark = pytest.mark.skipif(bool(missing), reason=f"no bundled model for windows {missing}")

#: (text, expected kana) that every shipped model must read; a known miss is an xfail naming the
#: actual reading, so it stays visible until a better model fixes it.
SMOKE = {
    "吾輩は猫である": "ワガハイワ ネコデ アル",
    "東京都に住んでいる": "トーキョートニ スンデ イル",
    "今日は良い天気です": "キョーワ ヨイ テンキデス",
    "3匹の猫": "3ビキノ ネコ",
    "二十日": "ハツカ",
    "三百五十円": "350エン",
    "二千五百人": "2500ニン",
    "一人で": "ヒトリデ",
    "「こんにちは」と言った": "「コンニチワ」ト イッタ",
    "私は学生です": "ワタシワ ガクセイデス",
    "果物を買った": "クダモノヲ カッタ",  # read from the word dictionary: 果 alone is カ
    # Spacing and spelling by the braille rules: compounds split into units of three morae or
    # two-kanji words, short parts and suffixes joined; names, honorifics, する and ください
    # apart (愛する is one word); volitional ー, native ええ kept.
    "基礎代謝": "キソ タイシャ",
    "アメリカ合衆国": "アメリカ ガッシューコク",
    "山田太郎さん": "ヤマダ タロー サン",
    "佐藤花子さんと田中一郎君": "サトー ハナコ サント タナカ イチロー クン",
    "散歩する": "サンポ スル",
    "愛する": "アイスル",
    "ご覧ください": "ゴラン クダサイ",
    "見よう": "ミヨー",
    "お姉さん": "オネエサン",
    "東京都": "トーキョート",
    "新学期": "シンガッキ",
    # A dictionary word sounds its characters as a compound, even before more kanji (学 ガク).
    "学級委員長に選ばれた": "ガッキュー イインチョーニ エラバレタ",
}
#: (window, text) -> actual reading of a model that misses it.
KNOWN_MISSES: dict[tuple[int, str], str] = {}


@pytest.fixture(scope="module", params=WINDOWS)
def bundled(request):
    return request.param, kotori_py.Predictor.from_bundled(request.param)


def test_from_bundled_loads_each_window(bundled):
    window, predictor = bundled
    assert repr(predictor).endswith(f'basic_data_{window}.kbm")')


#: MB per window: window 7 carries the largest word dictionary, and reads best with it.
SIZE_BUDGET = {4: 20, 5: 20, 7: 25}


def test_bundled_models_stay_within_the_size_budget():
    for w in WINDOWS:
        assert os.path.getsize(MODULE_DIR / f"basic_data_{w}.kbm") <= SIZE_BUDGET[w] * 1024 * 1024


def _cases():
    for w in WINDOWS:
        for text, kana in SMOKE.items():
            marks = []
            if (w, text) in KNOWN_MISSES:
                marks.append(pytest.mark.xfail(reason=f"reads {KNOWN_MISSES[(w, text)]!r}",
                                               strict=True))
            yield pytest.param(w, text, kana, marks=marks, id=f"w{w}-{text}")


@pytest.mark.parametrize("window,text,kana", list(_cases()))
def test_smoke_readings(window, text, kana):
    assert kotori_py.Predictor.from_bundled(window).predict(text).kana == kana


@pytest.mark.parametrize("window", WINDOWS)
def test_every_character_of_prose_is_read(window):
    # No kanji is left unread, no unit silently dropped, on a line of ordinary prose.
    r = kotori_py.Predictor.from_bundled(window).predict("彼は毎朝、駅前の喫茶店でコーヒーを飲む。")
    assert r.kana and not any("\u4e00" <= ch <= "\u9fff" for ch in r.kana)
    assert r.kana.endswith("。")
