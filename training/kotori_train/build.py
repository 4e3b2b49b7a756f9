"""From corpora to a .kbm file: labelling, features, training, pruning, calibration, writing."""
from __future__ import annotations

import itertools
from array import array
import logging
import random
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np
import scipy.sparse as sp

from . import SHARED_DIR, boundary_trees, calibrate, corpora, kanjidic, labels, lexicon, names
from . import number_words
from .features import to_feature_key, unit_features, window_kinds
from .kbm import CscWeights, Feature, KbmModel, LinearBoundary, SingleCharRecord, TreeBoundary
from .kbm import write_kbm
from .labels import CONTINUE, SILENT
from .text import DIGIT, HIRAGANA, KANJI, NUMERAL, text_units, to_katakana
from .train import Rows, quantise, train_boundary, train_classifier

log = logging.getLogger("kotori_train")

#: Unit types whose reading the predictor takes from the classifier.
CLASSIFIED = (HIRAGANA, KANJI, NUMERAL, DIGIT)
#: Of these, the ones the single-character table restricts; the others compete over all labels.
RESTRICTED = (KANJI, DIGIT)


@dataclass
class Config:
    window: int = 7
    seed: int = 1
    kwdlc_dir: Path = SHARED_DIR / "data" / "kwdlc"
    annotated: Path | None = None  # MeCab-annotated sentences (annotate.py)
    annotated_limit: int = 0  # sentences of it to use, 0: all
    gold_weight: float = 3.0
    hiragana_sample: float = 0.1  # share of plain hiragana units kept as classifier rows
    min_count: float = 2.0  # occurrences in the training units
    l2: float = 1.0  # ridge penalty of the classifier and the boundary model
    iters: int = 150
    boundary_iters: int = 150
    boundary: str = "linear"  # or "trees" (boundary_trees.py), the two forms of the file
    boundary_l2: float | None = None  # ridge penalty of the linear boundary; None: l2
    trees: int = 300  # rounds of the tree boundary
    leaves: int = 63  # leaves per tree
    prune: float = 0.05  # classifier weights below this magnitude are dropped
    max_features: int = 700_000
    names: bool = True  # the word and name dictionary (lexicon.py)
    edict: bool = True  # EDICT words in it
    unidic: bool = True  # UniDic's words, verb and adjective stems and inflected forms in it
    #: ENAMDICT place names in it: 90 000 more entries for window 7, 2.9 MB, over its budget
    places: bool = False
    #: Every unit of a dictionary word has its class scores lowered by this much, so that the
    #: dictionary's reading wins unless the classifier's own confidence is above logistic(margin).
    lexicon_margin: float = 2.9
    #: A dictionary word that the classifier reads right on its own, every unit at least this
    #: sure, is left out (see lexicon.corrections); 0 keeps only the words it misreads.
    lexicon_confidence: float = 0.9
    #: generated dates (windows 5 and 7) and kanji numbers (every window), see _sentences
    calendar: bool = True
    boost: float = 6.0  # see _separate_unrestricted
    negatives: int = 8  # other labels drawn into each hiragana or numeral row, see below
    cache: Path | None = None  # trained weights, reused when the file exists
    report: dict = field(default_factory=dict)


def _is_classified(u) -> bool:
    return u.type in CLASSIFIED or u.first in "ヵヶ"


class FeatureIndex:
    def __init__(self, kinds: frozenset[int]):
        self.kinds = kinds
        self.ids: dict[tuple, int] = {}
        self.counts: list[float] = []

    def encode(self, keys: list[tuple], weight: float, grow: bool) -> list[int]:
        out = []
        for k in keys:
            if k[0] not in self.kinds:
                continue
            i = self.ids.get(k)
            if i is None:
                if not grow:
                    continue
                i = self.ids[k] = len(self.counts)
                self.counts.append(0.0)
            self.counts[i] += 1
            out.append(i)
        return out


def _sentences(cfg: Config, split: str) -> list[corpora.Sentence]:
    # Window 4 does not see two units back, so its 日 cannot tell 二十日 (ハツカ) from 三十日
    # (30ニチ), nor a date's 一日 (ツイタチ) from 一日 (1ニチ): day words of several numerals
    # and generated dates would only teach its 日 and the numerals before it to disagree
    # (ハツニチ, ツイニチ), so it learns neither and reads such days as numbers.
    sees_day_words = cfg.window >= 5
    out = list(corpora.read_kwdlc(cfg.kwdlc_dir / f"{split}.jsonl",
                                  cfg.gold_weight if split == "train" else 1.0, sees_day_words))
    if split == "train" and cfg.annotated:
        it = corpora.read_annotated(cfg.annotated, 1.0, sees_day_words)
        if cfg.annotated_limit:
            it = itertools.islice(it, cfg.annotated_limit)
        out.extend(it)
    if split == "train" and cfg.calendar and sees_day_words:
        out.extend(corpora.calendar_sentences())
    if split == "train" and cfg.calendar:
        out.extend(corpora.number_sentences())
    return out


def build(cfg: Config, out_path: Path) -> KbmModel:
    t0 = time.time()
    labels.use_kanjidic(kanjidic.load(), kanjidic.load_name_readings())
    corpora.use_number_words(number_words.load())
    train = _sentences(cfg, "train")
    dev = _sentences(cfg, "dev")
    cfg.report["sentences"] = {"train": len(train), "dev": len(dev)}
    log.info("labelled %d train, %d dev sentences in %.0f s", len(train), len(dev),
             time.time() - t0)
    name_dict, misread_only, doubtful = dictionary_words(cfg, names.kanji_runs(train))
    log.info("dictionary of %d words and names", len(name_dict.entries()))

    # Label inventory and the labels each character takes.
    char_labels: dict[str, dict[str, float]] = {}
    for s in train:
        for u, lab in zip(s.units, s.labels):
            # A label that is not a reading (a symbol or kanji an annotator kept as the
            # reading) is no label at all: the unit gives no training row.
            if (lab is not None and _is_classified(u) and len(lab.encode()) <= 255
                    and _is_reading(lab)):
                d = char_labels.setdefault(u.text, {})
                d[lab] = d.get(lab, 0.0) + s.weight
    label_list = sorted({lab for d in char_labels.values() for lab in d} | {CONTINUE, SILENT})
    label_id = {lab: k for k, lab in enumerate(label_list)}
    n_labels = len(label_list)
    log.info("%d labels over %d characters", n_labels, len(char_labels))

    rng = random.Random(cfg.seed)
    # Hiragana and numeral kanji compete over every label at prediction time. Trained over their
    # own labels only, a label such as ヲ never meets another unit and learns large weights on
    # what all hiragana share (their type, the bias key), then wins on every other hiragana or
    # numeral. So each of their rows also meets `negatives` labels drawn from those that
    # hiragana and numerals take.
    neg_rng = random.Random(cfg.seed + 1)
    pool = sorted({label_id[lab] for text, d in char_labels.items()
                   if text_units(text)[0].type not in RESTRICTED for lab in d})
    # A numeral's row meets every label a numeral takes: the few digit and place-value labels
    # (マン, オク, 00) otherwise rarely meet 百 or 千 and can win there on their neighbours'
    # weights alone (三百五十 read as 3マン50).
    numeral_pool = sorted({label_id[lab] for s in train for u, lab in zip(s.units, s.labels)
                           if u.type == NUMERAL and lab in label_id})
    # The name-mark keys are left to the dictionary margin (_add_lexicon_margin): learned
    # weights on them would turn the dictionary into evidence for particular labels.
    index = FeatureIndex(window_kinds(cfg.window) - MARK_KINDS)

    def candidates(u) -> list[int]:
        seen = char_labels.get(u.text, {})
        cands = {label_id[c] for c in seen if c in label_id}
        if u.type not in RESTRICTED:
            cands |= {label_id[CONTINUE], label_id[SILENT]}
            if u.type == HIRAGANA and to_katakana(u.text) in label_id:
                cands.add(label_id[to_katakana(u.text)])
            if u.type == NUMERAL:
                cands.update(numeral_pool)
        return sorted(cands)

    def featurise(sents, grow: bool, sample: bool):
        # Typed arrays: as lists of Python ints these took several times the memory.
        rows = {"fp": array("q", [0]), "f": array("q"), "g": array("q"), "cp": array("q", [0]),
                "c": array("q"), "w": array("d"), "ref": []}
        bnd = {"fp": array("q", [0]), "f": array("q"), "y": array("b")}
        for si, s in enumerate(sents):
            keys = unit_features(s.units, [0] * len(s.units))
            for i, (u, lab) in enumerate(zip(s.units, s.labels)):
                ids = index.encode(keys[i], s.weight, grow)
                if s.blank_after is not None:
                    bnd["f"].extend(ids)
                    bnd["fp"].append(len(bnd["f"]))
                    bnd["y"].append(s.blank_after[i])
                if lab is None or not _is_classified(u) or lab not in label_id:
                    continue
                if (sample and u.type == HIRAGANA and u.first not in "はへう"
                        and rng.random() >= cfg.hiragana_sample):
                    continue
                c = candidates(u)
                if sample and u.type not in RESTRICTED and cfg.negatives and pool:
                    c = sorted(set(c) | set(neg_rng.sample(pool, min(cfg.negatives, len(pool)))))
                if label_id[lab] not in c:
                    c = sorted(set(c) | {label_id[lab]})
                rows["f"].extend(ids)
                rows["fp"].append(len(rows["f"]))
                rows["g"].append(label_id[lab])
                rows["c"].extend(c)
                rows["cp"].append(len(rows["c"]))
                rows["w"].append(s.weight)
                rows["ref"].append((si, i))
        return rows, bnd

    train_rows, train_bnd = featurise(train, True, True)
    del train  # the rows hold all that training needs of it
    log.info("%d classifier rows, %d boundary rows, %d features (%.0f s)",
             len(train_rows["g"]), len(train_bnd["y"]), len(index.counts), time.time() - t0)

    # Frequency pruning: keep features seen often enough, up to the budget.
    counts = np.array(index.counts)
    order = np.argsort(-counts, kind="stable")
    keep = np.sort(order[counts[order] >= cfg.min_count][: cfg.max_features])
    remap = np.full(len(counts), -1, dtype=np.int64)
    remap[keep] = np.arange(len(keep))
    n_feat = len(keep)
    keys_by_id = [None] * len(counts)
    for k, i in index.ids.items():
        keys_by_id[i] = k

    def to_rows(r) -> Rows:
        fp = np.array(r["fp"], dtype=np.int64)
        f = remap[np.array(r["f"], dtype=np.int64)] if r["f"] else np.zeros(0, np.int64)
        ok = f >= 0
        n_per = np.add.reduceat(ok, fp[:-1]) if len(f) else np.zeros(len(fp) - 1, np.int64)
        n_per[np.diff(fp) == 0] = 0
        return Rows(np.concatenate([[0], np.cumsum(n_per)]), f[ok],
                    np.array(r["g"], dtype=np.int64), np.array(r["cp"], dtype=np.int64),
                    np.array(r["c"], dtype=np.int64), np.array(r["w"], dtype=np.float64))

    if cfg.cache and cfg.cache.exists():
        z = np.load(cfg.cache)
        support, wts, bias, bw, bb = (z[k] for k in ("support", "wts", "bias", "bw", "bb"))
        log.info("trained weights from %s", cfg.cache)
    else:
        rows = to_rows(train_rows)
        del train_rows
        support, wts, bias = train_classifier(rows, n_labels, cfg.l2, cfg.iters)
        log.info("classifier: %d parameters (%.0f s)", len(support), time.time() - t0)
        bx = _csr(train_bnd, remap, n_feat)
        bl2 = cfg.l2 if cfg.boundary_l2 is None else cfg.boundary_l2
        bw, bb = train_boundary(bx, np.array(train_bnd["y"]), bl2, cfg.boundary_iters)
        log.info("boundary model trained (%.0f s)", time.time() - t0)
        if cfg.cache:
            np.savez(cfg.cache, support=support, wts=wts, bias=bias, bw=bw, bb=np.array(bb))

    support, wts = _separate_unrestricted(support, wts, char_labels, numeral_pool, label_id,
                                          index, remap, n_labels, cfg.boost)

    # Prune and quantise the classifier per class; the boundary weights with one scale.
    big = np.abs(wts) >= cfg.prune
    feat_of, lab_of, w_kept = support[big] // n_labels, support[big] % n_labels, wts[big]
    scales = np.ones(n_labels)
    q = np.zeros(len(w_kept), dtype=np.int8)
    for k in np.unique(lab_of):
        sel = lab_of == k
        scales[k], q[sel] = quantise(w_kept[sel])
    nz = q != 0
    feat_of, lab_of, q = feat_of[nz], lab_of[nz], q[nz]
    b_scale, bq = quantise(bw)
    if cfg.boundary == "trees":
        bq[:] = 0  # the trees hold their own keys
    used = np.zeros(n_feat, dtype=bool)
    used[feat_of] = True
    used |= bq != 0
    col = np.cumsum(used) - 1
    n_cols = int(used.sum())
    order = np.lexsort((lab_of, col[feat_of]))
    feat_of, lab_of, q = col[feat_of][order], lab_of[order], q[order]
    colptr = np.searchsorted(feat_of, np.arange(n_cols + 1)).astype(np.uint32)
    model_keys = [keys_by_id[keep[j]] for j in np.nonzero(used)[0]]

    model = KbmModel(
        labels=label_list,
        features=[Feature(to_feature_key(k), c) for c, k in enumerate(model_keys)],
        class_scale=scales.astype(np.float32),
        csc=CscWeights(colptr, lab_of.astype(np.uint16), q),
        class_bias=bias.astype(np.float32),
        boundary=LinearBoundary(np.float32(b_scale), bq[used], 0.0, float(bb))
        if cfg.boundary == "linear" else _tree_boundary(train_bnd, keys_by_id, remap, cfg),
        names=[],
        single_chars=_single_chars(char_labels, label_id),
    )
    # Calibrate the winning label's confidence on dev, then report.
    dev_rows, dev_bnd = featurise(dev, False, False)
    a, b = calibrate.fit_and_apply(model, dev, dev_rows, keys_by_id, label_list, cfg.report)
    log.info("calibration: confidence = logistic(%.3f * score + %.3f)", a, b)
    if name_dict.entries():
        model.names = select_dictionary(model, name_dict, misread_only, cfg.lexicon_confidence,
                                        doubtful)
        _add_lexicon_margin(model, cfg.lexicon_margin)
        cfg.report["lexicon"] = {"entries": len(model.names), "margin": cfg.lexicon_margin}
    write_kbm(model, out_path)
    cfg.report["size_bytes"] = out_path.stat().st_size
    cfg.report["features"] = n_cols
    cfg.report["nonzero"] = int(len(q))
    cfg.report["seconds"] = round(time.time() - t0)
    log.info("wrote %s: %d bytes, %d features, %d labels, %d weights (%.0f s)", out_path,
             out_path.stat().st_size, n_cols, n_labels, len(q), time.time() - t0)
    return model


#: The name-mark templates: this unit's, the previous unit's and the next unit's mark.
MARK_KINDS = frozenset({0xC3, 0xC4, 0xC5})


def dictionary_words(cfg: Config, runs) -> tuple[names.NameDictionary, set[str], set[str]]:
    """The word dictionary before selection, from the training text (the KWDLC and annotated
    morphemes, and `runs`, its kanji runs: `names.kanji_runs`) and the word lists; the words in
    it that the training text does not show (other people's names and place names, UniDic
    words), which `select_dictionary` keeps only where the classifier misreads them; and the
    people's names of several readings, which it keeps without a reading, so that the margin
    lowers the confidence of whatever the classifier reads there. Names and UniDic words that
    the training text shows only inside longer kanji runs are left out (`names.inside_words`)."""
    if not cfg.names:
        return names.NameDictionary([]), set(), set()
    morphemes = itertools.chain(
        corpora.kwdlc_morphemes(cfg.kwdlc_dir / "train.jsonl", cfg.gold_weight),
        corpora.annotated_morphemes(cfg.annotated) if cfg.annotated else ())
    words = lexicon.corpus_readings(morphemes)
    edict, unidic_words, unidic_forms = {}, {}, {}
    if cfg.edict:
        try:
            edict = lexicon.load_edict()
        except OSError:
            log.warning("no EDICT at %s", lexicon.EDICT_PATH)
    try:
        if cfg.unidic:
            unidic_words, unidic_forms = lexicon.load_unidic()
    except OSError:
        log.warning("no UniDic lexicon at %s", lexicon.UNIDIC_LEXICON)
    try:
        others = {**(names.place_names() if cfg.places else {}), **names.person_names()}
        doubtful = dict.fromkeys(names.doubtful_person_names())
    except OSError:
        others, doubtful = {}, {}
    in_text = names.build_dictionary(runs)
    seen = set(words) | set(edict) | set(unidic_forms)
    unidic_words = {s: r for s, r in unidic_words.items() if s not in seen}
    seen |= set(unidic_words) | {s for s, _ in in_text.entries()}
    others = {s: r for s, r in others.items() if s not in seen}
    doubtful = {s: r for s, r in doubtful.items() if s not in seen and s not in others}
    for table in (unidic_words, others, doubtful):
        for s in names.inside_words(table, runs):
            del table[s]
    # Neither the names nor UniDic's words (many of them names too) are in the training text.
    unidic_words, others = ({s: pieces for s, r in table.items()
                             if (pieces := labels.unit_readings(s, r, name=True)) is not None}
                            for table in (unidic_words, others))
    log.info("dictionary sources: %d training words, %d UniDic stems and inflected forms, "
             "%d EDICT words, %d UniDic words, %d names in the text, %d other names, "
             "%d names of several readings", len(words), len(unidic_forms), len(edict),
             len(unidic_words), len(in_text.entries()), len(others), len(doubtful))
    return (lexicon.build_lexicon(words, unidic_forms, edict, unidic_words, in_text, others,
                                  doubtful),
            set(others) | set(unidic_words), set(doubtful))


def select_dictionary(model: KbmModel, name_dict: names.NameDictionary, misread_only: set[str],
                      confidence: float, doubtful: set[str] = frozenset()) -> list:
    """The records of the words worth their margin (`lexicon.corrections`): those the model's
    classifier, reading each word alone, misreads or reads less surely than `confidence`, of
    `misread_only` those it misreads (alone, a name is seldom read surely, and there are many:
    the names and words the training text does not show would not fit the budget), and the
    `doubtful` words without a reading."""
    entries = name_dict.entries()
    read = _reader(model)
    if read is not None:
        def needed(surface, readings):
            kana, sure = read(surface)
            return kana != "".join(readings) or (sure < confidence
                                                 and surface not in misread_only)
        entries = lexicon.corrections(entries, needed, doubtful)
    log.info("dictionary: %d of %d words and names kept", len(entries), len(name_dict.entries()))
    return names.NameDictionary(entries).records()


def predictor_of(model: KbmModel):
    """A kotori_py.Predictor of the model as it stands in memory (written to a passing file)."""
    import kotori_py
    with tempfile.TemporaryDirectory() as d:
        path = Path(d) / "model.kbm"
        write_kbm(model, path)
        return kotori_py.Predictor(str(path))


def _reader(model: KbmModel):
    """surface -> (the reading the model gives it on its own, through the real predictor, and
    the lowest confidence in it); None when the kotori_py module is not installed."""
    try:
        predictor = predictor_of(model)
    except ImportError:
        log.warning("kotori_py is not installed: every dictionary word is kept")
        return None

    def read(surface: str) -> tuple[str, float]:
        r = predictor.predict(surface)
        return r.kana.replace(" ", ""), min(r.confidences, default=1.0)
    return read


def _add_lexicon_margin(model: KbmModel, margin: float) -> None:
    """Keys of mark 1 and 2 (a unit inside a dictionary word) that lower every class score by
    `margin`. The same amount for every class leaves the classifier's choice as it was and
    only lowers its confidence, below 0.5 unless it was above logistic(margin): then the
    predictor reads the unit from the dictionary where the two differ. Classes whose scale is
    too fine to hold -margin in int8 are requantised to a coarser one first."""
    scale = np.asarray(model.class_scale, dtype=np.float64)
    colptr = np.asarray(model.csc.colptr, dtype=np.int64)
    rowind = np.asarray(model.csc.rowind, dtype=np.int64)
    weights = np.asarray(model.csc.weights, dtype=np.int64)
    need = margin / 127
    coarse = scale < need
    if coarse.any():
        sel = coarse[rowind]
        weights[sel] = np.clip(np.rint(weights[sel] * scale[rowind[sel]] / need), -127, 127)
        scale[coarse] = need
    q = np.clip(np.rint(-margin / scale), -127, -1).astype(np.int64)
    n_classes, n = len(scale), len(colptr) - 1
    model.class_scale = scale.astype(np.float32)
    end = colptr[-1]
    model.csc = CscWeights(
        np.concatenate([colptr, [end + n_classes, end + 2 * n_classes]]).astype(np.uint32),
        np.concatenate([rowind, np.tile(np.arange(n_classes), 2)]).astype(np.uint16),
        np.concatenate([weights, q, q]).astype(np.int8))
    model.features = list(model.features) + [
        Feature(to_feature_key((0xC3, mark, 0, 0, 0, 0, 0, 0)), n + k)
        for k, mark in enumerate((1, 2))]
    b = model.boundary  # the marks say nothing of word boundaries
    if isinstance(b, TreeBoundary):
        return
    model.boundary = LinearBoundary(
        b.weight_scale, np.concatenate([np.asarray(b.weights), [0, 0]]).astype(np.int8),
        b.spare, b.bias)


def _tree_boundary(bnd, keys_by_id, remap, cfg: Config) -> TreeBoundary:
    """Trees over the boundary rows, one categorical column per template (boundary_trees.py),
    on the features that frequency pruning kept; the bias key, on every row, is left out."""
    fp = np.array(bnd["fp"], dtype=np.int64)
    f = np.array(bnd["f"], dtype=np.int64)
    ids = np.unique(f[remap[f] >= 0])
    ids = ids[[keys_by_id[i][0] != 0 for i in ids]]
    columns = boundary_trees.Columns.of([keys_by_id[i] for i in ids])
    col_of = {k: c for c, k in enumerate(columns.kinds)}
    id_col = np.full(len(keys_by_id), -1, dtype=np.int64)
    id_cat = np.zeros(len(keys_by_id), dtype=np.float32)
    for i in ids:
        key = keys_by_id[i]
        id_col[i] = col_of[key[0]]
        id_cat[i] = columns.categories[key]
    x = np.full((len(fp) - 1, len(columns.kinds)), np.nan, dtype=np.float32)
    row = np.repeat(np.arange(len(fp) - 1), np.diff(fp))
    sel = id_col[f] >= 0
    x[row[sel], id_col[f[sel]]] = id_cat[f[sel]]
    booster = boundary_trees.train_trees(x, np.array(bnd["y"]), trees=cfg.trees,
                                         leaves=cfg.leaves, seed=cfg.seed)
    model = boundary_trees.to_tree_boundary(booster, columns)
    log.info("boundary trees: %d trees, %d vocabulary keys", len(model.trees),
             len(model.vocabulary))
    return model


def _is_reading(label: str) -> bool:
    if label in (CONTINUE, SILENT):
        return True
    return bool(label) and all("\u30a1" <= c <= "\u30fc" or "0" <= c <= "9" for c in label)


def _separate_unrestricted(support, wts, char_labels, numeral_pool, label_id, index, remap,
                           n_labels, boost):
    """Hiragana and numeral kanji compete over every label at prediction time, not only over the
    labels they take. So the hiragana type's key pushes every label down by `boost`, and each
    hiragana's own key lifts that character's labels back by the same amount: the scores of
    its labels are unchanged, all others fall `boost` below them. A numeral's own key is no
    such key (百 and 千 are numerals only next to another numeral, and kanji otherwise), but two
    keys come with every numeral and only with numerals, its type and its run length: each
    pushes the labels that no numeral takes (outside `numeral_pool`, which its training rows
    are ranked among) down by `boost`. One push was not enough: the 今日 reading キョー still
    beat every numeral reading of 六 in 六日, where little is learned for it. Each weight stays
    within `boost`, which keeps the classes' quantisation steps as fine as they were."""
    extra: dict[tuple[int, int], float] = {}

    def fid(key):
        i = index.ids.get(key)
        return int(remap[i]) if i is not None and remap[i] >= 0 else None

    def add(feature, labels_, amount):
        for k in labels_:
            extra[(feature, k)] = extra.get((feature, k), 0.0) + amount

    t = fid((0x50, 0, HIRAGANA, 0, 0, 0, 0, 0))
    if t is not None:
        add(t, range(n_labels), -boost)
    not_numeral = sorted(set(range(n_labels)) - set(numeral_pool))
    for key in [(0x50, 0, NUMERAL, 0, 0, 0, 0, 0)] + [(0xC1, run, 0, 0, 0, 0, 0, 0)
                                                     for run in range(1, 6)]:
        f = fid(key)
        if f is not None:
            add(f, not_numeral, -boost)
    for text, seen in char_labels.items():
        u = text_units(text)[0]
        if u.type != HIRAGANA:
            continue
        own = fid((0xA6, 0, 0, 0, 0, ord(u.first), ord(u.second), 0) if u.second
                  else (0x90, 0, 0, 0, 0, ord(u.first), 0, 0))
        if own is not None:
            add(own, {label_id[lab] for lab in {to_katakana(text)} | set(seen) if lab in label_id},
                boost)
    codes = np.array([f * n_labels + k for f, k in extra], dtype=np.int64)
    vals = np.array(list(extra.values()))
    allc = np.concatenate([support, codes])
    allw = np.concatenate([wts, vals])
    uniq, inv = np.unique(allc, return_inverse=True)
    return uniq, np.bincount(inv, weights=allw)


def _csr(b, remap, n_feat) -> sp.csr_matrix:
    fp = np.array(b["fp"], dtype=np.int64)
    f = remap[np.array(b["f"], dtype=np.int64)]
    r = np.repeat(np.arange(len(fp) - 1), np.diff(fp))
    ok = f >= 0
    return sp.csr_matrix((np.ones(int(ok.sum())), (r[ok], f[ok])), shape=(len(fp) - 1, n_feat))


def _single_chars(char_labels, label_id) -> list[SingleCharRecord]:
    """Every label a kanji or a digit takes in training; KANJIDIC readings for other kanji."""
    from .text import char_type
    out = []
    for ch, d in sorted(char_labels.items()):
        if len(ch) == 1 and char_type(ord(ch)) in (KANJI, DIGIT):
            rs = sorted((lab for lab in d if _is_reading(lab)), key=lambda lab: (-d[lab], lab))
            if rs:
                out.append(SingleCharRecord(ch, rs[:255]))
    seen = set(char_labels)
    for ch, readings in sorted(labels._KANJIDIC.items()):
        if ch in seen or len(ch) != 1 or char_type(ord(ch)) != KANJI:
            continue
        rs = [r for r in dict.fromkeys(labels.convention(r) for r in readings) if r in label_id]
        if rs:
            out.append(SingleCharRecord(ch, rs[:255]))
    return out
