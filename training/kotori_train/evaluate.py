"""Dev evaluation helpers: a predictor factory for the shared scorer, error rates by word
category (kanji words, numerals and counters, names, kana words, long vowels, particles) and,
for a model, how well the confidences of kanji readings are calibrated.

    KOTORI_MODEL=models/basic_data_7.kbm python reading_eval.py --gold dev.jsonl \
        --system-py kotori_train.evaluate:from_env
    python -m kotori_train.evaluate --gold dev.jsonl --model models/basic_data_7.kbm
    python -m kotori_train.evaluate --gold dev.jsonl --mecab
"""
from __future__ import annotations

import argparse
import importlib.util
import json
import os
import sys
from typing import Iterator

from . import SHARED_DIR
from .labels import convention
from .text import to_katakana

_O_U = set("オコソトノホモヨロゴゾドボポョウクスツヌフムユルグズヅブプュ")


def from_env():
    import kotori_py
    return kotori_py.Predictor(os.environ["KOTORI_MODEL"]).predict


def _scorer(path: str):
    spec = importlib.util.spec_from_file_location("reading_eval", path)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def categories(m: dict, following_numeral: bool) -> list[str]:
    out = []
    s, pos2 = m["surface"], m["pos2"]
    if pos2 in ("人名", "地名", "組織名"):
        out.append("names")
    elif pos2 == "数詞" or following_numeral:
        out.append("numerals/counters")
    elif any("\u3400" <= c <= "\u9fff" or c == "々" for c in s):
        out.append("kanji words")
    elif all("\u3041" <= c <= "\u30ff" for c in s):
        out.append("particles" if m["pos"] == "助詞" else "kana words")
    r = to_katakana(m["reading"])
    if any(r[i] == "ウ" and r[i - 1] in _O_U for i in range(1, len(r))) or "ー" in r:
        out.append("long vowels")
    return out


def morpheme_readings(g: dict, reading: str, k2s) -> Iterator[tuple[dict, str, str]]:
    """(morpheme, its gold reading, what the hypothesis wrote for its characters) for each gold
    morpheme of sentence `g`, given the hypothesis reading and its kana-to-source indices."""
    gold_reading = g["reading"].replace(" ", "")
    pos = 0
    for m in g["morphemes"]:
        ref = gold_reading[pos:pos + len(m["reading"])]
        pos += len(m["reading"])
        a, b = m["start"], m["start"] + len(m["surface"])
        yield m, ref, "".join(ch for ch, s in zip(reading, k2s) if a <= s < b)


def number_references(gold: dict) -> dict[int, str]:
    """The readings, by morpheme start, of the gold sentence's numbers as the convention writes
    them (三百五十 350, 二、三 2、3): what the training labels write for them."""
    from .corpora import Morpheme, is_number, morpheme_units
    from .labels import SILENT, numeral_labels
    ms = [Morpheme(m["start"], m["surface"], to_katakana(m["reading"]), m["pos"], m["pos2"],
                   m["conj_form"]) for m in gold["morphemes"]]
    _, units, groups = morpheme_units(gold["text"], ms)
    out = {}
    for k, uis in groups.items():
        nxt = ms[k + 1] if k + 1 < len(ms) else None
        if is_number(ms[k], nxt, [units[i] for i in uis]):
            written = numeral_labels(units, range(uis[0], uis[-1] + 1))
            out[ms[k].start] = "".join(lab for lab in written if lab != SILENT)
    return out


def _kana_or_kanji(text: str) -> bool:
    return any("\u3041" <= c <= "\u30ff" or "\u3400" <= c <= "\u9fff" or c == "々"
               for c in text)


def category_errors(gold_path: str, hyps: dict, scorer, digits: bool = False,
                    as_written: bool = False) -> dict:
    """Share of gold morphemes per category whose reading differs (canonical forms); with
    `digits`, the gold numbers are taken as the convention writes them, in digits. With
    `as_written` (which implies `digits`) the gold is read as the convention writes it
    throughout: letters and symbols as they stand (ｃｍ, ％), and a counter whose word the
    predictor set on the digits before it (20日 ハツカ, all on the 20) right when the digits
    and the counter together read as the gold's two morphemes do."""
    digits = digits or as_written
    tally: dict[str, list[int]] = {}
    for line in open(gold_path, encoding="utf-8"):
        g = json.loads(line)
        h = hyps.get(g["id"])
        if not h or h.get("k2s") is None:
            continue
        numbers = number_references(g) if digits else {}
        prev_num = False
        before = ("", "")  # the previous morpheme's gold reading and what was written for it
        for m, ref, hyp in morpheme_readings(g, h["reading"], h["k2s"]):
            kana_ref = ref
            ref = numbers.get(m["start"], ref)
            if as_written and not _kana_or_kanji(m["surface"]):
                ref = m["surface"]
            counter = prev_num and m["pos"] == "接尾辞"
            cats = categories(m, counter)
            prev_num = m["pos2"] == "数詞"
            previous, before = before, (kana_ref, hyp)
            if not cats or any(c in "０１２３４５６７８９" or c.isascii() for c in m["surface"]):
                continue
            wrong = scorer.canonical(convention(ref)) != scorer.canonical(hyp)
            if wrong and as_written and counter:
                wrong = (scorer.canonical(convention(previous[0] + kana_ref))
                         != scorer.canonical(previous[1] + hyp))
            for c in cats:
                t = tally.setdefault(c, [0, 0])
                t[0] += 1
                t[1] += wrong
    return {c: {"morphemes": n, "wrong": w, "error %": round(100 * w / n, 2)}
            for c, (n, w) in sorted(tally.items())}


def kanji_reliability(gold_path: str, predictor) -> dict:
    """How far the confidence of a kanji unit's reading means what it says: accuracy, expected
    calibration error and the reliability table over the kanji units of the gold sentences
    (the unit's labelled reading against what the predictor wrote for it), and the share of
    the reading's kana below 0.5."""
    import numpy as np

    from .calibrate import ece
    from .corpora import read_kwdlc
    from .labels import CONTINUE, SILENT
    from .text import KANJI
    conf, correct, low, total = [], [], 0, 0
    for s in read_kwdlc(gold_path):
        r = predictor.predict(s.text)
        kana = [(ch, c) for ch, c in zip(r.kana, r.confidences) if ch != " "]
        total += len(kana)
        low += sum(c < 0.5 for _, c in kana)
        for u, lab in zip(s.units, s.labels):
            ks = [k for k in r.source_to_kana[u.start] if r.kana[k] != " "]
            if lab is None or u.type != KANJI or not ks:
                continue
            gold = "" if lab in (CONTINUE, SILENT) else lab
            conf.append(r.confidences[ks[0]])
            correct.append("".join(r.kana[k] for k in ks) == gold)
    error, table = ece(np.array(conf), np.array(correct, dtype=np.float64))
    return {"kanji units": len(conf), "accuracy": round(float(np.mean(correct)), 4),
            "ece": round(error, 4), "kana below 0.5 %": round(100 * low / max(total, 1), 2),
            "reliability": table}


def main() -> None:
    p = argparse.ArgumentParser()
    p.add_argument("--gold", required=True)
    p.add_argument("--scorer", default=str(SHARED_DIR / "tools" / "reading_eval.py"))
    g = p.add_mutually_exclusive_group(required=True)
    g.add_argument("--model")
    g.add_argument("--mecab", action="store_true")
    p.add_argument("--digits", action="store_true",
                   help="with --mecab: numbers in digits, as the reading convention writes them")
    p.add_argument("--gold-digits", action="store_true",
                   help="score the gold numbers as the convention writes them, in digits")
    p.add_argument("--as-written", action="store_true",
                   help="score the gold as the convention writes it: numbers in digits, letters "
                        "and symbols as they stand, a day word set on its digits with its counter")
    a = p.parse_args()
    scorer = _scorer(a.scorer)
    gold = [json.loads(line) for line in open(a.gold, encoding="utf-8")]
    hyps = {}
    if a.mecab:
        from .baseline_mecab import reading_and_blanks
        from .mecab import parse_many
        for gl, (text, parsed) in zip(gold, parse_many([x["text"] for x in gold])):
            r = reading_and_blanks(parsed, text if a.digits else None)
            hyps[gl["id"]] = {"reading": r["reading"], "k2s": r["kana_to_source"]}
    else:
        import kotori_py
        pred = kotori_py.Predictor(a.model)
        for gl in gold:
            r = pred.predict(gl["text"])
            hyps[gl["id"]] = {"reading": r.kana, "k2s": list(r.kana_to_source)}
    out = category_errors(a.gold, hyps, scorer, a.gold_digits, a.as_written)
    if a.model:
        from .labels import use_kanjidic
        from .kanjidic import load
        use_kanjidic(load())
        out["kanji unit confidence"] = kanji_reliability(a.gold, pred)
    json.dump(out, sys.stdout, ensure_ascii=False, indent=1)
    print()


if __name__ == "__main__":
    main()
