"""Command line: python -m kotori_train build --window 7 --out models/basic_data_7.kbm"""
from __future__ import annotations

import argparse
import json
import logging
from pathlib import Path

from .build import Config, build


def main() -> None:
    p = argparse.ArgumentParser(prog="kotori_train")
    sub = p.add_subparsers(dest="command", required=True)
    b = sub.add_parser("build", help="train a model and write it as .kbm")
    b.add_argument("--window", type=int, choices=(4, 5, 7), default=7)
    b.add_argument("--out", type=Path, required=True)
    b.add_argument("--seed", type=int, default=1)
    b.add_argument("--kwdlc", type=Path, default=Config.kwdlc_dir)
    b.add_argument("--annotated", type=Path, default=None,
                   help="MeCab-annotated sentences from `annotate`")
    b.add_argument("--annotated-limit", type=int, default=0)
    b.add_argument("--gold-weight", type=float, default=Config.gold_weight,
                   help="weight of a KWDLC training sentence against an annotated one")
    b.add_argument("--iters", type=int, default=Config.iters)
    b.add_argument("--l2", type=float, default=Config.l2,
                   help="ridge penalty of the classifier and the boundary model")
    b.add_argument("--boundary", choices=("linear", "trees"), default=Config.boundary,
                   help="the boundary model's form (trees need lightgbm)")
    b.add_argument("--boundary-l2", type=float, default=None,
                   help="ridge penalty of the linear boundary model (default: --l2)")
    b.add_argument("--trees", type=int, default=Config.trees, help="rounds of the tree boundary")
    b.add_argument("--leaves", type=int, default=Config.leaves, help="leaves per boundary tree")
    b.add_argument("--max-features", type=int, default=Config.max_features)
    b.add_argument("--prune", type=float, default=Config.prune,
                   help="drop classifier weights of smaller magnitude")
    b.add_argument("--boost", type=float, default=Config.boost,
                   help="how far hiragana and numeral kanji keep other labels below their own")
    b.add_argument("--negatives", type=int, default=Config.negatives,
                   help="other labels each hiragana or numeral row is trained against")
    b.add_argument("--no-names", action="store_true", help="no word and name dictionary")
    b.add_argument("--no-edict", action="store_true", help="no EDICT words in the dictionary")
    b.add_argument("--no-unidic", action="store_true",
                   help="no UniDic words, stems or inflected forms in the dictionary")
    b.add_argument("--places", action="store_true",
                   help="ENAMDICT place names in the dictionary (window 7 exceeds 25 MB)")
    b.add_argument("--lexicon-margin", type=float, default=Config.lexicon_margin,
                   help="how far dictionary words lower the classifier's scores")
    b.add_argument("--lexicon-confidence", type=float, default=Config.lexicon_confidence,
                   help="leave out dictionary words the classifier reads right this surely")
    b.add_argument("--no-calendar", action="store_true",
                   help="leave out the generated dates and kanji numbers")
    b.add_argument("--cache", type=Path, default=None,
                   help="trained weights (.npz): written after training, reused when present")
    b.add_argument("--report", type=Path, default=None, help="write the training report (JSON)")
    a = sub.add_parser("annotate", help="annotate Aozora Bunko sentences with MeCab + UniDic")
    a.add_argument("--aozora", type=Path, required=True)
    a.add_argument("--out", type=Path, required=True)
    a.add_argument("--chars", type=int, default=4_000_000)
    a.add_argument("--seed", type=int, default=1)
    g = sub.add_parser("gold", help="a KWDLC split with word starts by the full braille rules")
    g.add_argument("--split", default="dev")
    g.add_argument("--kwdlc", type=Path, default=Config.kwdlc_dir)
    g.add_argument("--out", type=Path, required=True)
    args = p.parse_args()
    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    if args.command == "gold":
        from .gold import write_gold
        counts = write_gold(args.kwdlc / f"{args.split}.jsonl", args.out)
        logging.info("wrote %s: %s", args.out, counts)
        return
    if args.command == "annotate":
        from .annotate import annotate_aozora
        n = annotate_aozora(args.aozora, args.out, args.chars, args.seed)
        logging.info("annotated %d sentences", n)
        return
    cfg = Config(window=args.window, seed=args.seed, kwdlc_dir=args.kwdlc,
                 annotated=args.annotated, annotated_limit=args.annotated_limit,
                 gold_weight=args.gold_weight,
                 iters=args.iters, l2=args.l2, max_features=args.max_features, names=not args.no_names,
                 edict=not args.no_edict, unidic=not args.no_unidic,
                 places=args.places, lexicon_margin=args.lexicon_margin,
                 lexicon_confidence=args.lexicon_confidence,
                 calendar=not args.no_calendar, cache=args.cache, prune=args.prune,
                 boost=args.boost, negatives=args.negatives, boundary=args.boundary,
                 boundary_l2=args.boundary_l2, trees=args.trees, leaves=args.leaves)
    build(cfg, args.out)
    text = json.dumps(cfg.report, ensure_ascii=False, indent=1)
    if args.report:
        args.report.write_text(text + "\n", encoding="utf-8")
    print(text)


if __name__ == "__main__":
    main()
