"""The MeCab + UniDic baseline: readings from the pronunciation field, blanks from a small
part-of-speech chunker. Reads texts on stdin, writes one JSON object a line, for
`reading_eval.py --system-cmd "python -m kotori_train.baseline_mecab"`.

With `--digits` the readings follow the reading convention where it differs from how UniDic
spells a word out: kanji numbers that are numbers are written as the numeral rule writes them
(三百五十 350, 一人 stays ヒトリ); Arabic digits, Latin letters and symbols stay as they are
(１００％ is 100％, not 100パーセント)."""
from __future__ import annotations

import argparse
import json
import sys

from .corpora import is_number, mecab_morphemes, morpheme_units, with_counter
from .labels import SILENT, numeral_labels
from .mecab import parse_many
from .text import HIRAGANA, KANJI, KATAKANA, NUMERAL

#: Unit types whose reading is spelled out; the convention keeps every other character.
_READ = {HIRAGANA, KATAKANA, KANJI, NUMERAL}
_JOINING = {"助詞", "助動詞", "接尾辞", "補助記号", "空白"}


def convention_readings(text: str, parsed: str) -> dict[int, str]:
    """Readings, by morpheme index, of the morphemes the convention writes otherwise than
    UniDic's pronunciation: numbers in digits; Arabic digits, Latin letters and symbols as they
    stand, but for a single digit read as one word with its counter."""
    morphemes = mecab_morphemes(parsed)
    _, units, groups = morpheme_units(text, morphemes)
    out = {}
    for k, uis in groups.items():
        mu = [units[i] for i in uis]
        nxt = morphemes[k + 1] if k + 1 < len(morphemes) else None
        if is_number(morphemes[k], nxt, mu):
            out[k] = "".join(l for l in numeral_labels(units, range(uis[0], uis[-1] + 1))
                             if l != SILENT)
        elif not any(u.type in _READ for u in mu) \
                and not (len(mu) == 1 and with_counter(morphemes[k], nxt, 1)):  # 1つ ヒトツ
            out[k] = "".join(u.text for u in mu)
    return out


def reading_and_blanks(parsed: str, text: str | None = None) -> dict:
    """The reading and word starts of one parsed sentence; given its `text`, numbers and
    letters as the convention writes them."""
    overrides = convention_readings(text, parsed) if text is not None else {}
    reading: list[str] = []
    k2s: list[int] = []
    pos, prev = 0, None
    k = -1
    for line in parsed.split("\n"):
        if "\t" not in line:
            continue
        k += 1
        surface, feats = line.split("\t", 1)
        f = feats.split(",")
        pron = f[9] if len(f) > 9 and f[9] not in ("", "*") else surface
        pron = overrides.get(k, pron)
        starts = prev is not None and f[0] not in _JOINING and prev not in ("接頭辞",) \
            and not (f[0] == "動詞" and f[1] == "非自立可能" and prev != "助詞-接続助詞")
        if f[0] == "動詞" and f[1] == "非自立可能" and prev == "助詞-接続助詞":
            starts = True
        if f[0] == "形容詞" and f[1] == "非自立可能":
            starts = prev == "助詞-接続助詞"
        if prev in ("名詞", "接頭辞") and f[0] == "名詞":
            starts = False  # compounds and prefixed nouns stay one word
        if starts and reading:
            reading.append(" ")
            k2s.append(pos)
        for ch in pron:
            reading.append(ch)
            k2s.append(pos)
        prev = f[0] + ("-" + f[1] if f[0] == "助詞" else "")
        pos += len(surface)
    return {"reading": "".join(reading), "kana_to_source": k2s}


def main() -> None:
    ap = argparse.ArgumentParser(prog="python -m kotori_train.baseline_mecab")
    ap.add_argument("--digits", action="store_true",
                    help="numbers in digits, Latin letters and symbols kept, as the reading "
                         "convention writes them")
    args = ap.parse_args()
    texts = [line.rstrip("\n") for line in sys.stdin]
    for text, parsed in parse_many(texts):
        result = reading_and_blanks(parsed, text if args.digits else None)
        print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
