"""Packaging a trained model again with a new word dictionary, without its training cache: the
classifier, boundary model and tables are read back from the model file, the dictionary is
chosen again from the word lists and the training text as the build chooses it, and the file is
written anew. The dictionary margin is part of the weights already and is not added twice.

    python -m kotori_train.repack --model models/basic_data_7.kbm --out work/w7.kbm \\
        --annotated work/aozora_mecab.jsonl

`--prune` drops small classifier weights first and `--trees N` keeps a tree boundary's first N
trees; with `--keep-dictionary` that is all it does: a model over its size or time budget is
brought under it without training it again. `--person-names` adds every family and given name
that the dictionary lacks, without a reading, and mends the readings of names that no name list
confirms (`names.with_person_names`): the predictor sets the blanks around a personal name only
where the dictionary matches it. `--number-words` adds the words holding a digit kanji that are
no numbers (`number_words.dictionary_words`: 一石二鳥, 三日月, 六本木) which the model misreads
alone: in the dictionary their numerals read as the word's. `--context-words` adds the words of
the dictionary's sources that the model misreads where the training text has them
(`context_words`: ほうれん草 in ほうれん草を茹でる).

The training text gives the dictionary its corpus words and the names found in it; pass the
same KWDLC folder and annotated file the model was trained with. `--lexicon-margin` replaces the
margin as well.
"""
from __future__ import annotations

import argparse
import dataclasses
import json
import logging
import time
from pathlib import Path
from types import SimpleNamespace

import numpy as np

from . import kanjidic, labels, lexicon, names, number_words
from .build import (MARK_KINDS, Config, _add_lexicon_margin, dictionary_words, predictor_of,
                    select_dictionary)
from .kbm import CscWeights, KbmModel, LinearBoundary, TreeBoundary, write_kbm
from .kbm_reader import read_kbm
from .text import normalise, text_units

log = logging.getLogger("kotori_train")
#: The key of a unit's own dictionary mark, which carries the margin.
MARK_KIND = min(MARK_KINDS)


def _texts(cfg: Config):
    for line in open(cfg.kwdlc_dir / "train.jsonl", encoding="utf-8"):
        yield json.loads(line)["text"]
    if cfg.annotated:
        for line in open(cfg.annotated, encoding="utf-8"):
            yield json.loads(line)["text"]


def set_lexicon_margin(model: KbmModel, margin: float) -> None:
    """Replaces the dictionary margin of a model file (the last two columns, the keys of marks 1
    and 2) by `margin`. Classes requantised for the old margin keep their coarser scale."""
    n = len(model.features) - 2
    marks = [f for f in model.features if f.key.kind == MARK_KIND]
    if sorted(f.column for f in marks) != [n, n + 1]:
        raise ValueError("the model has no dictionary margin in its last two columns")
    model.features = [f for f in model.features if f.key.kind != MARK_KIND]
    colptr = np.asarray(model.csc.colptr)
    end = int(colptr[n])
    model.csc = CscWeights(colptr[:n + 1], np.asarray(model.csc.rowind)[:end],
                           np.asarray(model.csc.weights)[:end])
    b = model.boundary
    if isinstance(b, LinearBoundary):
        model.boundary = LinearBoundary(b.weight_scale, np.asarray(b.weights)[:n], b.spare, b.bias)
    _add_lexicon_margin(model, margin)


def prune_weights(model: KbmModel, threshold: float) -> int:
    """Drops the classifier weights smaller in magnitude than `threshold` (as the build's
    `--prune` does before quantising; here the quantised weight times its class's scale), and
    returns how many went. The dictionary margin's weights are far above any threshold."""
    colptr = np.asarray(model.csc.colptr, dtype=np.int64)
    rowind = np.asarray(model.csc.rowind)
    weights = np.asarray(model.csc.weights)
    keep = np.abs(weights * np.asarray(model.class_scale)[rowind]) >= threshold
    kept_before = np.concatenate([[0], np.cumsum(keep)])
    model.csc = CscWeights(kept_before[colptr], rowind[keep], weights[keep])
    return int(len(keep) - keep.sum())


def keep_trees(model: KbmModel, rounds: int) -> int:
    """Keeps the first `rounds` trees of a tree boundary: what that many boosting rounds give
    (the learning rate is constant), scored that much faster. Returns how many went."""
    b = model.boundary
    if not isinstance(b, TreeBoundary):
        raise ValueError("the model's boundary is linear: it has no trees")
    model.boundary = dataclasses.replace(b, trees=list(b.trees[:rounds]))
    return max(0, len(b.trees) - rounds)


def _runs(cfg: Config):
    return names.kanji_runs(SimpleNamespace(units=text_units(normalise(t)[0]))
                            for t in _texts(cfg))


def repack(cfg: Config, model_path: Path, out_path: Path, margin: float | None = None,
           prune: float | None = None, keep_dictionary: bool = False,
           trees: int | None = None, person_names: bool = False,
           with_number_words: bool = False, with_context_words: bool = False) -> dict:
    t0 = time.time()
    model = read_kbm(model_path)
    before = len(model.names)
    if margin is not None:
        set_lexicon_margin(model, margin)
    pruned = prune_weights(model, prune) if prune else 0
    trees_dropped = keep_trees(model, trees) if trees else 0
    if not keep_dictionary or person_names or with_number_words or with_context_words:
        # split by KANJIDIC
        labels.use_kanjidic(kanjidic.load(), kanjidic.load_name_readings())
    runs = _runs(cfg) if not keep_dictionary or person_names or with_context_words else None
    if not keep_dictionary or with_context_words:
        name_dict, misread_only, doubtful = dictionary_words(cfg, runs)
    if not keep_dictionary:
        model.names = []  # the classifier reads every word alone, without a dictionary
        if name_dict.entries():
            model.names = select_dictionary(model, name_dict, misread_only,
                                            cfg.lexicon_confidence, doubtful)
    added = mended = 0
    if person_names:
        model.names, added, mended = names.with_person_names(
            model.names, names.person_readings(), names.unidic_person_names(),
            runs, set(lexicon.load_edict()))
    numbers_added = 0
    if with_number_words:
        predictor = predictor_of(model)
        model.names, numbers_added = number_words.with_number_words(
            model.names, number_words.dictionary_words(),
            lambda s: predictor.predict(s).kana.replace(" ", ""))
    context_added = context_guards = 0
    if with_context_words:
        model.names, context_added, context_guards = _context_words(cfg, model, name_dict)
    write_kbm(model, out_path)
    report = {"model": str(model_path), "entries before": before, "entries": len(model.names),
              "person names added": added, "name readings mended": mended,
              "number words added": numbers_added,
              "context words added": context_added, "their guards added": context_guards,
              "weights pruned": pruned, "trees dropped": trees_dropped,
              "size_bytes": out_path.stat().st_size,
              "seconds": round(time.time() - t0)}
    log.info("wrote %s: %d dictionary entries (%d before), %d bytes", out_path,
             len(model.names), before, report["size_bytes"])
    return report


def _context_words(cfg: Config, model: KbmModel, sources) -> tuple:
    """`context_words.with_context_words` over the training text, read by the model as it
    stands (with the words added above) and compared in the shared scorer's canonical form."""
    import itertools
    from . import SHARED_DIR
    from .context_words import with_context_words
    from .coverage import annotated_sentences, kwdlc_sentences
    from .evaluate import _scorer
    scorer = _scorer(str(SHARED_DIR / "tools" / "reading_eval.py"))
    predictor = predictor_of(model)

    def read(text):
        r = predictor.predict(text)
        return r.kana, list(r.kana_to_source)
    sentences = itertools.chain(kwdlc_sentences(cfg.kwdlc_dir / "train.jsonl"),
                                annotated_sentences(cfg.annotated) if cfg.annotated else ())
    return with_context_words(model.names, sources, sentences, read,
                              lambda a, b: scorer.canonical(a) == scorer.canonical(b))


def main(argv: list[str] | None = None) -> None:
    p = argparse.ArgumentParser(prog="kotori_train.repack", description=__doc__.split("\n\n")[0])
    p.add_argument("--model", type=Path, required=True)
    p.add_argument("--out", type=Path, required=True)
    p.add_argument("--kwdlc", type=Path, default=Config.kwdlc_dir)
    p.add_argument("--annotated", type=Path, default=None)
    p.add_argument("--no-edict", action="store_true", help="no EDICT words in the dictionary")
    p.add_argument("--no-unidic", action="store_true",
                   help="no UniDic words, stems or inflected forms in the dictionary")
    p.add_argument("--places", action="store_true",
                   help="ENAMDICT place names in the dictionary (window 7 exceeds 25 MB)")
    p.add_argument("--lexicon-confidence", type=float, default=Config.lexicon_confidence)
    p.add_argument("--lexicon-margin", type=float, default=None,
                   help="a new dictionary margin (default: keep the model's)")
    p.add_argument("--prune", type=float, default=None,
                   help="drop classifier weights of smaller magnitude (to fit a size budget)")
    p.add_argument("--trees", type=int, default=None,
                   help="keep the first N trees of a tree boundary (N boosting rounds)")
    p.add_argument("--keep-dictionary", action="store_true",
                   help="keep the model's dictionary as it is instead of choosing it again")
    p.add_argument("--person-names", action="store_true",
                   help="every family and given name in the dictionary (the blanks around names)")
    p.add_argument("--number-words", action="store_true",
                   help="the words holding a digit kanji that are no numbers and that the model "
                        "misreads (一石二鳥, 三日月)")
    p.add_argument("--context-words", action="store_true",
                   help="the dictionary's source words that the model misreads where the "
                        "training text has them (ほうれん草を茹でる)")
    a = p.parse_args(argv)
    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    cfg = Config(kwdlc_dir=a.kwdlc, annotated=a.annotated, edict=not a.no_edict,
                 unidic=not a.no_unidic, places=a.places,
                 lexicon_confidence=a.lexicon_confidence)
    report = repack(cfg, a.model, a.out, a.lexicon_margin, a.prune, a.keep_dictionary, a.trees,
                    a.person_names, a.number_words, a.context_words)
    print(json.dumps(report, ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
