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
    ([("五千", "ゴセン", "数詞"), ("億", "オク", "数詞")], ["5", "000", "オク"]),
    # Approximate numbers, one morpheme for the annotator, keep each number in digits.
    ([("二、三", "ニサン", "数詞"), ("人", "ニン", "接尾辞")], ["2", "、", "3", "ニン"]),
    ([("五、六十", "ゴロクジュウ", "数詞"), ("人", "ニン", "接尾辞")], ["5", "、", "6", "0", "ニン"]),
    # A word reading starting on a numeral kanji has nothing to continue: it moves to the end.
    ([("二十日", "ハツカ", "時相名詞")], ["_", "ハツ", "カ"]),
    ([("二十", "ハツ", "数詞"), ("日", "カ", "接尾辞")], ["_", "ハツ", "カ"]),
    ([("二十四", "ニジュウヨッ", "数詞"), ("日", "カ", "接尾辞")], ["2", "_", "4", "カ"]),
    # A number ending in 4 reads 日 カ (ジューヨッカ), whatever the annotator split.
    ([("十", "ジュウ", "数詞"), ("四", "ヨ", "数詞"), ("日", "ニチ", "接尾辞")], ["1", "4", "カ"]),
    ([("14", "ジュウヨ", "数詞"), ("日", "ニチ", "接尾辞")], ["1", "4", "カ"]),
    ([("四", "ヨン", "数詞"), ("日", "ニチ", "接尾辞")], ["4", "ニチ"]),
    # UniDic takes 〇 after a numeral for a symbol without a reading: it is a digit.
    ([("三", "サン", "数詞"), ("〇", "", "一般"), ("〇", "", "一般")], ["3", "0", "0"]),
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
    """UniDic lines of (surface, kana, part of speech[, pronunciation when it differs])."""
    return "".join(f"{s}\t{pos},,,,,,{k},{s},{s},{p},{s},{p},和,,,,,,,体,{k},{k},{k},{k}\n"
                   for s, k, pos, p in (m + m[1:2] if len(m) == 3 else m for m in morphemes)
                   ) + "EOS\n"


@pytest.mark.parametrize("morphemes,expected", [
    ([("私", "ワタクシ", "代名詞"), ("は", "ハ", "助詞")], ["ワタシ", "ワ"]),
    ([("日本", "ニッポン", "名詞")], ["ニホン"]),
    ([("何", "ナン", "代名詞"), ("か", "カ", "助詞")], ["ナニ", "カ"]),
    ([("何", "ナン", "代名詞"), ("を", "ヲ", "助詞")], ["ナニ", "ヲ"]),
    ([("何", "ナン", "代名詞"), ("だ", "ダ", "助動詞")], ["ナン", "ダ"]),
    ([("何", "ナン", "代名詞")], ["ナン"]),
    # a particle ending a word is written as it is said (the kana field spells ハ, ヘ)
    ([("あるいは", "アルイハ", "接続詞", "アルイワ")], ["アルイワ"]),
    ([("こんにちは", "コンニチハ", "感動詞", "コンニチワ")], ["コンニチワ"]),
    ([("母", "ハハ", "名詞"), ("へ", "ヘ", "助詞", "エ")], ["ハハ", "エ"]),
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
    # In digits a one-digit day word is the digit's label; the day rule writes two digits'.
    ("5月1日", ["5", "ガツ", "ツイ", "タチ"]),
    ("5月2日", ["5", "ガツ", "フツ", "カ"]),
    ("5月9日", ["5", "ガツ", "ココノ", "カ"]),
    ("5月11日", ["5", "ガツ", "1", "1", "ニチ"]),
    ("5月14日", ["5", "ガツ", "1", "4", "カ"]),
    ("5月20日", ["5", "ガツ", "2", "0", "カ"]),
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


@needs_kanjidic
@pytest.mark.parametrize("items,expected", [
    # A fixed word the annotator cuts into a number and a noun is read as the word.
    ([("一", "イチ", "数詞"), ("時期", "ジキ", "普通名詞")], ["イチ", "ジ", "キ"]),
    ([("三", "ミッ", "数詞"), ("日", "カ", "接尾辞"), ("月", "ガツ", "普通名詞")],
     ["ミ", "カ", "ヅキ"]),
    # Counts, ranks and ordinals stay numbers.
    ([("一", "イチ", "数詞"), ("等", "トウ", "助数詞可能"), ("賞", "ショウ", "普通名詞")],
     ["1", "トー", "ショー"]),
    ([("第", "ダイ", "接頭辞"), ("一", "イッ", "数詞"), ("回", "カイ", "助数詞可能")],
     ["ダイ", "1", "カイ"]),
    # A listed word inside a longer number is not matched across a morpheme.
    ([("十", "ジュウ", "数詞"), ("三", "サン", "数詞"), ("日", "ニチ", "接尾辞")], ["1", "3", "ニチ"]),
])
def test_number_words_read_as_words(items, expected, monkeypatch):
    from kotori_train import corpora
    monkeypatch.setattr(corpora, "_NUMBER_WORDS", {"一時期": "イチジキ", "三日月": "ミカヅキ",
                                                   "三日": "ミッカ"})
    text = "".join(s for s, _, _ in items)
    assert label_sentence(text, morphs(*items))[2] == expected


def _parts(*items):
    return [(s, kind, sub, r) for s, kind, sub, r in items]


@pytest.mark.parametrize("parts,reading,fixed", [
    (_parts(("一", "数詞", "", "イチ"), ("時期", "名詞", "副詞可能", "ジキ")), "イチジキ", True),
    (_parts(("三", "数詞", "", "ミッ"), ("日", "接尾辞", "助数詞", "カ"),
            ("月", "名詞", "助数詞可能", "ガツ")), "ミカヅキ", True),
    (_parts(("一", "数詞", "", "イチ"), ("等", "名詞", "助数詞可能", "トー"),
            ("賞", "名詞", "一般", "ショー")), "イットーショー", False),
    (_parts(("三", "数詞", "", "サン"), ("冠", "接尾辞", "一般", "カン"),
            ("王", "名詞", "一般", "オー")), "サンカンオー", False),
    (_parts(("第", "接頭辞", "", "ダイ"), ("一", "数詞", "", "イチ"),
            ("人称", "名詞", "一般", "ニンショー")), "ダイイチニンショー", False),
    (_parts(("二十", "数詞", "", "ニジュー"), ("四", "数詞", "", "ヨン"),
            ("時間", "名詞", "助数詞可能", "ジカン")), "ニジューヨジカン", False),
    (_parts(("第", "接頭辞", "", "ダイ"), ("一", "数詞", "", "イチ")), "ダイイチ", False),
    # A noun before a number and its counter: a word where its reading is not its parts'.
    (_parts(("初", "名詞", "一般", "ハツ"), ("七", "数詞", "", "ナノ"), ("日", "接尾辞", "助数詞", "カ")),
     "ショナノカ", True),
    (_parts(("全", "接頭辞", "", "ゼン"), ("三", "数詞", "", "サン"), ("巻", "名詞", "助数詞可能", "カン")),
     "ゼンサンカン", False),
    (_parts(("毎", "名詞", "一般", "マイ"), ("三", "数詞", "", "サン"), ("日", "名詞", "助数詞可能", "ニチ")),
     "マイサンニチ", False),
    (_parts(("八丈", "名詞", "地名", "ハチジョー"), ("島", "接尾辞", "一般", "トー")),
     "ハチジョージマ", True),
    (_parts(("一緒", "名詞", "サ変可能", "イッショ"),), "イッショ", False),
])
def test_fixed_words_are_told_from_counts(parts, reading, fixed):
    from kotori_train.number_words import is_fixed
    assert is_fixed(parts, reading) is fixed


def test_a_word_the_dictionary_holds_with_other_numbers_counts():
    from kotori_train.number_words import is_fixed
    century = _parts(("二十", "数詞", "", "ニジュー"), ("世紀", "名詞", "一般", "セーキ"))
    assert is_fixed(century, "ニジッセーキ") is True
    assert is_fixed(century, "ニジッセーキ", repeated=True) is False


def test_numeral_labels_give_the_value_of_every_kanji_number():
    # The labels of a kanji number, written out, spell its value under the place-value rule:
    # 三百五 305, 千二百三 1203, 二千五 2005, 五千億 5000オク, with and without 一 before 十百千.
    import random

    from kotori_train.kanji_numbers import reading_value, sample, to_kanji
    rng = random.Random(24)
    numbers = [sample(rng) for _ in range(3000)] + [*range(1, 1200), 10**15, 10**16 - 1]
    wrong = []
    for n in numbers:
        for one in (False, True):
            text = to_kanji(n, one)
            units = text_units(text)
            written = "".join(lab for lab in labels.numeral_labels(units, range(len(units)))
                              if lab != labels.SILENT)
            if reading_value(written) != n:
                wrong.append((text, written))
    assert wrong == []


@needs_kanjidic
def test_generated_numbers_are_labelled_as_numbers():
    from kotori_train.corpora import number_sentences
    from kotori_train.kanji_numbers import reading_value
    for s in number_sentences(count=60):
        run = [lab for u, lab in zip(s.units, s.labels) if u.type == 0x43]
        assert None not in run, s.text
        assert reading_value("".join(lab for lab in run if lab != labels.SILENT)), s.text
