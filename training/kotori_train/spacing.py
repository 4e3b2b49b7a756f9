"""Braille word starts of an annotated sentence under the full spacing rules.

KWDLC's `braille_words` hold the bunsetsu starts plus the auxiliaries after て/で, で|ある and the
formal nouns. This module adds what the braille rules (分かち書き) write apart inside those words,
from KWDLC's morphemes (JUMAN parts of speech) and, inside long nouns, UniDic's short units:

    compound     a compound noun is split between its meaning units of three morae or more (a
                 two-kanji word counts as one); prefixes and suffixes stay with their unit, a
                 shorter unit joins its neighbour, a voiced (連濁) or lexicalised compound stays
                 joined: キソ|タイシャ, アメリカ|ガッシューコク, トーキョート, シンガッキ
    name         family and given name: ヤマダ|タロー
    honorific    さん, 様, 君, 氏, 殿, ちゃん after a personal name: タロー|サン
    suru         する (and its forms), できる after a noun, a noun suffix, an adverb or お/ご with a
                 verb: サンポ|スル, ショーカイ|デキマス, オネガイ|シマス; a one-kanji noun stays
                 joined (ソンスル, beside 愛する which is one morpheme)
    aux          ください, いたす, いただく without て, and ございます after an adjective or an
                 interjection: ゴラン|クダサイ, タイオー|イタシマス, アリガトー|ゴザイマス
    ku           the adjective ない or a verb after an adjective's く form: タカク|ナイ,
                 ハヤク|ナル
    latin        a particle after Latin letters: CD|ヲ

`word_starts` returns every start with the rule that set it ("" for those of `braille_words`).
"""
from __future__ import annotations

import csv
from dataclasses import dataclass

RULES = ("compound", "name", "honorific", "suru", "aux", "ku", "latin")

HONORIFICS = frozenset(["さん", "様", "さま", "君", "くん", "氏", "殿", "どの", "ちゃん"])
SURU = frozenset(["する", "できる", "出来る"])
#: Auxiliary verbs written apart even without て (お読み ください, ご案内 いたします).
AUX_NO_TE = frozenset(["くださる", "下さる", "いたす", "致す", "いただく", "頂く", "いただける",
                       "頂ける"])
#: Compounds that the rules keep whole although their parts are long (one word to a reader).
LEXICALISED = frozenset(["株式会社", "有限会社", "合同会社", "合資会社", "合名会社"])
_NOUN_POS2 = frozenset(["普通名詞", "サ変名詞", "固有名詞", "地名", "組織名", "人名", "時相名詞"])
_SUFFIX_POS2 = frozenset(["名詞性名詞接尾辞", "名詞性名詞助数辞", "名詞性特殊接尾辞"])
_NOMINAL_UNIDIC = frozenset(["名詞", "接頭辞", "接尾辞", "形状詞"])
_SMALL = set("ャュョァィゥェォヮぁぃぅぇぉゃゅょゎ")
_VOICED = dict(zip("ガギグゲゴザジズゼゾダヂヅデドバビブベボ", "カキクケコサシスセソタチツテトハヒフヘホ"))


@dataclass
class Token:
    """A UniDic short unit of the same sentence (character offsets into the same text)."""
    start: int
    surface: str
    pos: str
    goshu: str
    kana: str  # katakana reading
    lemma_kana: str  # the lemma's reading (unvoiced)


def morae(kana: str) -> int:
    return sum(ch not in _SMALL for ch in kana)


def _katakana(s: str) -> str:
    return "".join(chr(ord(c) + 0x60) if "\u3041" <= c <= "\u3096" else c for c in s)


def _is_kanji(ch: str) -> bool:
    return "\u3400" <= ch <= "\u9fff" or ch in "々〆"


def _alnum_gap(text: str, off: int) -> bool:
    """Letters or digits on both sides: the predictor writes no blank there (MP5, 2WD)."""
    def alnum(ch: str) -> bool:
        return _is_latin(ch) or ch.isdigit()
    return alnum(text[off - 1]) and alnum(text[off])


def _is_latin(ch: str) -> bool:
    return (ch.isascii() and ch.isalpha()) or "Ａ" <= ch <= "Ｚ" or "ａ" <= ch <= "ｚ"


@dataclass
class _Piece:
    start: int
    surface: str
    kind: str  # "noun", "number", "prefix", "suffix", "name"
    kana: str
    two_kanji: bool
    voiced: bool  # a voiced first sound that the word alone does not have (連濁)
    honorific: bool = False


def _kind(m: dict) -> str | None:
    pos, pos2 = m["pos"], m["pos2"]
    if pos == "名詞":
        if pos2 == "数詞":
            return "number"
        if pos2 == "人名":
            return "name"
        return "noun" if pos2 in _NOUN_POS2 else None
    if pos == "接頭辞" and pos2 in ("名詞接頭辞", "ナ形容詞接頭辞"):
        return "prefix"  # お, ご, 新, 各; 無, 不, 非
    if pos == "接尾辞" and pos2 in _SUFFIX_POS2:
        return "suffix"
    if pos == "形容詞" and m["conj_form"] == "語幹":
        return "noun"  # the stem of a na-adjective inside a compound (高等学校, メインフェイズ)
    return None


def _two_kanji(surface: str, token: Token | None) -> bool:
    """A two-kanji word, Sino-Japanese where UniDic has it as one unit (not 寿司, 部屋)."""
    return len(surface) == 2 and all(map(_is_kanji, surface)) \
        and (token is None or token.goshu == "漢")


def _voiced(kana: str, lemma_kana: str) -> bool:
    return bool(kana and lemma_kana) and kana[0] != lemma_kana[0] \
        and _VOICED.get(kana[0]) == lemma_kana[0]


def _pieces(m: dict, kind: str, tokens: dict[int, Token]) -> list[_Piece]:
    """A nominal morpheme as pieces: a noun is cut at the UniDic units inside it."""
    s, a = m["surface"], m["start"]
    kana = _katakana(m["reading"])
    tok = tokens.get(a)
    same = tok is not None and tok.surface == s
    whole = _Piece(a, s, kind, kana, _two_kanji(s, tok if same else None),
                   same and _voiced(kana, tok.lemma_kana))
    if kind != "noun" or len(s) < 3:
        return [whole]
    cuts = [a]
    k = a
    while k < a + len(s):
        t = tokens.get(k)
        if t is None or t.pos not in _NOMINAL_UNIDIC:
            return [whole]  # 気に入り is one noun, not 気, に and 入り
        k += len(t.surface)
        cuts.append(k)
    if k != a + len(s) or len(cuts) == 2:
        return [whole]
    out = []
    for x in cuts[:-1]:
        t = tokens[x]
        sub = {"接頭辞": "prefix", "接尾辞": "suffix"}.get(t.pos, "noun")
        out.append(_Piece(x, t.surface, sub, t.kana, _two_kanji(t.surface, t),
                          _voiced(t.kana, t.lemma_kana)))
    return out


def _merge_inside(pieces: list[_Piece], tokens: dict[int, Token], inside: set[int]
                  ) -> list[_Piece]:
    """Pieces that one UniDic unit spans become one (送 + 話 + 機: 送話 and 機), other than a
    family and a given name."""
    out: list[_Piece] = []
    for p in pieces:
        q = out[-1] if out else None
        if q is None or p.start not in inside or q.kind == p.kind == "name":
            out.append(p)
            continue
        surface = q.surface + p.surface
        tok = tokens.get(q.start)
        kind = next((x.kind for x in (q, p) if x.kind not in ("prefix", "suffix")), q.kind)
        out[-1] = _Piece(q.start, surface, kind, q.kana + p.kana,
                         _two_kanji(surface, tok if tok and tok.surface == surface else None),
                         q.voiced, p.honorific)
    return out


def _compound_starts(pieces: list[_Piece]) -> dict[int, str]:
    """Word starts inside one run of nominal pieces."""
    if "".join(p.surface for p in pieces) in LEXICALISED:
        return {}
    # Units: prefixes go with what follows, suffixes and counters with what precedes, digits of
    # one number together; an honorific after a name stands alone.
    units: list[list[_Piece]] = []
    pending: list[_Piece] = []
    for p in pieces:
        prev = units[-1][-1] if units else None
        if p.kind == "prefix":
            pending.append(p)
            continue
        if p.kind == "suffix" and units and not pending and not (
                p.honorific and prev.kind == "name"):
            units[-1].append(p)
            continue
        if p.kind == "number" and units and not pending and prev.kind == "number":
            units[-1].append(p)
            continue
        units.append(pending + [p])
        pending = []
    if pending:
        if units:
            units[-1].extend(pending)
        else:
            units.append(pending)
    starts: dict[int, str] = {}
    # Forced starts: family|given name, name|honorific.
    forced = set()
    for k in range(1, len(units)):
        a, b = units[k - 1][-1], units[k][0]
        if a.kind == "name" and b.kind == "name":
            starts[units[k][0].start] = "name"
            forced.add(k)
        elif a.kind == "name" and b.honorific:
            starts[units[k][0].start] = "honorific"
            forced.add(k)

    def full(ps: list[_Piece]) -> bool:
        """Three morae or more, or a two-kanji word or a name at its core."""
        return morae("".join(p.kana for p in ps)) >= 3 or any(
            (p.two_kanji or p.kind == "name") and p.kind not in ("prefix", "suffix") for p in ps)

    # Groups between the forced starts; inside each, a voiced or short unit joins the group
    # before it, and a short group takes the unit after it.
    bounds = [0] + sorted(forced) + [len(units)]
    for lo, hi in zip(bounds, bounds[1:]):
        groups: list[list[_Piece]] = []
        for u in units[lo:hi]:
            if groups and (u[0].voiced or not full(u) or not full(groups[-1])):
                groups[-1].extend(u)
            else:
                groups.append(list(u))
        for g in groups[1:]:
            starts[g[0].start] = "compound"
    return starts


def unidic_tokens(parsed: str) -> list[Token]:
    """MeCab (UniDic) output of one sentence as tokens with character offsets."""
    out, pos = [], 0
    for line in parsed.split("\n"):
        if "\t" not in line:
            continue
        surface, feats = line.split("\t", 1)
        f = next(csv.reader([feats]))
        field = lambda k: f[k] if len(f) > k and f[k] != "*" else ""  # noqa: E731
        out.append(Token(pos, surface, f[0], field(12), field(20) or field(9), field(6)))
        pos += len(surface)
    return out


def word_starts(rec: dict, tokens: list[Token]) -> dict[int, str]:
    """Offset -> rule of every word start of a KWDLC record ("" for its `braille_words`)."""
    text, ms = rec["text"], rec["morphemes"]
    old = set(rec.get("braille_words") or rec["bunsetsu"])
    by_start = {t.start: t for t in tokens}
    ends = {t.start + len(t.surface): t.surface for t in tokens}
    # UniDic keeps some compounds that JUMAN splits as one short unit (使い心地): not split.
    inside = {t.start + k for t in tokens for k in range(1, len(t.surface))}
    found: dict[int, str] = {}

    def add(off: int, rule: str) -> None:
        if 0 < off < len(text) and off not in old and off not in found \
                and not (rule == "compound" and (off in inside or _alnum_gap(text, off))):
            found[off] = rule

    # Runs of nominal morphemes inside one word.
    run: list[_Piece] = []

    def flush() -> None:
        for off, rule in _compound_starts(_merge_inside(run, by_start, inside)).items():
            add(off, rule)
        run.clear()

    for i, m in enumerate(ms):
        kind = _kind(m)
        if kind is None or m["start"] in old:
            flush()
        if kind is not None:
            ps = _pieces(m, kind, by_start)
            if kind == "suffix" and m["surface"] in HONORIFICS:
                ps[0].honorific = True
            run.extend(ps)
    flush()

    for i in range(1, len(ms)):
        m, p = ms[i], ms[i - 1]
        pp = ms[i - 2] if i >= 2 else None
        if m["pos"] == "動詞" and m["lemma"] in SURU:
            # The noun as UniDic has it where the two differ (JUMAN's 来/日/した is 来日した).
            noun = ends.get(m["start"], p["surface"])
            if (p["pos"] == "名詞" and p["pos2"] not in ("形式名詞", "副詞的名詞", "数詞")
                    and not (len(noun) == 1 and _is_kanji(noun))) \
                    or (p["pos"] == "接尾辞" and p["pos2"] in _SUFFIX_POS2) \
                    or p["pos"] == "副詞" \
                    or (p["pos"] == "動詞" and pp is not None and pp["pos"] == "接頭辞"
                        and pp["surface"] in ("お", "ご", "御")):
                add(m["start"], "suru")
        elif m["lemma"] in AUX_NO_TE and m["pos"] in ("動詞", "接尾辞") \
                and not p["surface"].endswith(("て", "で")) and p["pos"] != "特殊":
            add(m["start"], "aux")
        elif m["lemma"] == "ございます" and p["pos"] in ("形容詞", "感動詞"):
            add(m["start"], "aux")
        if (m["lemma"] in ("ない", "無い") or m["pos"] == "動詞") and p["pos"] == "形容詞" \
                and p["conj_form"] == "基本連用形" and p["surface"].endswith("く"):
            add(m["start"], "ku")
        if m["pos"] == "助詞" and _is_latin(p["surface"][-1]) and p["start"] + len(
                p["surface"]) == m["start"]:
            add(m["start"], "latin")
    out = {off: "" for off in old}
    out.update(found)
    return dict(sorted(out.items()))
