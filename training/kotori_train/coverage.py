"""Measurements of what a model reads wrong, beyond the character error rate:

- `errors`: on a gold file (KWDLC dev), the wrong kana that the model wrote with confidence at
  least 0.9, per 1 000 kana of its reading, and the words (gold morphemes) it misreads most often;
- `vocab`: vocabulary coverage, the share of a held-out list of dictionary words (UniDic's
  lexicon, EDICT, ENAMDICT people's and place names) that the model reads right in context.
  The list is held out by seed (`lexicon.held_out`): the word dictionary never holds its words,
  so the figure shows what the model reads of words it was not handed. `--dictionary-sample`
  measures a list of the same size that the dictionary may hold (`lexicon.held_in`) instead:
  what the classifier and the dictionary read together.

    python -m kotori_train.coverage errors --model models/basic_data_7.kbm --gold dev.jsonl
    python -m kotori_train.coverage vocab --model models/basic_data_7.kbm \
        --kwdlc train.jsonl --annotated work/aozora_mecab.jsonl

Readings are compared in the shared scorer's canonical form (its folds, its Levenshtein
alignment), so that a kana counts as wrong exactly where the scorer counts an edit.
"""
from __future__ import annotations

import argparse
import json
import sys
import unicodedata
from collections import Counter
from dataclasses import dataclass
from pathlib import Path
from typing import Iterable, Iterator

from . import SHARED_DIR
from .evaluate import _scorer, morpheme_readings

#: Confidence from which a wrong kana is the expensive error: the transcriber trusts it.
SURE = 0.9


def canonical_positions(text: str, scorer) -> tuple[str, list[int]]:
    """The scorer's canonical form of `text` and, for each of its characters, the index of the
    character of `text` it comes from. Every step of the canonical form keeps or drops single
    characters after NFKC, so the map is exact whenever NFKC keeps each character on its own;
    otherwise the positions fall back to a proportional guess (the form itself is the scorer's)."""
    chars, src = [], []
    for i, ch in enumerate(text):
        for c in unicodedata.normalize("NFKC", ch):
            chars.append(c)
            src.append(i)
    folded = scorer.canonical("".join(chars))
    # Drop exactly the characters the scorer drops (separators), keep the rest one to one.
    kept = [k for k, c in enumerate(chars) if not scorer.is_separator(scorer.to_katakana(c))]
    if len(kept) == len(folded):
        return folded, [src[k] for k in kept]
    n = max(len(text), 1)
    return folded, [min(n - 1, k * n // max(len(folded), 1)) for k in range(len(folded))]


def wrong_positions(ref: str, hyp: str) -> list[int]:
    """Indices of `hyp` that a minimal edit script substitutes or inserts against `ref`."""
    m, n = len(ref), len(hyp)
    d = [[0] * (n + 1) for _ in range(m + 1)]
    for i in range(m + 1):
        d[i][0] = i
    for j in range(n + 1):
        d[0][j] = j
    for i in range(1, m + 1):
        for j in range(1, n + 1):
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]))
    out = []
    i, j = m, n
    while i > 0 or j > 0:
        if i > 0 and j > 0 and d[i][j] == d[i - 1][j - 1] + (ref[i - 1] != hyp[j - 1]):
            if ref[i - 1] != hyp[j - 1]:
                out.append(j - 1)
            i, j = i - 1, j - 1
        elif j > 0 and d[i][j] == d[i][j - 1] + 1:
            out.append(j - 1)
            j -= 1
        else:
            i -= 1
    return sorted(out)


def sure_errors(gold: list[dict], hyps: dict, scorer, sure: float = SURE) -> dict:
    """Wrong kana written with confidence >= `sure`, per 1 000 kana of the readings, per subset
    of the scorer (all, no_dl, no_dl_kn). A hypothesis is {"reading", "confidences"}."""
    tally = {k: Counter() for k in scorer.SUBSETS}
    for g in gold:
        h = hyps[g["id"]]
        hyp, pos = canonical_positions(h["reading"], scorer)
        wrong = wrong_positions(scorer.canonical(g["reading"]), hyp)
        sure_wrong = sum(h["confidences"][pos[k]] >= sure for k in wrong)
        for subset in scorer.subset_of(g):
            t = tally[subset]
            t["kana"] += len(hyp)
            t["wrong"] += len(wrong)
            t["sure wrong"] += sure_wrong
    return {k: {"kana": t["kana"], "wrong": t["wrong"], "sure wrong": t["sure wrong"],
                "sure wrong per 1000": round(1000 * t["sure wrong"] / max(t["kana"], 1), 2)}
            for k, t in tally.items()}


def misread_words(gold: list[dict], hyps: dict, scorer, top: int = 30) -> list[dict]:
    """The gold morphemes misread most often: surface, gold reading, times misread and read,
    and the commonest wrong reading. Numerals and morphemes holding a digit or Latin letter are
    left out (the reference spells them out, the reading convention writes digits)."""
    wrong: dict[tuple[str, str], Counter] = {}
    seen: Counter = Counter()
    for g in gold:
        h = hyps[g["id"]]
        for m, ref, hyp in morpheme_readings(g, h["reading"], h["k2s"]):
            if m["pos2"] == "数詞" or any(c.isascii() or unicodedata.category(c) == "Nd" for c in
                                          unicodedata.normalize("NFKC", m["surface"])):
                continue
            key = (m["surface"], scorer.canonical(ref))
            seen[key] += 1
            if key[1] != scorer.canonical(hyp):
                wrong.setdefault(key, Counter())["".join(hyp.split())] += 1
    ranked = sorted(wrong.items(), key=lambda kv: (-sum(kv[1].values()), kv[0]))[:top]
    return [{"surface": s, "reading": r, "misread": sum(c.values()), "seen": seen[(s, r)],
             "as": c.most_common(1)[0][0]} for (s, r), c in ranked]


def predict_all(model: str, texts: Iterable[tuple[str, str]]) -> dict:
    """id -> {"reading", "confidences", "k2s"} of the model for (id, text) pairs."""
    import kotori_py
    p = kotori_py.Predictor(model)
    out = {}
    for key, text in texts:
        r = p.predict(text)
        out[key] = {"reading": r.kana, "confidences": list(r.confidences),
                    "k2s": list(r.kana_to_source)}
    return out


def error_report(model: str, gold_path: str, scorer_path: str, top: int = 30) -> dict:
    scorer = _scorer(scorer_path)
    gold = [json.loads(line) for line in open(gold_path, encoding="utf-8")]
    hyps = predict_all(model, ((g["id"], g["text"]) for g in gold))
    return {"model": model, "sure": SURE, "sure errors": sure_errors(gold, hyps, scorer),
            "misread words": misread_words(gold, hyps, scorer, top)}


# --- vocabulary coverage ------------------------------------------------------------------


@dataclass(frozen=True)
class Word:
    surface: str
    reading: str  # convention reading
    source: str  # unidic, edict, person, place


@dataclass(frozen=True)
class Context:
    text: str
    start: int  # character offset of the word in text
    generated: bool


#: Frames for words that occur in none of the corpus sentences, by source; "{}" is the word.
_FRAMES = {"person": "{}さんに会った。", "place": "{}に行った。"}
_NOUN_FRAME = "その{}について話した。"
_PREDICATE_FRAME = "{}ことがある。"  # a verb or adjective in its dictionary form


def frame(word: Word) -> Context:
    f = _FRAMES.get(word.source)
    if f is None:
        last = word.surface[-1]
        f = _PREDICATE_FRAME if "\u3041" <= last <= "\u3096" else _NOUN_FRAME
    return Context(f.format(word.surface), f.index("{}"), True)


def corpus_contexts(words: dict[str, Word],
                    sentences: Iterable[tuple[str, list[tuple[int, str, str]]]],
                    per_word: int = 3) -> dict[str, list[Context]]:
    """Up to `per_word` sentences for each word, where the word spans whole morphemes and the
    morphemes' own reading agrees with the word's. `sentences` gives (text, [(start, surface,
    convention reading)]) in order; the first sentences found are taken."""
    found, _, _ = spans({s: w.reading for s, w in words.items()}, sentences, per_word)
    return {s: [Context(text, start, False) for text, start in places]
            for s, places in found.items()}


def spans(candidates: dict[str, str],
          sentences: Iterable[tuple[str, list[tuple[int, str, str]]]],
          per_word: int = 3) -> tuple[dict[str, list[tuple[str, int]]], Counter, Counter]:
    """For each word of `candidates` (surface -> reading) the first `per_word` (sentence, start)
    where it spans whole morphemes that read as it does, and the counts of its spans that agree
    and that do not. `sentences` gives (text, [(start, surface, convention reading)])."""
    from .labels import convention
    longest = max((len(s) for s in candidates), default=0)
    found: dict[str, list[tuple[str, int]]] = {}
    agree, disagree = Counter(), Counter()
    for text, morphemes in sentences:
        for a in range(len(morphemes)):
            surface, reading = "", ""
            for _, s, r in morphemes[a:]:
                surface += s
                reading += r
                if len(surface) > longest:
                    break
                want = candidates.get(surface)
                if want is None:
                    continue
                if convention(reading) != want:
                    disagree[surface] += 1
                    continue
                agree[surface] += 1
                places = found.setdefault(surface, [])
                if len(places) < per_word:
                    places.append((text, morphemes[a][0]))
    return found, agree, disagree


def kwdlc_sentences(path: Path) -> Iterator[tuple[str, list[tuple[int, str, str]]]]:
    from .corpora import word_reading
    from .text import to_katakana
    for line in open(path, encoding="utf-8"):
        r = json.loads(line)
        yield r["text"], [(m["start"], m["surface"],
                           word_reading(to_katakana(m["reading"]), m["pos"]))
                          for m in r["morphemes"]]


def annotated_sentences(path: Path) -> Iterator[tuple[str, list[tuple[int, str, str]]]]:
    from .corpora import mecab_morphemes, word_reading
    for line in open(path, encoding="utf-8"):
        r = json.loads(line)
        yield r["text"], [(m.start, m.surface, word_reading(m.reading, m.pos))
                          for m in mecab_morphemes(r["mecab"])]


def coverage(model: str, words: list[Word], contexts: dict[str, list[Context]],
             scorer) -> dict:
    """Per source, the share of (word, context) pairs read right, the share of words read right
    in every context, and the misread words (first 20 of each source)."""
    pairs = [(w, c) for w in words for c in contexts.get(w.surface) or [frame(w)]]
    hyps = predict_all(model, ((k, c.text) for k, (_, c) in enumerate(pairs)))
    tally: dict[str, Counter] = {}
    wrong_words: dict[str, dict[str, str]] = {}
    word_ok: dict[tuple[str, str], bool] = {}
    for k, (w, c) in enumerate(pairs):
        h = hyps[k]
        a, b = c.start, c.start + len(w.surface)
        read = "".join(ch for ch, s in zip(h["reading"], h["k2s"]) if a <= s < b)
        ok = scorer.canonical(read) == scorer.canonical(w.reading)
        t = tally.setdefault(w.source, Counter())
        t["contexts"] += 1
        t["generated"] += c.generated
        t["right"] += ok
        word_ok[(w.source, w.surface)] = word_ok.get((w.source, w.surface), True) and ok
        if not ok:
            wrong_words.setdefault(w.source, {}).setdefault(
                w.surface, f"{w.reading} → {''.join(read.split())}")
    out = {}
    for source, t in sorted(tally.items()):
        oks = [v for (s, _), v in word_ok.items() if s == source]
        out[source] = {"words": len(oks), "contexts": t["contexts"],
                       "generated contexts": t["generated"],
                       "contexts right %": round(100 * t["right"] / t["contexts"], 2),
                       "words right %": round(100 * sum(oks) / len(oks), 2),
                       "misread": dict(list(wrong_words.get(source, {}).items())[:20])}
    allc = sum(t["contexts"] for t in tally.values())
    out["all"] = {"words": len(word_ok), "contexts": allc,
                  "contexts right %": round(100 * sum(t["right"] for t in tally.values())
                                            / max(allc, 1), 2),
                  "words right %": round(100 * sum(word_ok.values()) / max(len(word_ok), 1), 2)}
    return out


def sample_words(per_source: int, seed: int, held: bool = True) -> list[Word]:
    """The held-out words (or, `held` False, the words of the sample the dictionary may hold) of
    every source with one reading, eligible for the dictionary, at most `per_source` of each
    (in hash order, so a smaller list is a prefix of a larger)."""
    from . import lexicon, names
    member = lexicon.held_out if held else lexicon.held_in
    sources = {
        "unidic": lexicon.load_unidic()[0],
        "edict": {s: r for s, r in lexicon.load_edict().items() if r is not None},
        "person": names.person_names(),
        "place": names.place_names(),
    }
    out = []
    for source, table in sources.items():
        chosen = sorted((s for s in table if lexicon.eligible(s) and member(s, seed)),
                        key=lambda s: lexicon.hold_out_hash(s, seed))
        out.extend(Word(s, table[s], source) for s in chosen[:per_source])
    return out


def vocab_report(model: str, kwdlc: Path | None, annotated: Path | None, per_source: int,
                 seed: int, scorer_path: str, held: bool = True) -> dict:
    import itertools
    from .kanjidic import load
    from .labels import use_kanjidic
    use_kanjidic(load())
    words = sample_words(per_source, seed, held)
    by_surface = {}
    for w in words:  # a surface in two sources is looked for once, with its first reading
        by_surface.setdefault(w.surface, w)
    sentences = itertools.chain(kwdlc_sentences(kwdlc) if kwdlc else (),
                                annotated_sentences(annotated) if annotated else ())
    contexts = corpus_contexts(by_surface, sentences)
    contexts = {s: cs for s, cs in contexts.items() if by_surface[s].reading}
    return {"model": model, "seed": seed, "list": "held out" if held else "dictionary sample",
            "coverage": coverage(model, words, contexts, _scorer(scorer_path))}


def main(argv: list[str] | None = None) -> None:
    p = argparse.ArgumentParser(prog="kotori_train.coverage")
    sub = p.add_subparsers(dest="command", required=True)
    e = sub.add_parser("errors", help="sure wrong kana and the most misread words on a gold file")
    e.add_argument("--model", required=True)
    e.add_argument("--gold", default=str(SHARED_DIR / "data" / "kwdlc" / "dev.jsonl"))
    e.add_argument("--top", type=int, default=30)
    v = sub.add_parser("vocab", help="held-out dictionary words read in context")
    v.add_argument("--model", required=True)
    v.add_argument("--kwdlc", type=Path, default=SHARED_DIR / "data" / "kwdlc" / "train.jsonl")
    v.add_argument("--annotated", type=Path, default=None,
                   help="MeCab-annotated sentences from `kotori_train annotate`")
    v.add_argument("--per-source", type=int, default=1000)
    v.add_argument("--seed", type=int, default=None, help="hold-out seed (the lexicon's)")
    v.add_argument("--dictionary-sample", action="store_true",
                   help="words the dictionary may hold instead of the held-out ones")
    for q in (e, v):
        q.add_argument("--scorer", default=str(SHARED_DIR / "tools" / "reading_eval.py"))
    a = p.parse_args(argv)
    if a.command == "errors":
        out = error_report(a.model, a.gold, a.scorer, a.top)
    else:
        from .lexicon import HOLD_OUT_SEED
        out = vocab_report(a.model, a.kwdlc, a.annotated, a.per_source,
                           HOLD_OUT_SEED if a.seed is None else a.seed, a.scorer,
                           not a.dictionary_sample)
    json.dump(out, sys.stdout, ensure_ascii=False, indent=1)
    print()


if __name__ == "__main__":
    main()
