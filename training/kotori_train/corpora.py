"""Corpus readers: sentences as (text, units, per-unit labels, per-unit blank-after flags)."""
from __future__ import annotations

import csv
import json
import random
import unicodedata
from dataclasses import dataclass
from pathlib import Path
from typing import Iterator

from .labels import SILENT, align, convention, fix_numeral_continuations, numeral_labels
from .labels import unit_label
from .kanji_numbers import reading_value, sample, to_kanji
from .mecab import parse_many
from .spacing import unidic_tokens, word_starts
from .text import DIGIT, NUMERAL, PLACE_VALUES, Unit, normalise, text_units, to_katakana

#: Kana that end on o: a volitional う after them is a long vowel.
_O_ROW = set("オコソトノホモヨロゴゾドボポョ")
#: Counters that, after a one-digit number, make the number part of a word (1日, 1人, 1つ).
WORD_COUNTERS = {"日": ("カ", "タチ"), "人": ("リ",), "つ": ("ツ",)}
#: Longer numerals that make a word with 日 all the same (二十日 ハツカ, 三十日 ミソカ), where an
#: annotator splits them as numeral + counter; other numbers with 日 stay numbers (二十四日).
DAY_WORDS = {"ハツカ", "ミソカ"}
#: Day words that window 4's 日 cannot tell from a number: those of several numerals and a
#: date's 一日, which it cannot tell from 一日 (one day) without seeing the month.
_HIDDEN_DAYS = DAY_WORDS | {"ツイタチ"}


#: Words whose numerals are no numbers, read as words (number_words.py): surface -> reading.
_NUMBER_WORDS: dict[str, str] = {}
_NUMBER_WORD_MORPHEMES = 6


def use_number_words(table: dict[str, str]) -> None:
    _NUMBER_WORDS.clear()
    _NUMBER_WORDS.update(table)


@dataclass
class Sentence:
    text: str  # normalised, as the predictor sees it
    units: list[Unit]
    labels: list[str | None]  # None: no trustworthy label
    blank_after: list[int] | None  # 1: a word starts after this unit; None: not annotated
    weight: float = 1.0


def _is_gap_char(ch: str) -> bool:
    return unicodedata.category(ch)[0] in "ZPSC"


@dataclass
class Morpheme:
    start: int  # character offset in the original text
    surface: str
    reading: str  # katakana, particles already as ワ/エ
    pos: str
    pos2: str
    conj_form: str
    pos3: str = ""  # UniDic's third field: 助数詞 for a counter


def morpheme_units(raw_text: str, morphemes: list[Morpheme]) -> tuple[str, list[Unit], dict]:
    """Normalised text, its units, and the unit indices of each morpheme (by morpheme index),
    leaving out morphemes whose units are not contiguous or end inside a unit."""
    text, src = normalise(raw_text)
    units = text_units(text)
    owner = [0] * len(raw_text)  # morpheme index of each original character
    for k, m in enumerate(morphemes):
        for c in range(m.start, min(m.start + len(m.surface), len(raw_text))):
            owner[c] = k
    groups: dict[int, list[int]] = {}
    for ui, u in enumerate(units):
        groups.setdefault(owner[src[u.start]], []).append(ui)
    out = {}
    for k, uis in groups.items():
        if uis != list(range(uis[0], uis[-1] + 1)):
            continue
        last = units[uis[-1]]
        if uis[-1] + 1 < len(units) and owner[src[last.start + len(last.text) - 1]] != k:
            continue  # a unit spanning two morphemes
        out[k] = uis
    return text, units, out


def word_reading(reading: str, pos: str, conj_form: str = "") -> str:
    """A morpheme's katakana reading in the convention; a verb keeps its final ウ (思う オモウ)
    except in its volitional form (見よう ミヨー: JUMAN's 意志形, UniDic's 意志推量形)."""
    return convention(reading, keep_final_u=pos == "動詞" and "意志" not in conj_form)


def volitional_u(morphemes: list[Morpheme]) -> None:
    """The volitional う written on its own after an o-row stem (書こ + う) is ー: カコー."""
    for prev, m in zip(morphemes, morphemes[1:]):
        if m.surface == "う" and m.reading == "ウ" and m.pos in ("助動詞", "接尾辞") \
                and prev.reading[-1:] in _O_ROW:
            m.reading = "ー"


def with_counter(m: Morpheme, nxt: Morpheme | None, n_units: int) -> bool:
    """Whether the counter after numeral morpheme `m` makes one word with it (一人, 二十日)."""
    return (nxt is not None and nxt.surface in WORD_COUNTERS
            and convention(nxt.reading) in WORD_COUNTERS[nxt.surface]
            and (n_units == 1 or convention(m.reading) + convention(nxt.reading) in DAY_WORDS))


#: Marks between the numbers of an approximate number, which annotators keep in one morpheme
#: (二、三 ニサン, 五、六十 ゴロクジュー): each number is written in digits (2、3ニン).
_APPROXIMATE = frozenset("、・")


def _numeral(u: Unit) -> bool:
    """A numeral unit, or a place value kanji, which is one only next to a digit kanji: a number
    of place values alone (十, 百万, 千万) is written in digits all the same."""
    return u.type == NUMERAL or ord(u.first) in PLACE_VALUES


def is_number(m: Morpheme, nxt: Morpheme | None, mu) -> bool:
    """Whether morpheme `m` (units `mu`) is a number the numeral rule writes in digits, or
    numbers of an approximate number joined by 、 or ・."""
    return (m.pos2 == "数詞" and _numeral(mu[0]) and _numeral(mu[-1])
            and all(_numeral(u) or u.first in _APPROXIMATE for u in mu)
            and not with_counter(m, nxt, len(mu)))


def label_sentence(raw_text: str, morphemes: list[Morpheme],
                   day_words: bool = True) -> tuple[str, list[Unit], list]:
    """Normalised text, its units and one label per unit (None where no alignment exists).

    With `day_words` False a day word of several numerals (二十日 ハツカ) and its 日 stay
    unlabelled: a model that cannot see the numeral two units before 日 would learn only half of
    it and read ハツニチ. So does a date's 一日 (ツイタチ), as one word or as 一 ツイ and 日 タチ:
    its 日 cannot see the month, and taught both ways it read 九月一日の as 9ガツ ニチノ, the
    number lost, and 九月一日、 as 9ガツ ツイニチ."""
    text, units, groups = morpheme_units(raw_text, morphemes)
    labels: list[str | None] = [None] * len(units)
    skipped: set[int] = set()
    for k, uis in groups.items():
        if k in skipped:
            continue
        if (span := _number_word(morphemes, units, groups, k)) is not None:
            last, reading = span
            word = [i for j in range(k, last + 1) for i in groups[j]]
            if _label_word(units, word, reading, labels):
                skipped.update(range(k + 1, last + 1))
                continue
        m = morphemes[k]
        mu = tuple(units[i] for i in uis)
        nxt = morphemes[k + 1] if k + 1 < len(morphemes) else None
        word_counter = with_counter(m, nxt, len(uis))
        if not day_words:
            if word_counter and (len(uis) > 1 or convention(nxt.reading) == "タチ"):
                skipped.add(k + 1)  # 二十 + 日, 一 + 日 (ツイタチ)
                continue
            if len(mu) > 1 and mu[0].type == NUMERAL and mu[-1].text == "日" \
                    and convention(m.reading) in _HIDDEN_DAYS:
                continue  # 二十日, 一日 as one word
        if is_number(m, nxt, mu):
            labels[uis[0]:uis[-1] + 1] = numeral_labels(units, range(uis[0], uis[-1] + 1))
            continue
        if all(u.type == DIGIT for u in mu):
            r = convention(m.reading)
            if len(mu) == 1 and word_counter and r and not r.isdigit():
                labels[uis[0]] = r
            else:
                for i in uis:
                    labels[i] = units[i].first
            continue
        _label_word(units, uis, word_reading(m.reading, m.pos, m.conj_form), labels)
    for i, u in enumerate(units):
        if u.text == "〇" and labels[i] is None and i and units[i - 1].type == NUMERAL \
                and labels[i - 1] is not None and is_number_label(labels[i - 1]):
            labels[i] = "0"  # 三〇〇: UniDic takes 〇 for a symbol without a reading
        if u.text == "日" and labels[i] == "ニチ" and _ends_in_four(units, labels, i):
            labels[i] = "カ"  # 十四日 ジューヨッカ, 24日 24カ, as the day rule writes them
    return text, units, labels


def _label_word(units: list[Unit], word: list[int], reading: str, labels: list) -> bool:
    """Label the units `word` with `reading` split over them; False when it does not split."""
    mu = tuple(units[i] for i in word)
    pieces = _aligned(mu, reading)
    if pieces is None:
        return False
    ls = fix_numeral_continuations(mu, [unit_label(u, p) for u, p in zip(mu, pieces)])
    for i, lab in zip(word, ls):
        labels[i] = lab
    return True


def is_number_label(label: str) -> bool:
    """A label the numeral rule writes: digits, nothing, or the kana of a place value."""
    return label.isdigit() or label in (SILENT, "セン", "ゼン", "マン", "オク", "チョー")


def _ends_in_four(units: list[Unit], labels: list, i: int) -> bool:
    """Whether the units before unit i are a number of two digits or more ending in 4, as its
    labels write it."""
    j = i
    while j > 0 and units[j - 1].type in (NUMERAL, DIGIT) and labels[j - 1] is not None:
        j -= 1
    value = reading_value("".join(lab for lab in labels[j:i] if lab != SILENT))
    return value is not None and value >= 10 and value % 10 == 4


def _number_word(morphemes: list[Morpheme], units: list[Unit], groups: dict,
                 k: int) -> tuple[int, str] | None:
    """(last morpheme, reading) of the longest word of the number-word list that starts at
    morpheme k and ends at a morpheme's end, over morphemes whose units are contiguous, with
    no numeral or digit right before or after it (三日 inside 十三日 is a number) and no 第
    before it (第一番組 is an ordinal)."""
    def joins_number(i: int) -> bool:
        return 0 <= i < len(units) and units[i].type in (NUMERAL, DIGIT)

    if not _NUMBER_WORDS or joins_number(groups[k][0] - 1) \
            or (k > 0 and morphemes[k - 1].surface == "第"):
        return None
    found = None
    surface = ""
    for j in range(k, min(k + _NUMBER_WORD_MORPHEMES, len(morphemes))):
        if j not in groups or (j > k and groups[j][0] != groups[j - 1][-1] + 1):
            break
        surface += morphemes[j].surface
        if surface in _NUMBER_WORDS and not joins_number(groups[j][-1] + 1):
            found = (j, _NUMBER_WORDS[surface])
    return found


_CACHE: dict[tuple, list[str] | None] = {}


def _aligned(mu: tuple[Unit, ...], reading: str) -> list[str] | None:
    key = (tuple((u.text, u.type) for u in mu), reading)
    if key not in _CACHE:
        if len(reading) > 40 or len(mu) > 20:
            _CACHE[key] = None
        else:
            _CACHE[key] = align(mu, reading)
    return _CACHE[key]


def blank_flags(raw_text: str, text: str, units: list[Unit], starts: list[int]) -> list[int]:
    """1 after a unit when a word starts at the next unit and neither side is punctuation."""
    _, src = normalise(raw_text)
    word_starts = set(starts)
    out = [0] * len(units)
    for i in range(len(units) - 1):
        a, b = units[i], units[i + 1]
        if _is_gap_char(a.first) or _is_gap_char(b.first):
            continue
        if src[b.start] in word_starts and src[b.start] != src[a.start]:
            out[i] = 1
    return out


def read_kwdlc(path: Path, weight: float = 1.0, day_words: bool = True) -> Iterator[Sentence]:
    """KWDLC sentences with their word starts under the full spacing rules (spacing.py)."""
    return (s for _, _, s in kwdlc_sentences(path, weight, day_words))


def kwdlc_sentences(path: Path, weight: float = 1.0, day_words: bool = True
                    ) -> Iterator[tuple[dict, dict[int, str], Sentence]]:
    """Each KWDLC record, its word starts (offset -> rule) and its labelled sentence."""
    for r, starts in kwdlc_word_starts(path):
        gold = r["reading"].replace(" ", "")
        ms = r["morphemes"]
        readings = [to_katakana(m["reading"]) for m in ms]
        if sum(map(len, readings)) == len(gold):  # take ワ/エ of the particles from the gold line
            pos = 0
            for k, rd in enumerate(readings):
                readings[k] = gold[pos:pos + len(rd)]
                pos += len(rd)
        morphs = [Morpheme(m["start"], m["surface"], rd, m["pos"], m["pos2"], m["conj_form"])
                  for m, rd in zip(ms, readings)]
        volitional_u(morphs)
        text, units, labels = label_sentence(r["text"], morphs, day_words)
        flags = blank_flags(r["text"], text, units, list(starts))
        yield r, starts, Sentence(text, units, labels, flags, weight)


def kwdlc_word_starts(path: Path) -> Iterator[tuple[dict, dict[int, str]]]:
    """Each KWDLC record with its word starts (offset -> rule, spacing.word_starts), from its own
    morphemes and UniDic's short units of the same text."""
    records = [json.loads(line) for line in open(path, encoding="utf-8")]
    for r, (_, parsed) in zip(records, parse_many([r["text"] for r in records])):
        yield r, word_starts(r, unidic_tokens(parsed))


#: A word's last kana that is a particle, and what its kana and pronunciation fields give.
_SAID = {"は": ("ハ", "ワ"), "へ": ("ヘ", "エ")}
#: UniDic readings that neither a transcriber nor the gold annotation writes: 私 is ワタシ and 日本
#: ニホン (KWDLC: 189 to 3 and 266 to 0), where UniDic gives ワタクシ and mostly ニッポン.
_PREFERRED = {("私", "ワタクシ"): "ワタシ", ("日本", "ニッポン"): "ニホン"}
#: UniDic reads 何 ナン almost everywhere; before these it is ナニ (何か, 何を, 何も).
_NANI_BEFORE = frozenset(["か", "を", "が", "も", "は", "に", "へ", "より", "から", "やら", "かしら",
                          "事", "こと", "者", "物", "もの", "ごと", "故", "ゆえ", "せ"])


def mecab_morphemes(parsed: str) -> list[Morpheme]:
    """MeCab (UniDic) output of one sentence into morphemes with convention readings."""
    out, pos = [], 0
    for line in parsed.split("\n"):
        if not line or line == "EOS" or "\t" not in line:
            continue
        surface, feats = line.split("\t", 1)
        # UniDic quotes fields that hold commas (conjugation types such as "B1SjS,B1S8SjS"
        # before the kana field), so the features are CSV, not a plain comma split.
        f = next(csv.reader([feats]))
        kana = f[20] if len(f) > 20 and f[20] not in ("", "*") else ""
        if not kana:
            kana = f[9] if len(f) > 9 and f[9] not in ("", "*") else ""
        # An unknown word (no reading fields) keeps kana "": it aligns with nothing, so its
        # units get no label rather than their own surface as a reading.
        if f[0] == "助詞" and surface in ("は", "へ"):
            kana = _SAID[surface][1]
        elif surface[-1:] in _SAID and kana[-1:] == _SAID[surface[-1]][0] and len(f) > 9 \
                and f[9][-1:] == _SAID[surface[-1]][1]:
            # the particle that ends あるいは, または, こんにちは is said, and written, ワ / エ
            kana = kana[:-1] + f[9][-1]
        kana = _PREFERRED.get((surface, kana), kana)
        conj = f[5] if len(f) > 5 else ""
        if f[0] == "動詞" and conj == "連用形-ウ音便" and len(f) > 9 and f[9].endswith("ー"):
            kana = f[9]  # 思うて オモーテ, 買うた コータ: the pronunciation field has the ー
        out.append(Morpheme(pos, surface, kana, f[0], "数詞" if f[1] == "数詞" else f[1], conj,
                            f[2] if len(f) > 2 else ""))
        pos += len(surface)
    for k, m in enumerate(out[:-1]):
        if m.surface == "何" and m.reading == "ナン" and out[k + 1].surface in _NANI_BEFORE:
            m.reading = "ナニ"
    volitional_u(out)
    return out


def kwdlc_morphemes(path: Path, weight: float) -> Iterator[tuple[str, str, float]]:
    """(surface, convention reading, weight) of every annotated KWDLC morpheme."""
    for line in open(path, encoding="utf-8"):
        for m in json.loads(line)["morphemes"]:
            yield m["surface"], word_reading(to_katakana(m["reading"]), m["pos"],
                                             m["conj_form"]), weight


def annotated_morphemes(path: Path) -> Iterator[tuple[str, str, float]]:
    """(surface, convention reading, weight 1) of every morpheme of an annotated file."""
    for line in open(path, encoding="utf-8"):
        for m in mecab_morphemes(json.loads(line)["mecab"]):
            yield m.surface, word_reading(m.reading, m.pos, m.conj_form), 1.0


def read_annotated(path: Path, weight: float, day_words: bool = True) -> Iterator[Sentence]:
    """Sentences annotated by MeCab: a file of `text TAB parsed` blocks (see annotate.py)."""
    for line in open(path, encoding="utf-8"):
        r = json.loads(line)
        morphs = mecab_morphemes(r["mecab"])
        if "".join(m.surface for m in morphs) != r["text"]:
            continue
        text, units, labels = label_sentence(r["text"], morphs, day_words)
        yield Sentence(text, units, labels, None, weight)


_KANJI_DIGITS = "〇一二三四五六七八九"
#: The day of the month as a word, split as the annotator splits it: the number and 日 (but 一日,
#: one word ツイタチ).
_DAY_WORDS = {1: ("ツイ", "タチ"), 2: ("フツ", "カ"), 3: ("ミッ", "カ"), 4: ("ヨッ", "カ"),
              5: ("イツ", "カ"), 6: ("ムイ", "カ"), 7: ("ナノ", "カ"), 8: ("ヨー", "カ"),
              9: ("ココノ", "カ"), 10: ("トオ", "カ"), 20: ("ハツ", "カ")}
#: Morphemes (surface, reading, part of speech) before and after the date of a sentence; the
#: empty frame is a date on its own, as in a heading or a list.
_DATE_FRAMES = (
    ((), ()),
    ((), (("に", "ニ", "助詞"), ("会っ", "アッ", "動詞"), ("た", "タ", "助動詞"), ("。", "。", "補助記号"))),
    ((), (("の", "ノ", "助詞"), ("朝", "アサ", "名詞"), ("は", "ワ", "助詞"), ("晴れ", "ハレ", "名詞"),
          ("だっ", "ダッ", "助動詞"), ("た", "タ", "助動詞"), ("。", "。", "補助記号"))),
    ((("それ", "ソレ", "代名詞"), ("は", "ワ", "助詞")),
     (("の", "ノ", "助詞"), ("こと", "コト", "名詞"), ("だ", "ダ", "助動詞"), ("。", "。", "補助記号"))),
    ((), (("から", "カラ", "助詞"), ("休み", "ヤスミ", "名詞"), ("です", "デス", "助動詞"),
          ("。", "。", "補助記号"))),
)


def _kanji_number(n: int) -> str:
    tens, ones = divmod(n, 10)
    return ("" if tens < 2 else _KANJI_DIGITS[tens]) + ("十" if tens else "") \
        + (_KANJI_DIGITS[ones] if ones else "")


def _number_reading(n: int) -> str:
    names = ["", "イチ", "ニ", "サン", "ヨン", "ゴ", "ロク", "ナナ", "ハチ", "キュー"]
    tens, ones = divmod(n, 10)
    return ("" if tens < 2 else names[tens]) + ("ジュー" if tens else "") + names[ones]


def calendar_sentences(weight: float = 1.0) -> Iterator[Sentence]:
    """Dates in kanji numerals (四月二十日に会った。, 二十日から休みです。) and in digits (5月1日,
    4月20日) with the day words read as words (ハツカ, ツイタチ, トオカ) and other days as numbers
    with ニチ (or カ after 4: 十四日 14カ). Annotated text has too few of them for the day words to
    win over the plain number. A day without its month is not generated for 一日 and 1日, which
    are then mostly イチニチ (one day). In digits a day word of one digit is its digit's label
    with 日 (1 ツイ, 日 タチ); one of two digits keeps the digits and the day rule writes it."""
    months = {1: "イチ", 2: "ニ", 3: "サン", 4: "シ", 5: "ゴ", 6: "ロク", 7: "シチ", 8: "ハチ",
              9: "ク", 10: "ジュー", 11: "ジューイチ", 12: "ジューニ"}
    dates = [(m, d, _DATE_FRAMES[(m * 31 + d) % len(_DATE_FRAMES)])
             for m in months for d in range(1, 32)]
    dates += [(0, d, frame) for d in range(2, 32) for frame in _DATE_FRAMES]
    for digits in (False, True):
        number = str if digits else _kanji_number
        for month, day, (head, tail) in dates:
            day_number, day_counter = _DAY_WORDS.get(
                day, (_number_reading(day), "カ" if day % 10 == 4 else "ニチ"))
            if day % 10 == 4 and day > 10:
                day_number = day_number[:-2] + "ヨッ"
            date = ((number(day), day_number, "数詞"), ("日", day_counter, "接尾辞"))
            if day == 1 and not digits:  # one word for the annotator, as in the prose: _ + ツイタチ
                date = (("一日", day_number + day_counter, "名詞"),)
            if month:
                date = ((number(month), months[month], "数詞"), ("月", "ガツ", "接尾辞")) + date
            yield _sentence(head + date + tail, weight)


def _sentence(items, weight: float) -> Sentence:
    """A labelled sentence of (surface, reading, part of speech) morphemes; 数詞 stands for a
    noun of that subclass."""
    morphs, pos = [], 0
    for surface, reading, pos_name in items:
        numeral = pos_name == "数詞"
        morphs.append(Morpheme(pos, surface, reading, "名詞" if numeral else pos_name,
                               pos_name if numeral else "", ""))
        pos += len(surface)
    raw = "".join(m.surface for m in morphs)
    text, units, labels = label_sentence(raw, morphs)
    return Sentence(text, units, labels, None, weight)


#: Counters and words after the generated numbers: (surface, reading, part of speech).
_NUMBER_FRAMES = (
    ((), (("円", "エン", "接尾辞"), ("だっ", "ダッ", "助動詞"), ("た", "タ", "助動詞"), ("。", "。", "補助記号"))),
    ((("約", "ヤク", "接頭辞"),), (("年", "ネン", "接尾辞"), ("前", "マエ", "名詞"))),
    ((("人口", "ジンコー", "名詞"), ("は", "ワ", "助詞")), (("人", "ニン", "接尾辞"), ("だ", "ダ", "助動詞"))),
    ((), (("個", "コ", "接尾辞"), ("の", "ノ", "助詞"), ("石", "イシ", "名詞"))),
    ((("全部", "ゼンブ", "名詞"), ("で", "デ", "助詞")), (("冊", "サツ", "接尾辞"), ("ある", "アル", "動詞"))),
    ((), ()),
)


def number_sentences(count: int = 1500, seed: int = 1, weight: float = 1.0) -> Iterator[Sentence]:
    """Kanji numbers of 1 to 10^16 (kanji_numbers.sample), half with 一 before 十百千, in short
    frames, labelled by the numeral rule: prose has few numbers such as 三百五, 二千五 or 五千億,
    whose place values write other digits than in the frequent 三百, 二千五百 or 五千万."""
    rng = random.Random(seed)
    for k in range(count):
        n = sample(rng)
        head, tail = _NUMBER_FRAMES[k % len(_NUMBER_FRAMES)]
        if n < 3 and tail and tail[0][0] == "人":
            n += 2  # 一人 and 二人 are words
        number = ((to_kanji(n, one=rng.random() < 0.5), "", "数詞"),)
        yield _sentence(head + number + tail, weight)
