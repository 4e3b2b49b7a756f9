"""Word readings become unit labels the predictor can reproduce."""
import pytest
from _kanji_readings import kanji_readings, needs_kanjidic  # noqa: F401 (autouse fixture)

from kotori_train import labels
from kotori_train.corpora import Morpheme, blank_flags, label_sentence
from kotori_train.text import text_units


@pytest.mark.parametrize("reading,verb,expected", [
    ("トウキョウ", False, "トーキョー"), ("センセイ", False, "センセイ"), ("オモウ", True, "オモウ"),
    ("イオウ", False, "イオー"), ("ネエサン", False, "ネエサン"), ("クウキ", False, "クーキ"),
])
def test_long_vowels(reading, verb, expected):
    assert labels.convention(reading, keep_final_u=verb) == expected


def morphs(*items):
    out, pos = [], 0
    for surface, reading, pos2 in items:
        out.append(Morpheme(pos, surface, reading, "名詞", pos2, "*"))
        pos += len(surface)
    return out


@needs_kanjidic
@pytest.mark.parametrize("items,expected", [
    ([("東京", "トウキョウ", "地名")], ["トー", "キョー"]),
    ([("大人", "オトナ", "普通名詞")], ["オトナ", "---"]),
    ([("学校", "ガッコウ", "普通名詞")], ["ガッ", "コー"]),
    ([("人々", "ヒトビト", "普通名詞")], ["ヒト", "ビト"]),
    # Verbs inside compounds take their stem form: not 取 ト and 引 リヒキ.
    ([("取引", "トリヒキ", "普通名詞")], ["トリ", "ヒキ"]),
    ([("売上", "ウリアゲ", "普通名詞")], ["ウリ", "アゲ"]),
    # Numbers written in kanji take what the numeral rule writes.
    ([("三百五十", "サンビャクゴジュウ", "数詞")], ["3", "_", "5", "0"]),
    ([("二十", "ニジュウ", "数詞"), ("日", "カ", "接尾辞")], ["2", "0", "カ"]),
    # A word reading starting on a numeral kanji has nothing to continue: it moves to the end.
    ([("二十日", "ハツカ", "時相名詞")], ["_", "ハツ", "カ"]),
    ([("二十", "ハツ", "数詞"), ("日", "カ", "接尾辞")], ["_", "ハツ", "カ"]),
    ([("二十四", "ニジュウヨッ", "数詞"), ("日", "カ", "接尾辞")], ["2", "_", "4", "カ"]),
    ([("一", "ヒト", "数詞"), ("つ", "ツ", "接尾辞")], ["ヒト", "ツ"]),
    ([("３", "サン", "数詞"), ("匹", "ビキ", "接尾辞")], ["3", "ビキ"]),
    ([("１", "ヒト", "数詞"), ("人", "リ", "接尾辞")], ["ヒト", "リ"]),
    ([("は", "ワ", "副助詞")], ["ワ"]),
])
def test_unit_labels(items, expected):
    text = "".join(s for s, _, _ in items)
    _, units, got = label_sentence(text, morphs(*items))
    assert got == expected


@needs_kanjidic
def test_day_words_can_stay_unlabelled():
    # A window-4 model sees only 十 before 日: taught ハツ on 十 and カ on 日, it read ハツニチ.
    day_word = morphs(("二十", "ハツ", "数詞"), ("日", "カ", "接尾辞"), ("に", "ニ", "格助詞"))
    _, _, got = label_sentence("二十日に", day_word, day_words=False)
    assert got == [None, None, None, "ニ"]
    number = morphs(("二十四", "ニジュウヨッ", "数詞"), ("日", "カ", "接尾辞"))
    assert label_sentence("二十四日", number, day_words=False)[2] == ["2", "_", "4", "カ"]
    # Nor can it see the month before a date's 一日, given as one word.
    for day in [(("一日", "ツイタチ", "名詞"),), (("一", "ツイ", "数詞"), ("日", "タチ", "接尾辞"))]:
        first = morphs(("九", "ク", "数詞"), ("月", "ガツ", "接尾辞"), *day)
        assert label_sentence("九月一日", first, day_words=False)[2] == ["9", "ガツ", None, None]
    second = morphs(("二", "フツ", "数詞"), ("日", "カ", "接尾辞"))  # 日 sees the numeral before it
    assert label_sentence("二日", second, day_words=False)[2] == ["フツ", "カ"]
    one_day = morphs(("一", "イチ", "数詞"), ("日", "ニチ", "接尾辞"))
    assert label_sentence("一日", one_day, day_words=False)[2] == ["1", "ニチ"]


def test_unalignable_kana_leaves_no_label():
    _, _, got = label_sentence("ねこ", morphs(("ねこ", "イヌ", "普通名詞")))
    assert got == [None, None]


def test_blank_flags_skip_punctuation():
    text = "猫が、犬を見た"
    flags = blank_flags(text, text, text_units(text), [0, 3, 5])
    assert flags == [0, 0, 0, 0, 1, 0, 0]


def test_mecab_fields_with_quoted_commas_keep_the_kana_field():
    # UniDic quotes conjugation-type fields that hold commas; a plain split shifted the kana
    # field by one and read the word-type column (体) as the reading of frequent nouns.
    from kotori_train.corpora import mecab_morphemes
    parsed = ('都\t名詞,普通名詞,一般,,,,ト,都,都,ト,都,ト,漢,"","","","","","B1SjS,B1S8SjS",'
              '体,ト,ト,ト,ト,"1","C3","",7100654715806208,25832\n'
              'ぐぐ\t名詞,普通名詞,一般,,,\nEOS\n')
    ms = mecab_morphemes(parsed)
    assert [m.reading for m in ms] == ["ト", ""]  # an unknown word has no reading, not its surface


def _mecab(*morphemes):
    return "".join(f"{s}\t{pos},,,,,,{k},{s},{s},{k},{s},{k},和,,,,,,,体,{k},{k},{k},{k}\n"
                   for s, k, pos in morphemes) + "EOS\n"


@pytest.mark.parametrize("morphemes,expected", [
    ([("私", "ワタクシ", "代名詞"), ("は", "ハ", "助詞")], ["ワタシ", "ワ"]),
    ([("日本", "ニッポン", "名詞")], ["ニホン"]),
    ([("何", "ナン", "代名詞"), ("か", "カ", "助詞")], ["ナニ", "カ"]),
    ([("何", "ナン", "代名詞"), ("を", "ヲ", "助詞")], ["ナニ", "ヲ"]),
    ([("何", "ナン", "代名詞"), ("だ", "ダ", "助動詞")], ["ナン", "ダ"]),
    ([("何", "ナン", "代名詞")], ["ナン"]),
])
def test_unidic_readings_a_transcriber_would_not_write(morphemes, expected):
    from kotori_train.corpora import mecab_morphemes
    assert [m.reading for m in mecab_morphemes(_mecab(*morphemes))] == expected


@needs_kanjidic
@pytest.mark.parametrize("date,expected", [
    ("四月一日", ["4", "ガツ", "_", "ツイタチ"]),  # one word, as the annotator gives it
    ("四月十日", ["4", "ガツ", "トオ", "カ"]),
    ("四月十四日", ["4", "ガツ", "1", "4", "カ"]),
    ("四月二十日", ["4", "ガツ", "_", "ハツ", "カ"]),
    ("四月二十四日", ["4", "ガツ", "2", "_", "4", "カ"]),
    ("十二月三十一日", ["1", "2", "ガツ", "3", "_", "1", "ニチ"]),
])
def test_generated_dates_read_day_words_as_words(date, expected):
    from kotori_train.corpora import calendar_sentences
    found = {}
    for s in calendar_sentences():
        for head in range(len(s.text)):
            found.setdefault(s.text[head:head + len(date)], s.labels[head:head + len(date)])
    assert found[date] == expected


def test_baseline_writes_numbers_as_the_convention_does():
    # The MeCab baseline converted to the convention: kanji numbers in digits, a numeral or digit
    # that makes a word with its counter (一人, 2つ) still read as a word, other digits, letters
    # and symbols kept.
    from kotori_train.baseline_mecab import reading_and_blanks
    morphemes = [("三", "サン", "名詞,数詞"), ("百", "ヒャク", "名詞,数詞"), ("五", "ゴ", "名詞,数詞"),
                 ("十", "ジュー", "名詞,数詞"), ("円", "エン", "名詞,普通名詞"), ("を", "オ", "助詞,格助詞"),
                 ("一", "ヒト", "名詞,数詞"), ("人", "リ", "接尾辞,名詞的"), ("で", "デ", "助詞,格助詞"),
                 ("2018", "ニセンジューハチ", "名詞,数詞"), ("ABC", "エービーシー", "名詞,普通名詞"),
                 ("2", "フタ", "名詞,数詞"), ("つ", "ツ", "接尾辞,名詞的"), ("％", "パーセント", "名詞,普通名詞")]
    parsed = "".join(f"{s}\t{pos},,,,,{k},{s},{s},{k},{s},{k},和,,,,,,,体,{k},{k},{k},{k}\n"
                     for s, k, pos in morphemes) + "EOS\n"
    text = "".join(s for s, _, _ in morphemes)
    assert reading_and_blanks(parsed, text)["reading"] == "350エンオ ヒトリデ 2018ABCフタツ ％"
    assert reading_and_blanks(parsed)["reading"].startswith("サンヒャクゴジューエンオ")
