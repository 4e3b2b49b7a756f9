"""Dictionary words chosen where the training text has them: a word the model misreads in one
of its sentences or in a generated one joins the dictionary, with the words it would match
inside; a word whose morphemes mostly read otherwise, or that the model reads right, stays
out."""
from kotori_train.context_words import with_context_words
from kotori_train.kbm import NameRecord
from kotori_train.names import NameDictionary

SOURCES = NameDictionary([
    ("渋滞", ["ジュー", "タイ"]),
    ("渋滞中", None),  # a longer word that 渋滞 would match inside
    ("身体", ["シン", "タイ"]),
    ("学校", ["ガッ", "コー"]),
    ("上回", ["ウワ", "マワ"]),  # held already
    ("古文書", ["コ", "モン", "ジョ"]),  # never in the text
    ("雪景色", ["ユキ", "ゲ", "シキ"]),  # never in the text
])

# (text, morphemes as (start, surface, reading)), and what the model reads for each character
SENTENCES = [
    ("道が渋滞した", [(0, "道", "ミチ"), (1, "が", "ガ"), (2, "渋滞", "ジュータイ"),
                   (4, "し", "シ"), (5, "た", "タ")],
     ["ミチ", "ガ", "ジュー", "タイ", "シ", "タ"]),
    ("渋滞です", [(0, "渋滞", "ジュータイ"), (2, "です", "デス")],
     ["シブ", "タイ", "デ", "ス"]),  # misread here only
    ("身体を", [(0, "身体", "カラダ"), (2, "を", "ヲ")], ["シン", "タイ", "ヲ"]),
    ("身体が", [(0, "身体", "カラダ"), (2, "が", "ガ")], ["シン", "タイ", "ガ"]),
    ("身体の", [(0, "身体", "シンタイ"), (2, "の", "ノ")], ["カラ", "ダ", "ノ"]),
    ("学校へ", [(0, "学校", "ガッコー"), (2, "へ", "エ")], ["ガッ", "コー", "エ"]),
    ("上回る", [(0, "上回る", "ウワマワル")], ["ジョー", "マワ", "ル"]),
]


# what the model reads for a word in the generated sentence その…について話した。: its own
# reading, but for these
MISREAD_IN_FRAME = {"古文書": ["コ", "モン", "ショ"], "身体": ["カラ", "ダ"]}


def read(text):
    if text.startswith("その"):
        word = text[2:text.index("について")]
        own = dict(SOURCES.entries())[word]
        pieces = (["ソ", "ノ"] + MISREAD_IN_FRAME.get(word, own)
                  + ["ニ", "ツ", "イ", "テ", "ハナ", "シ", "タ", "。"])
    else:
        pieces = next(p for t, _, p in SENTENCES if t == text)
    return "".join(pieces), [k for k, p in enumerate(pieces) for _ in p]


def test_words_misread_in_context_join_with_their_guards():
    held = [NameRecord("上回", ["ウワ", "マワ"])]
    sentences = [(t, m) for t, m, _ in SENTENCES]
    records, added, guards = with_context_words(held, SOURCES, sentences, read,
                                                lambda a, b: a == b)
    assert (added, guards) == (2, 1)
    assert records == held + [NameRecord("渋滞", ["ジュー", "タイ"]), NameRecord("渋滞中", ()),
                              NameRecord("古文書", ["コ", "モン", "ジョ"])]
