"""A development gold that follows the braille rules, and the spacing and raw-reading figures
against it.

    python -m kotori_train gold --split dev --out work/dev_gold.jsonl
    python -m kotori_train.gold --gold work/dev_gold.jsonl --model ../models/basic_data_7.kbm

The gold file keeps every KWDLC field (so the shared scorer reads it, and its "braille words"
column then scores against the new word starts) and changes or adds:

    braille_words         word starts under the full spacing rules (spacing.py)
    kwdlc_braille_words   KWDLC's own braille_words (bunsetsu, auxiliaries, formal nouns)
    word_rules            {offset: rule} of the starts the full rules add
    braille_reading       the reading as the predictor should write it: the unit labels
                          (spelling by the braille rules, numbers as the numeral rule writes
                          them), digits, letters, katakana and symbols as in the normalised
                          text, a blank before every word start; null where a unit has no label
"""
from __future__ import annotations

import argparse
import importlib.util
import json
from pathlib import Path

from . import SHARED_DIR, kanjidic, labels
from .corpora import Sentence, kwdlc_sentences
from .labels import CONTINUE, SILENT
from .spacing import RULES
from .text import DIGIT, HIRAGANA, KANJI, NUMERAL


def braille_reading(s: Sentence) -> str | None:
    """The reading the labels and word starts of `s` spell, None if a unit has no label."""
    out = []
    for u, lab, blank in zip(s.units, s.labels, s.blank_after):
        if u.type in (HIRAGANA, KANJI, NUMERAL) or u.first in "ヵヶ":
            if lab is None:
                return None
            out.append("" if lab in (CONTINUE, SILENT) else lab)
        elif u.type == DIGIT and lab is not None:
            out.append(lab)
        else:
            out.append(u.text)
        if blank:
            out.append(" ")
    return "".join(out).strip()


def gold_records(path: Path):
    labels.use_kanjidic(kanjidic.load())
    for r, starts, s in kwdlc_sentences(path):
        r = dict(r)
        r["kwdlc_braille_words"] = r.get("braille_words") or r["bunsetsu"]
        r["braille_words"] = sorted(starts)
        r["word_rules"] = {str(k): v for k, v in starts.items() if v}
        r["braille_reading"] = braille_reading(s)
        yield r


def write_gold(path: Path, out: Path) -> dict:
    counts = {"sentences": 0, "with braille_reading": 0} | {rule: 0 for rule in RULES}
    with open(out, "w", encoding="utf-8") as f:
        for r in gold_records(path):
            counts["sentences"] += 1
            counts["with braille_reading"] += r["braille_reading"] is not None
            for rule in r["word_rules"].values():
                counts[rule] += 1
            f.write(json.dumps(r, ensure_ascii=False) + "\n")
    return counts


def _scorer():
    spec = importlib.util.spec_from_file_location(
        "reading_eval", SHARED_DIR / "tools" / "reading_eval.py")
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


def spacing_figures(gold: list[dict], hyps: dict[str, tuple[str, list[int]]]) -> dict:
    """Word-start precision, recall and F1 against the new gold, KWDLC's braille words and the
    bunsetsu; recall of the starts each new rule adds; and the share of sentences whose reading
    is exactly the gold's braille_reading (blanks and spelling as written, nothing folded).
    `hyps`: id -> (reading, kana_to_source)."""
    sc = _scorer()
    tallies = {k: {"tp": 0, "hyp": 0, "gold": 0, "sentences": 0}
               for k in ("braille rules", "kwdlc braille words", "bunsetsu")}
    per_rule = {rule: [0, 0] for rule in RULES}
    exact = {"all": [0, 0], "no_dl_kn": [0, 0]}
    for g in gold:
        reading, k2s = hyps[g["id"]]
        hg = sc.word_gaps(g["text"], sc.boundaries_from_kana(reading, k2s) or ())
        for name, field in (("braille rules", "braille_words"),
                            ("kwdlc braille words", "kwdlc_braille_words"),
                            ("bunsetsu", "bunsetsu")):
            gg = sc.word_gaps(g["text"], g[field])
            t = tallies[name]
            t["tp"] += len(gg & hg)
            t["hyp"] += len(hg)
            t["gold"] += len(gg)
            t["sentences"] += 1
        for off, rule in g["word_rules"].items():
            gap = sc.word_gaps(g["text"], [int(off)])
            if gap:
                per_rule[rule][0] += 1
                per_rule[rule][1] += bool(gap & hg)
        if g["braille_reading"] is not None:
            for subset in ("all", "no_dl_kn"):
                if subset in sc.subset_of(g):
                    exact[subset][0] += 1
                    exact[subset][1] += reading == g["braille_reading"]
    out = {name: sc.prf(t) for name, t in tallies.items()}
    out["rule recall"] = {rule: {"starts": n, "found": k, "recall": round(k / n, 4) if n else None}
                          for rule, (n, k) in per_rule.items()}
    out["exact raw reading"] = {subset: {"sentences": n, "exact": round(k / n, 4) if n else None}
                                for subset, (n, k) in exact.items()}
    return out


def table_row(name: str, f: dict) -> str:
    """One markdown row: new-gold P / R / F1, KWDLC braille words F1, per-rule recall, exact."""
    def prf(b):
        return "%.2f / %.2f / %.2f" % tuple(100 * b[k] for k in ("precision", "recall", "f1"))
    rules = " | ".join("%.1f" % (100 * r["recall"]) if r["recall"] is not None else "-"
                       for r in f["rule recall"].values())
    ex = f["exact raw reading"]
    return "| %s | %s | %s | %s | %.2f | %.2f |" % (
        name, prf(f["braille rules"]), prf(f["kwdlc braille words"]), rules,
        100 * ex["all"]["exact"], 100 * ex["no_dl_kn"]["exact"])


def main() -> None:
    p = argparse.ArgumentParser(description="spacing figures of a model against the braille gold")
    p.add_argument("--gold", required=True, type=Path)
    p.add_argument("--model", required=True, nargs="+")
    p.add_argument("--json", type=Path)
    a = p.parse_args()
    import kotori_py
    gold = [json.loads(line) for line in open(a.gold, encoding="utf-8")]
    results = {}
    print("| model | braille rules P / R / F1 % | KWDLC braille words P / R / F1 % | "
          + " | ".join(RULES) + " | exact raw all % | exact raw no_dl_kn % |")
    for path in a.model:
        pred = kotori_py.Predictor(path)
        hyps = {}
        for g in gold:
            r = pred.predict(g["text"])
            hyps[g["id"]] = (r.kana, list(r.kana_to_source))
        results[path] = spacing_figures(gold, hyps)
        print(table_row(Path(path).name, results[path]), flush=True)
    if a.json:
        a.json.write_text(json.dumps(results, ensure_ascii=False, indent=1) + "\n",
                          encoding="utf-8")


if __name__ == "__main__":
    main()
