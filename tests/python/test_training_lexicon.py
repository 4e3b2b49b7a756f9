"""The word dictionary of the trained models: which words it holds, how their readings are split
over units, and how the dictionary margin hands a matched unit to the dictionary's reading."""
import math

import pytest
from _kanji_readings import kanji_readings, needs_kanjidic  # noqa: F401 (autouse fixture)

from kotori_train import labels, lexicon
from kotori_train.text import text_units


@pytest.mark.parametrize("surface,expected", [
    ("果物", True), ("売れ行き", True), ("東京都", True),
    ("私", False),  # one unit: the classifier's business
    ("ほうれん草", True), ("ドイツ語", True),  # two kana or more before the first kanji
    ("お茶", False), ("スープ", False),  # one kana is often the word before's; no kanji
    ("一般", False), ("三日月", False),  # numerals: the number words are chosen apart
    ("十日", False), ("千葉", False), ("数十", False),  # a place-value kanji at an end
    ("数百年", True),  # ...but not inside
    ("猫ab", False), ("東京、", False),
])
def test_eligible_words(surface, expected):
    assert lexicon.eligible(surface) is expected


@needs_kanjidic
@pytest.mark.parametrize("surface,reading,expected", [
    ("学校", "ガッコー", ["ガッ", "コー"]),
    ("今日", "キョー", ["キョー", ""]),  # no split: nothing, never "---", on the rest
    ("売れ行き", "ウレユキ", ["ウ", "レ", "ユ", "キ"]),
    ("売れ行き", "ウリモノ", None),  # kana that do not fit: no entry
])
def test_unit_readings(surface, reading, expected):
    assert labels.unit_readings(surface, reading) == expected


@needs_kanjidic
def test_names_split_by_the_readings_of_names():
    from kotori_train import kanjidic
    labels.use_kanjidic(kanjidic.load(), kanjidic.load_name_readings())
    try:
        assert labels.unit_readings("政之輔", "マサノスケ", name=True) == ["マサ", "ノ", "スケ"]
        # without: the first kanji takes it all, and the classifier's スケ on 輔 stays
        assert labels.unit_readings("政之輔", "マサノスケ") == ["マサノスケ", "", ""]
        # a word that splits by its ordinary readings is split as its labels are
        assert labels.unit_readings("学校", "ガッコー", name=True) == ["ガッ", "コー"]
    finally:
        labels.use_kanjidic(kanjidic.load())


def test_corpus_readings_keep_words_with_one_dominant_reading():
    morphemes = [("果物", "クダモノ", 1.0)] * 3 + [("果物", "カブツ", 1.0)] \
        + [("方角", "ホーガク", 1.0)] * 2 + [("方角", "ホーカク", 1.0)] * 2 \
        + [("弱火", "ヨワビ", 1.0)] + [("挿絵", "サシエ", 3.0)] + [("私", "ワタシ", 9.0)]
    assert lexicon.corpus_readings(morphemes) == {"果物": "クダモノ", "挿絵": "サシエ"}


def test_edict_entries(tmp_path):
    lines = [
        "果物 [かぶつ] /(n) fruit/",
        "果物 [くだもの] /(n) fruit/(P)/",  # the common reading of two
        "出生 [しゅっしょう] /(n,vs) birth/(P)/",
        "出生 [しゅっせい] /(n,vs) birth/(P)/",  # two common readings: no reading
        "今日は [こんにちは] /(int) hello/(P)/",  # kana and no noun: left out
        "売れ行き [うれゆき] /(n) sales/(P)/",
        "一般 [いっぱん] /(n) general/(P)/",
        "挿絵;挿し絵 [さしえ] /(n) illustration/(P)/",
    ]
    path = tmp_path / "edict"
    path.write_bytes("\n".join(lines).encode("euc-jp") + b"\n")
    assert lexicon.load_edict(path) == {"果物": "クダモノ", "出生": None, "売れ行き": "ウレユキ",
                                        "挿絵": "サシエ", "挿し絵": "サシエ"}


@needs_kanjidic
def test_dictionary_records():
    from kotori_train.names import NameDictionary
    d = lexicon.build_lexicon({"果物": "クダモノ", "私": "ワタシ"},
                              {"果物": "カブツ", "大人": "オトナ", "大人気": None},
                              NameDictionary([("山田", ["ヤマ", "ダ"]), ("大人", None)]),
                              {"山田": "ヤマタ", "花子": "ハナコ"})
    assert dict(d.entries()) == {"果物": ["クダ", "モノ"], "大人": ["オトナ", ""],
                                 "大人気": None, "山田": ["ヤマ", "ダ"], "花子": ["ハナ", "コ"]}
    assert d.marks(text_units("大人気だ")) == [1, 2, 2, 0]  # the longer word keeps 大人 from matching


def test_corrections_keep_misread_words_and_the_words_around_them():
    entries = [("果物", ["クダ", "モノ"]), ("学校", ["ガッ", "コー"]), ("大人", ["オトナ", ""]),
               ("大人気", None), ("人気", ["ニン", "キ"]), ("大人物", ["ダイ", "ジン", "ブツ"])]
    classifier = {"果物": "カモノ", "学校": "ガッコー", "大人": "ダイニン", "大人気": "ダイニンキ",
                  "人気": "ニンキ", "大人物": "ダイジンブツ"}
    kept = lexicon.corrections(entries, lambda s, r: classifier[s] != "".join(r))
    # 大人気 and 大人物 are read right, but 大人 would match inside them
    assert [s for s, _ in kept] == ["果物", "大人", "大人気", "大人物"]
    # a word kept whatever the classifier reads keeps the words around it too
    kept = lexicon.corrections(entries, lambda s, r: False, always={"人気"})
    assert [s for s, _ in kept] == ["大人気", "人気"]


@pytest.mark.parametrize("margin,expected", [
    (2.0, "ヤマナマ"),  # 生 is read ナマ at 0.95: above logistic(2), the label stays
    (4.0, "ヤマセイ"),  # below logistic(4): the dictionary's セイ
    (8.0, "ヤマセイ"),  # a margin beyond the int8 range of the class scale: requantised
])
def test_margin_hands_unsure_units_to_the_dictionary(kbm_factory, margin, expected):
    pytest.importorskip("scipy")
    import kotori_py
    from kotori_train.build import _add_lexicon_margin
    model = kbm_factory.model(names=[("山生", ["ヤマ", "セイ"])], single_chars={})
    _add_lexicon_margin(model, margin)
    p = kotori_py.Predictor(str(kbm_factory.write(model)))
    assert p.predict("山生").kana == expected
    inside = p.predict("山生").confidences[-1]
    assert inside == pytest.approx(1 / (1 + math.exp(margin - 3.0)), abs=0.02)
    alone = p.predict("生")  # outside a dictionary word nothing changes
    assert alone.kana == "ナマ" and alone.confidences[0] == pytest.approx(0.95, abs=0.01)


def _unidic_row(surface, pos, form, lemma, kana, lemma_kana):
    """A line of UniDic's lexicon: surface, ids and cost, then the features from pos1."""
    return ",".join([surface, "0", "0", "0", pos, "一般", "*", "*", "*", form, lemma_kana, lemma,
                     surface,
                     kana, lemma, kana, "和", *["*"] * 6, "用", kana, kana, kana, kana])


def test_unidic_words_stems_and_inflected_forms(tmp_path):
    rows = [
        ("取り組む", "動詞", "終止形-一般", "取り組む", "トリクム"),
        ("取り組ん", "動詞", "連用形-撥音便", "取り組む", "トリクン"),
        ("上回る", "動詞", "終止形-一般", "上回る", "ウワマワル"),
        ("上回っ", "動詞", "連用形-促音便", "上回る", "ウワマワッ"),
        ("上回", "名詞", "*", "上回", "ジョウカイ"),  # the stem is a word with another reading
        ("美しい", "形容詞", "終止形-一般", "美しい", "ウツクシイ"),
        ("渋滞", "名詞", "*", "渋滞", "ジュウタイ"),
        ("上手", "名詞", "*", "上手", "ジョウズ"),
        ("上手", "名詞", "*", "上手", "ウワテ"),  # two readings: no word
        ("は", "助詞", "*", "は", "ハ"),
        ("賀ぐ", "動詞", "終止形-一般", "賀ぐ", "コトホグ"),
        ("賀が", "動詞", "未然形-一般", "賀ぐ", "コトホガ"),  # a kanji and a particle, in 伊賀が
        ("賀", "名詞", "*", "賀", "ガ"),
        ("曲がる", "動詞", "終止形-一般", "曲がる", "マガル"),  # 曲が: a noun and が
        ("かる", "動詞", "終止形-一般", "かる", "カル"),  # a stem of one kana
    ]
    path = tmp_path / "lex.csv"
    lemma_kana = {r[3]: r[4] for r in rows if r[0] == r[3]}
    path.write_text("".join(_unidic_row(*r, lemma_kana[r[3]]) + "\n" for r in rows),
                    encoding="utf-8")
    words, forms = lexicon.load_unidic(path)
    assert words == {"取り組む": "トリクム", "上回る": "ウワマワル", "上回": "ジョーカイ",
                     "美しい": "ウツクシイ", "渋滞": "ジュータイ", "賀ぐ": "コトホグ", "賀": "ガ",
                     "曲がる": "マガル", "かる": "カル"}
    assert forms == {"取り組": "トリク", "美し": "ウツクシ", "か": "カ",  # (too short to match)
                     "上回る": "ウワマワル", "上回っ": "ウワマワッ"}


def test_names_seen_only_inside_longer_words_are_left_out():
    from collections import Counter

    from kotori_train.names import inside_words
    runs = Counter({"大集合": 1, "山田": 3, "山田川": 1})
    assert inside_words({"大集", "山田", "田中", "集合"}, runs) == {"大集", "集合"}


def test_selection_keeps_words_misread_or_unsure_alone(kbm_factory):
    pytest.importorskip("scipy")
    pytest.importorskip("kotori_py")
    from kotori_train.build import select_dictionary
    from kotori_train.names import NameDictionary
    model = kbm_factory.model(single_chars={})  # 山 ヤマ, 田 ダ, 生 ナマ, each at 0.95
    words = NameDictionary([("山田", ["ヤマ", "ダ"]), ("山生", ["ヤマ", "セイ"]),
                            ("生田", ["イク", "タ"])])

    def kept(misread_only, confidence):
        return [r.surface for r in select_dictionary(model, words, misread_only, confidence)]
    assert kept(set(), 0.9) == ["山生", "生田"]  # 山田 is read right and surely
    assert kept(set(), 0.99) == ["山田", "山生", "生田"]  # ...but not at 0.99
    assert kept({"山田"}, 0.99) == ["山生", "生田"]  # unless only its misreading counts


def test_enamdict_names_by_kind_and_number_of_readings(tmp_path):
    from kotori_train import names
    lines = ["和也 [かずや] /(g) Kazuya/", "和也 [かずなり] /(m) Kazunari/",
             "山田 [やまだ] /(s) Yamada/", "山田 [やまだ] /(p) Yamada (place)/",
             "博多 [はかた] /(p) Hakata/", "大集 [おおしゅう] /(s) Ooshuu/",
             "ＮＨＫ [エヌエイチケー] /(c) NHK/", "田中角栄 [たなかかくえい] /(h) Tanaka Kakuei/"]
    path = tmp_path / "enamdict"
    path.write_bytes("\n".join(lines).encode("euc-jp") + b"\n")
    assert names.person_names(path) == {"山田": "ヤマダ", "大集": "オオシュー"}
    assert names.doubtful_person_names(path) == {"和也"}
    assert names.place_names(path) == {"山田": "ヤマダ", "博多": "ハカタ"}


@needs_kanjidic
def test_person_names_join_the_dictionary_for_the_blanks_around_names():
    from collections import Counter

    from kotori_train import names
    from kotori_train.kbm import NameRecord
    records = [NameRecord("花子", ["ハナ", "ゴ"]), NameRecord("藤花", ["トー", "カ"]),
               NameRecord("上司", ["ジョー", "シ"])]
    person = {"花子": {"ハナコ", "カコ"}, "佐藤": {"サトー", "サイトー"}, "藤花": {"フジカ"},
              "上司": {"ウエツカサ"},
              "女優": {"メグミ"},  # a common word: joined to さん after it
              "清水": {"シミズ"},  # a common word, but a family name in UniDic
              "一郎": {"イチロー"},  # a numeral: the numeral rule would read it
              "大集": {"オオシュー"}}  # only inside 大集合 in the text
    unidic_names = ({"花子": {"ハナコ", "ハナゴ"}, "藤花": {"トーカ"}, "清水": {"シミズ"}},
                    {"清水"})
    out, added, mended = names.with_person_names(records, person, unidic_names,
                                                 Counter({"大集合": 1}), {"上司", "女優", "清水"})
    assert [(r.surface, list(r.readings)) for r in out] == [
        ("花子", ["ハナ", "コ"]),  # MeCab's ハナゴ mended to the reading both lists give
        ("藤花", ["トー", "カ"]),  # no reading both give: kept
        ("上司", ["ジョー", "シ"]),  # a word as well as a name: kept
        ("佐藤", []), ("清水", [])]  # added for their marks, without a reading
    assert (added, mended) == (2, 1)


@needs_kanjidic
def test_number_words_join_the_dictionary_where_the_model_misreads_them():
    from kotori_train import kanjidic, number_words
    from kotori_train.kbm import NameRecord
    labels.use_kanjidic(kanjidic.load(), kanjidic.load_name_readings())
    records = [NameRecord("学校", ["ガッ", "コー"]), NameRecord("一丸", ["イチ", "ガン"])]
    words = {"一丸": "イチマル",  # held already: kept as it is
             "三日月": "ミカヅキ", "一石二鳥": "イッセキニチョー",
             "一時期": "イチジキ"}  # read right: no entry needed
    reads = {"三日月": "ミカゲツ", "一石二鳥": "1セキ2チョー", "一時期": "イチジキ"}
    out, added = number_words.with_number_words(records, words, reads.__getitem__)
    assert [(r.surface, list(r.readings)) for r in out][2:] == [
        ("一石二鳥", ["イッ", "セキ", "ニ", "チョー"]), ("三日月", ["ミ", "カ", "ヅキ"])]
    assert added == 2


def test_number_words_that_would_misread_inside_longer_words_stay_out(monkeypatch):
    from kotori_train import number_words
    edict = {"二人連れ": [(True, "フタリヅレ")], "第一人者": [(True, "ダイイチニンシャ")],
             "一石二鳥": [(True, "イッセキニチョー")], "一丸となって": [(False, "イチガントナッテ")]}
    monkeypatch.setattr(lexicon, "edict_readings", lambda keep: edict)
    monkeypatch.setattr(lexicon, "load_unidic", lambda: ({"五月蝿い": "ウルサイ"}, {}))
    words = {"二人連": "フタリヅレ",  # its okurigana would be read twice
             "一人者": "ヒトリモノ",  # read so inside 第一人者
             "五月蝿": "サバエ",  # サバエイ for 五月蝿い
             "一石二鳥": "イッセキニチョー",  # itself
             "一丸": "イチガン"}  # the kana after it read on from its reading
    assert number_words._safe_in_text(words) == {"一石二鳥": "イッセキニチョー",
                                                 "一丸": "イチガン"}
