"""Training labels follow the braille rules: word starts (分かち書き) and long-vowel spelling."""
import pytest
from _kanji_readings import kanji_readings, needs_kanjidic  # noqa: F401 (autouse fixture)

from kotori_train.corpora import Morpheme, label_sentence, mecab_morphemes, word_reading
from kotori_train.spacing import Token, word_starts

# JUMAN morphemes as (surface, reading, pos, pos2, lemma, conj_form); "" for pos2 etc. is "*".
N = ("名詞", "普通名詞")
SAHEN = ("名詞", "サ変名詞")
NAME = ("名詞", "人名")
PLACE = ("名詞", "地名")
PREFIX = ("接頭辞", "名詞接頭辞")
SUFFIX = ("接尾辞", "名詞性名詞接尾辞")
VERB = ("動詞", "*")


def record(*morphemes, bunsetsu=(0,)):
    out, pos = [], 0
    for surface, reading, (p, p2), *rest in morphemes:
        lemma, form = (rest + [surface, "*"])[:2] if rest else (surface, "*")
        out.append({"start": pos, "surface": surface, "reading": reading, "lemma": lemma,
                    "pos": p, "pos2": p2, "conj_type": "*", "conj_form": form})
        pos += len(surface)
    text = "".join(m["surface"] for m in out)
    return {"text": text, "bunsetsu": list(bunsetsu), "braille_words": list(bunsetsu),
            "morphemes": out}


def tokens(*items):
    """UniDic units as (surface, pos, word origin, kana, lemma kana)."""
    out, pos = [], 0
    for surface, p, goshu, kana, *lemma in items:
        out.append(Token(pos, surface, p, goshu, kana, lemma[0] if lemma else kana))
        pos += len(surface)
    return out


def spaced(rec, toks):
    starts = word_starts(rec, toks)
    return "".join((" " if i in starts and i else "") + ch for i, ch in enumerate(rec["text"]))


CASES = [
    # Compounds: units of three morae or more, or two-kanji words, are written apart.
    (record(("基礎", "きそ", N), ("代謝", "たいしゃ", SAHEN)),
     tokens(("基礎", "名詞", "漢", "キソ"), ("代謝", "名詞", "漢", "タイシャ")), "基礎 代謝"),
    (record(("アメリカ合衆国", "あめりかがっしゅうこく", PLACE)),
     tokens(("アメリカ", "名詞", "固", "アメリカ"), ("合衆", "名詞", "漢", "ガッシュウ"),
            ("国", "接尾辞", "漢", "コク")), "アメリカ 合衆国"),
    (record(("日本", "にっぽん", PLACE), ("銀行", "ぎんこう", N), ("券", "けん", SUFFIX)),
     tokens(("日本", "名詞", "固", "ニッポン"), ("銀行", "名詞", "漢", "ギンコウ"),
            ("券", "名詞", "漢", "ケン")), "日本 銀行券"),
    (record(("全国", "ぜんこく", N), ("高等", "こうとう", ("形容詞", "*"), "高等だ", "語幹"),
            ("学校", "がっこう", N), ("総合", "そうごう", SAHEN), ("体育", "たいいく", N),
            ("大会", "たいかい", N)),
     tokens(("全国", "名詞", "漢", "ゼンコク"), ("高等", "形状詞", "漢", "コウトウ"),
            ("学校", "名詞", "漢", "ガッコウ"), ("総合", "名詞", "漢", "ソウゴウ"),
            ("体育", "名詞", "漢", "タイイク"), ("大会", "名詞", "漢", "タイカイ")),
     "全国 高等 学校 総合 体育 大会"),
    (record(("食塩", "しょくえん", N), ("無", "む", ("接頭辞", "ナ形容詞接頭辞")), ("添加", "てんか", SAHEN)),
     tokens(("食塩", "名詞", "漢", "ショクエン"), ("無", "接頭辞", "漢", "ム"), ("添加", "名詞", "漢", "テンカ")),
     "食塩 無添加"),
    # Short units make a unit together (四コマ); pieces inside one UniDic unit are one (送話).
    (record(("四", "よん", ("名詞", "数詞")), ("コマ", "こま", N), ("小説", "しょうせつ", N)),
     tokens(("四", "名詞", "和", "ヨン"), ("コマ", "名詞", "和", "コマ"), ("小説", "名詞", "漢", "ショウセツ")),
     "四コマ 小説"),
    (record(("炭素", "たんそ", N), ("送", "そう", N), ("話", "わ", N), ("機", "き", N)),
     tokens(("炭素", "名詞", "漢", "タンソ"), ("送話", "名詞", "漢", "ソウワ"), ("機", "名詞", "漢", "キ")),
     "炭素 送話機"),
    (record(("ＭＰ", "えむぴー", N), ("５", "ご", ("名詞", "数詞"))),  # no blank inside letters and digits
     tokens(("ＭＰ", "名詞", "外", "エムピー"), ("５", "名詞", "和", "ゴ")), "ＭＰ５"),
    # Suffixes, prefixes and short units stay joined; so do voiced and lexicalised compounds.
    (record(("東京", "とうきょう", PLACE), ("都", "と", ("接尾辞", "名詞性特殊接尾辞"))),
     tokens(("東京", "名詞", "固", "トウキョウ"), ("都", "接尾辞", "漢", "ト")), "東京都"),
    (record(("新", "しん", PREFIX), ("学期", "がっき", N)),
     tokens(("新", "接頭辞", "漢", "シン"), ("学期", "名詞", "漢", "ガッキ")), "新学期"),
    (record(("春", "はる", N), ("休み", "やすみ", N)),
     tokens(("春", "名詞", "和", "ハル"), ("休み", "名詞", "和", "ヤスミ")), "春休み"),
    (record(("山", "やま", N), ("桜", "ざくら", N)),
     tokens(("山", "名詞", "和", "ヤマ"), ("桜", "名詞", "和", "ザクラ", "サクラ")), "山桜"),
    (record(("株式", "かぶしき", N), ("会社", "かいしゃ", N)),
     tokens(("株式", "名詞", "混", "カブシキ"), ("会社", "名詞", "漢", "カイシャ")), "株式会社"),
    (record(("使い", "つかい", N), ("心地", "ごこち", N)),  # one unit to UniDic
     tokens(("使い心地", "名詞", "和", "ツカイゴコチ")), "使い心地"),
    # Names: family and given name apart, an honorific after a name apart, after a noun joined.
    (record(("山田", "やまだ", NAME), ("太郎", "たろう", NAME), ("さん", "さん", SUFFIX)),
     tokens(("山田", "名詞", "固", "ヤマダ"), ("太郎", "名詞", "固", "タロウ"),
            ("さん", "接尾辞", "和", "サン")), "山田 太郎 さん"),
    (record(("お", "お", PREFIX), ("客", "きゃく", N), ("様", "さま", SUFFIX)),
     tokens(("お", "接頭辞", "和", "オ"), ("客", "名詞", "漢", "キャク"), ("様", "接尾辞", "和", "サマ")),
     "お客様"),
    # する after a noun, or after お + verb; a one-kanji noun keeps it.
    (record(("散歩", "さんぽ", SAHEN), ("する", "する", VERB, "する", "基本形")),
     tokens(("散歩", "名詞", "漢", "サンポ"), ("する", "動詞", "和", "スル")), "散歩 する"),
    (record(("紹介", "しょうかい", SAHEN), ("でき", "でき", VERB, "できる", "基本連用形"),
            ("ます", "ます", ("接尾辞", "動詞性接尾辞"), "ます", "基本形")),
     tokens(("紹介", "名詞", "漢", "ショウカイ"), ("でき", "動詞", "和", "デキ"),
            ("ます", "助動詞", "和", "マス")), "紹介 できます"),
    (record(("損", "そん", N), ("する", "する", VERB, "する", "基本形")),
     tokens(("損", "名詞", "漢", "ソン"), ("する", "動詞", "和", "スル")), "損する"),
    (record(("来", "らい", N), ("日", "にち", PLACE), ("した", "した", VERB, "する", "タ形")),
     tokens(("来日", "名詞", "漢", "ライニチ"), ("し", "動詞", "和", "シ"), ("た", "助動詞", "和", "タ")),
     "来日 した"),
    (record(("愛する", "あいする", VERB, "愛する", "基本形")),
     tokens(("愛する", "動詞", "漢", "アイスル")), "愛する"),
    (record(("お", "お", PREFIX), ("願い", "ねがい", VERB, "願う", "基本連用形"),
            ("し", "し", VERB, "する", "基本連用形"),
            ("ます", "ます", ("接尾辞", "動詞性接尾辞"), "ます", "基本形")),
     tokens(("お", "接頭辞", "和", "オ"), ("願い", "名詞", "和", "ネガイ"), ("し", "動詞", "和", "シ"),
            ("ます", "助動詞", "和", "マス")), "お願い します"),
    # ください, いたす without て; ない after an adjective's く form; a particle after letters.
    (record(("ご", "ご", PREFIX), ("覧", "らん", N), ("ください", "ください", VERB, "くださる", "命令形")),
     tokens(("ご", "接頭辞", "和", "ゴ"), ("覧", "名詞", "漢", "ラン"), ("ください", "動詞", "和", "クダサイ")),
     "ご覧 ください"),
    (record(("高く", "たかく", ("形容詞", "*"), "高い", "基本連用形"),
            ("ない", "ない", ("接尾辞", "形容詞性述語接尾辞"), "ない", "基本形")),
     tokens(("高く", "形容詞", "和", "タカク"), ("ない", "形容詞", "和", "ナイ")), "高く ない"),
    (record(("早く", "はやく", ("形容詞", "*"), "早い", "基本連用形"), ("なる", "なる", VERB, "なる", "基本形")),
     tokens(("早く", "形容詞", "和", "ハヤク"), ("なる", "動詞", "和", "ナル")), "早く なる"),
    (record(("ＣＤ", "しーでぃー", N), ("を", "を", ("助詞", "格助詞"))),
     tokens(("ＣＤ", "名詞", "外", "シーディー"), ("を", "助詞", "和", "ヲ")), "ＣＤ を"),
    # Starts of the bunsetsu and the old braille words stay.
    (record(("猫", "ねこ", N), ("で", "で", ("判定詞", "*")), ("ある", "ある", VERB), bunsetsu=(0, 2)),
     tokens(("猫", "名詞", "和", "ネコ"), ("で", "助動詞", "和", "デ"), ("ある", "動詞", "和", "アル")),
     "猫で ある"),
]


@pytest.mark.parametrize("rec,toks,expected", CASES, ids=[c[2] for c in CASES])
def test_word_starts_follow_the_spacing_rules(rec, toks, expected):
    assert spaced(rec, toks) == expected


def test_word_starts_name_their_rule():
    rec, toks, _ = next(c for c in CASES if c[2] == "山田 太郎 さん")
    assert word_starts(rec, toks) == {0: "", 2: "name", 4: "honorific"}


@pytest.mark.parametrize("reading,pos,form,expected", [
    ("オモウ", "動詞", "基本形", "オモウ"),  # a verb's final ウ stays
    ("ミヨウ", "動詞", "意志形", "ミヨー"),  # volitional, JUMAN
    ("カコウ", "動詞", "意志推量形", "カコー"),  # volitional, UniDic
    ("トウキョウ", "名詞", "", "トーキョー"),
    ("センセイ", "名詞", "", "センセイ"),
    ("ネエサン", "名詞", "", "ネエサン"),  # native ええ is not ー
    ("ニイサン", "名詞", "", "ニイサン"),
    ("オオキイ", "形容詞", "基本形", "オオキイ"),
    ("トオル", "動詞", "基本形", "トオル"),
    ("オモウテ", "動詞", "タ系連用テ形", "オモーテ"),  # ウ音便
])
def test_long_vowels_as_braille_spells_them(reading, pos, form, expected):
    assert word_reading(reading, pos, form) == expected


def _mecab(*morphemes):
    """UniDic lines: (surface, pos, conjugated form, kana, pronunciation)."""
    return "".join(f"{s}\t{pos},,,,,{form},{k},{s},{s},{pron},{s},{pron},和,,,,,,,体,"
                   f"{k},{k},{k},{k}\n" for s, pos, form, k, pron in morphemes) + "EOS\n"


@pytest.mark.parametrize("morphemes,expected", [
    # UniDic splits 書こう into a stem and the auxiliary う.
    ([("書こ", "動詞", "意志推量形", "カコ", "カコ"), ("う", "助動詞", "終止形-一般", "ウ", "ウ")],
     ["カコ", "ー"]),
    ([("思う", "動詞", "連用形-ウ音便", "オモウ", "オモー"), ("て", "助詞", "", "テ", "テ")],
     ["オモー", "テ"]),
    ([("買う", "動詞", "連用形-ウ音便", "カウ", "コー"), ("た", "助動詞", "終止形-一般", "タ", "タ")],
     ["コー", "タ"]),
    ([("言う", "動詞", "終止形-一般", "イウ", "ユー")], ["イウ"]),
])
def test_unidic_long_vowels(morphemes, expected):
    assert [m.reading for m in mecab_morphemes(_mecab(*morphemes))] == expected


@needs_kanjidic
@pytest.mark.parametrize("items,expected", [
    ([("見よう", "ミヨウ", "動詞", "意志形")], ["ミ", "ヨ", "ー"]),
    ([("お", "オ", "接頭辞", ""), ("姉", "ネエ", "名詞", ""), ("さん", "サン", "接尾辞", "")],
     ["オ", "ネエ", "サ", "ン"]),
    ([("大きい", "オオキイ", "形容詞", "基本形")], ["オオ", "キ", "イ"]),
])
def test_unit_labels_spell_long_vowels(items, expected):
    ms, pos = [], 0
    for surface, reading, p, form in items:
        ms.append(Morpheme(pos, surface, reading, p, "*", form))
        pos += len(surface)
    assert label_sentence("".join(i[0] for i in items), ms)[2] == expected


@needs_kanjidic
def test_gold_reading_spells_labels_and_blanks():
    from kotori_train.corpora import Sentence
    from kotori_train.gold import braille_reading
    items = [("基礎", "キソ", "名詞", ""), ("代謝", "タイシャ", "名詞", ""), ("を", "ヲ", "助詞", ""),
             ("３", "サン", "名詞", ""), ("回", "カイ", "接尾辞", ""), ("見よう", "ミヨウ", "動詞", "意志形"),
             ("。", "。", "特殊", "")]
    ms, pos = [], 0
    for surface, reading, p, form in items:
        ms.append(Morpheme(pos, surface, reading, p, "*", form))
        pos += len(surface)
    text, units, labels = label_sentence("".join(i[0] for i in items), ms)
    blanks = [0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0]
    assert braille_reading(Sentence(text, units, labels, blanks)) == "キソ タイシャヲ 3カイ ミヨー。"
    labels[0] = None  # a unit without a label: no gold reading
    assert braille_reading(Sentence(text, units, labels, blanks)) is None
