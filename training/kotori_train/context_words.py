"""Dictionary words the model misreads where they occur.

The build keeps a word in the dictionary when the classifier misreads it alone. Alone is not
where a word is read: ほうれん草 alone reads right and surely, and in ほうれん草を茹でる 草 reads
クサ. So every word of the dictionary's sources that the model's dictionary lacks is looked for
in the training text, where it spans whole morphemes, and read there by the model itself:

- the morphemes must give the word's own reading at least `_MAJORITY` of the times the word
  spans them (身体 read カラダ as often as シンタイ stays out: the dictionary would win in
  every sentence of the other reading);
- the model reads up to `PER_WORD` of the sentences that agree, and a word it misreads in one
  of them is added, with the sources' words it would otherwise match inside (as the build's
  selection keeps them, `lexicon.corrections`);
- every word is also read in a generated sentence, the frames of the coverage measure
  (`coverage.frame`: その…について話した。, …ことがある。), which is all a word the training
  text never spans gets: ほうれん草 reads right in the training text, and in その…について
  話した。 as in ほうれん草を茹でる, 草 reads クサ.

The held-out words of the coverage list are never added (`lexicon.build_lexicon` keeps them out
of every source).
"""
from __future__ import annotations

from typing import Callable, Iterable

from .coverage import Word, frame, spans
from .kbm import NameRecord
from .lexicon import _MAJORITY, corrections
from .names import NameDictionary

PER_WORD = 3


def misread(found: dict[str, list[tuple[str, int]]], candidates: dict[str, str],
            read: Callable[[str], tuple[str, list[int]]],
            same: Callable[[str, str], bool]) -> set[str]:
    """The words of `found` that `read` (text -> reading and, for each of its characters, the
    index of the text character it comes from) misreads in one of their sentences."""
    out = set()
    cache: dict[str, tuple[str, list[int]]] = {}
    for surface, places in found.items():
        for text, start in places:
            if text not in cache:
                cache[text] = read(text)
            kana, src = cache[text]
            end = start + len(surface)
            got = "".join(ch for ch, s in zip(kana, src) if start <= s < end)
            if not same(got, candidates[surface]):
                out.add(surface)
                break
    return out


def with_context_words(records: list, sources: NameDictionary,
                       sentences: Iterable[tuple[str, list[tuple[int, str, str]]]],
                       read: Callable[[str], tuple[str, list[int]]],
                       same: Callable[[str, str], bool]) -> tuple[list, int, int]:
    """The records of a name section with the words of `sources` (the build's dictionary before
    selection) that `read` misreads in the training text, and the source words that keep them
    from matching inside longer words. Returns the records, the words added for being misread
    and the words added to guard them."""
    present = {r.surface for r in records}
    entries = [(s, r) for s, r in sources.entries() if s not in present]
    candidates = {s: "".join(r) for s, r in entries if r is not None}
    found, agree, disagree = spans(candidates, sentences, PER_WORD)
    places = {}
    for s, r in candidates.items():
        if agree[s] >= _MAJORITY * (agree[s] + disagree[s]):  # a word never spanned too
            c = frame(Word(s, r, ""))
            places[s] = found.get(s, []) + [(c.text, c.start)]
    wrong = misread(places, candidates, read, same)
    # A source word that an added word matches inside is added too, as the selection does.
    kept = corrections(entries, lambda _s, _r: False, wrong)
    added = [NameRecord(s, r if r is not None else ()) for s, r in kept]
    return list(records) + added, len(wrong), len(kept) - len(wrong)
