"""The measurements of coverage.py: wrong kana found where the shared scorer finds its edits,
the sure ones counted, misread words ranked, held-out words found in context, and the model
reader that lets a trained model be packaged again."""
import pytest
from _kanji_readings import kanji_readings, needs_kanjidic  # noqa: F401 (autouse fixture)

from kotori_train import SHARED_DIR, coverage, lexicon
from kotori_train.kbm import to_bytes
from kotori_train.kbm_reader import read_kbm

SCORER = SHARED_DIR / "tools" / "reading_eval.py"


@pytest.fixture(scope="module")
def scorer():
    if not SCORER.exists():
        pytest.skip("no shared scorer")
    from kotori_train.evaluate import _scorer
    return _scorer(str(SCORER))


@pytest.mark.parametrize("ref,hyp,wrong", [
    ("シブタイ", "シブタイ", []),
    ("ジュータイ", "シブタイ", [0, 1]),  # substitutions, and one kana short
    ("カ", "カタ", [1]),  # an inserted kana
    ("ウワマワル", "マワル", []),  # a missing kana has no kana of the reading to blame
    ("", "アイ", [0, 1]),
])
def test_wrong_positions(ref, hyp, wrong):
    assert coverage.wrong_positions(ref, hyp) == wrong


@pytest.mark.parametrize("text,canonical,positions", [
    ("トーキョー ニ", "トオキョオニ", [0, 1, 2, 3, 4, 6]),  # the blank dropped, ー folded
    ("「ミチ」ガ", "ミチガ", [1, 2, 4]),
    ("ﾐﾁ", "ミチ", [0, 1]),  # half width, one character each
])
def test_canonical_positions(scorer, text, canonical, positions):
    assert coverage.canonical_positions(text, scorer) == (canonical, positions)


def test_sure_errors_count_only_confident_wrong_kana_per_subset(scorer):
    gold = [{"id": "a", "text": "道が渋滞", "reading": "ミチガ ジュウタイ"},
            {"id": "b", "text": "1つ", "reading": "ヒトツ"}]
    hyps = {"a": {"reading": "ミチガ シブタイ", "confidences": [1, 1, 1, 1, 0.95, 0.95, 0.4, 0.4]},
            "b": {"reading": "1ツ", "confidences": [1.0, 1.0]}}
    out = coverage.sure_errors(gold, hyps, scorer)
    # シ and ブ are wrong and sure; タイ is right; in b the digit is wrong and sure
    assert out["no_dl"] == {"kana": 7, "wrong": 2, "sure wrong": 2,
                            "sure wrong per 1000": round(1000 * 2 / 7, 2)}
    assert out["all"]["sure wrong"] == 3 and out["all"]["kana"] == 9


def test_misread_words_rank_by_times_misread(scorer):
    def sentence(i, hyp):
        return ({"id": i, "text": "方が家", "reading": "カタガ ケ",
                 "morphemes": [{"start": 0, "surface": "方", "reading": "かた", "pos2": "普通名詞"},
                               {"start": 1, "surface": "が", "reading": "が", "pos2": "格助詞"},
                               {"start": 2, "surface": "家", "reading": "け", "pos2": "接尾辞"}]},
                {"reading": hyp, "confidences": [1.0] * len(hyp),
                 "k2s": [0, 0, 1, 2, 2][:len(hyp)] if len(hyp) == 5 else [0, 0, 1, 2]})
    pairs = [sentence("a", "カタガイエ"), sentence("b", "ホーガイエ"), sentence("c", "カタガケ")]
    gold = [g for g, _ in pairs]
    hyps = {g["id"]: h for g, h in pairs}
    assert coverage.misread_words(gold, hyps, scorer) == [
        {"surface": "家", "reading": "ケ", "misread": 2, "seen": 3, "as": "イエ"},
        {"surface": "方", "reading": "カタ", "misread": 1, "seen": 3, "as": "ホー"}]


def test_corpus_contexts_need_whole_morphemes_and_the_same_reading():
    words = {"大人": coverage.Word("大人", "オトナ", "edict"),
             "内蔵電池": coverage.Word("内蔵電池", "ナイゾーデンチ", "edict")}
    sentences = [
        ("大人気だ", [(0, "大人気", "ダイニンキ"), (3, "だ", "ダ")]),  # inside a longer morpheme
        ("大人が", [(0, "大人", "タイジン"), (2, "が", "ガ")]),  # another reading
        ("その大人", [(0, "その", "ソノ"), (2, "大人", "オトナ")]),
        ("内蔵電池で", [(0, "内蔵", "ナイゾウ"), (2, "電池", "デンチ"), (4, "で", "デ")]),
    ]
    got = coverage.corpus_contexts(words, sentences)
    assert got == {"大人": [coverage.Context("その大人", 2, False)],
                   "内蔵電池": [coverage.Context("内蔵電池で", 0, False)]}


@pytest.mark.parametrize("surface,source,text", [
    ("山田", "person", "山田さんに会った。"),
    ("博多", "place", "博多に行った。"),
    ("上回る", "unidic", "上回ることがある。"),
    ("渋滞", "edict", "その渋滞について話した。"),
])
def test_generated_contexts(surface, source, text):
    c = coverage.frame(coverage.Word(surface, "", source))
    assert c.text == text and c.text[c.start:c.start + len(surface)] == surface


def test_held_out_words_stay_out_of_the_dictionary():
    words = [f"単{a}{b}" for a in "亜唖娃阿哀愛挨姶逢葵茜穐悪握渥旭葦芦鯵梓" for b in "圧斡扱宛姐虻飴絢綾鮎"]
    held = [w for w in words if lexicon.held_out(w)]
    assert 0 < len(held) < len(words) / 16  # about one in 64, the same on every run
    assert held == [w for w in words if lexicon.held_out(w, lexicon.HOLD_OUT_SEED)]
    sample = [w for w in words if lexicon.held_in(w)]
    assert sample and not set(sample) & set(held)  # the dictionary's sample is apart from it
    from kotori_train.names import NameDictionary
    d = lexicon.build_lexicon({w: "タンアツ" for w in words}, {}, NameDictionary([]))
    kept = {s for s, _ in d.entries()}
    assert kept and not kept & set(held)


@pytest.mark.parametrize("boundary", ["linear", "trees"])
def test_model_reader_gives_back_the_written_model(kbm_factory, boundary):
    model = kbm_factory.model(names=[("山田", ["ヤマ", "ダ"]), ("大人気", [])], boundary=boundary)
    path = kbm_factory.write(model)
    again = read_kbm(path)
    assert to_bytes(again) == path.read_bytes()
    assert [(n.surface, list(n.readings)) for n in again.names] == [("山田", ["ヤマ", "ダ"]),
                                                                     ("大人気", [])]


@needs_kanjidic
def test_repack_replaces_only_the_dictionary(kbm_factory, tmp_path, monkeypatch):
    pytest.importorskip("scipy")
    pytest.importorskip("kotori_py")
    import json

    from kotori_train import repack
    from kotori_train.build import Config
    from kotori_train.names import NameDictionary
    model = kbm_factory.model(names=[("山田", ["ヤマ", "ダ"])], single_chars={})
    path = kbm_factory.write(model, "old.kbm")
    (tmp_path / "train.jsonl").write_text(json.dumps({"text": "山生に行く"}) + "\n",
                                          encoding="utf-8")
    seen_runs = []

    def words(cfg, runs):
        seen_runs.append(dict(runs))
        return (NameDictionary([("山生", ["ヤマ", "セイ"]), ("山田", ["ヤマ", "ダ"]),
                                ("田生", None)]), set(), {"田生"})
    monkeypatch.setattr(repack, "dictionary_words", words)
    repack.repack(Config(kwdlc_dir=tmp_path), path, tmp_path / "new.kbm")
    new = read_kbm(tmp_path / "new.kbm")
    assert seen_runs == [{"山生": 1}]
    # 山田 is read right alone: left out; 田生, of several readings, stays without one
    assert [(n.surface, list(n.readings)) for n in new.names] == [("山生", ["ヤマ", "セイ"]),
                                                                  ("田生", [])]
    model.names = new.names
    assert to_bytes(model) == (tmp_path / "new.kbm").read_bytes()


def test_a_new_margin_replaces_the_old_one(kbm_factory):
    pytest.importorskip("scipy")
    import kotori_py
    from kotori_train.build import _add_lexicon_margin
    from kotori_train.repack import set_lexicon_margin
    model = kbm_factory.model(names=[("山生", ["ヤマ", "セイ"])], single_chars={})
    _add_lexicon_margin(model, 2.0)
    set_lexicon_margin(model, 4.0)
    again = kbm_factory.model(names=[("山生", ["ヤマ", "セイ"])], single_chars={})
    _add_lexicon_margin(again, 4.0)
    assert to_bytes(model) == to_bytes(again)
    p = kotori_py.Predictor(str(kbm_factory.write(model)))
    assert p.predict("山生").kana == "ヤマセイ"  # 0.95 is below logistic(4)
    with pytest.raises(ValueError):
        set_lexicon_margin(kbm_factory.model(), 4.0)  # no margin to replace
