"""Per-kanji readings from KANJIDIC, and their sound-changed forms, for aligning word readings."""
from __future__ import annotations

from functools import lru_cache
from pathlib import Path

from .text import to_katakana

DEFAULT_PATH = Path("/usr/share/edict/kanjidic")

_VOICE = dict(zip("カキクケコサシスセソタチツテトハヒフヘホ", "ガギグゲゴザジズゼゾダヂヅデドバビブベボ"))
_HANDAKU = dict(zip("ハヒフヘホ", "パピプペポ"))
# The u-row ending of a verb and its i-row form, the stem that compounds take (取引 トリ・ヒキ).
_STEM_FORM = dict(zip("うくぐすつぬぶむる", "いきぎしちにびみり"))
_I_E_ROW = set("いきぎしじちぢにひびぴみりえけげせぜてでねへべぺめれ")


def _lines(path: Path):
    """(kanji, its fields up to the meanings) for each entry of the file."""
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("euc-jp", errors="replace")
            if line.startswith("#"):
                continue
            fields = line.split(" {", 1)[0].split()
            if fields:
                yield fields[0], fields[1:]


def load(path: Path = DEFAULT_PATH) -> dict[str, list[str]]:
    """kanji -> katakana readings (on, then kun with and without okurigana)."""
    out: dict[str, list[str]] = {}
    for kanji, fields in _lines(path):
        readings = []
        for tok in fields:
            if tok in ("T1", "T2"):
                break  # name readings follow: too loose for aligning ordinary words
            tok = tok.replace("-", "")
            if not tok or not ("\u3041" <= tok[0] <= "\u30ff"):
                continue
            stem, _, okuri = tok.partition(".")
            for r in (stem, stem + okuri, *_stem_forms(stem, okuri)):
                r = to_katakana(r)
                if r and r not in readings:
                    readings.append(r)
        out[kanji] = readings
    return out


def load_name_readings(path: Path = DEFAULT_PATH) -> dict[str, list[str]]:
    """kanji -> katakana readings that it takes in names only (after T1: 之 ノ, 輔 スケ)."""
    out: dict[str, list[str]] = {}
    for kanji, fields in _lines(path):
        if "T1" in fields:
            end = fields.index("T2") if "T2" in fields else len(fields)
            names = fields[fields.index("T1") + 1:end]
            out[kanji] = list(dict.fromkeys(to_katakana(t) for t in names
                                            if "\u3041" <= t[0] <= "\u30ff"))
    return out


def _stem_forms(stem: str, okuri: str) -> tuple[str, ...]:
    """The forms a verb with this okurigana takes inside compounds: the i-row form of its ending
    (と.る: とり), and for a る after an i- or e-row kana also the form without る (あ.げる: あげ)."""
    if not okuri or okuri[-1] not in _STEM_FORM:
        return ()
    out = [stem + okuri[:-1] + _STEM_FORM[okuri[-1]]]
    if okuri[-1] == "る" and len(okuri) >= 2 and okuri[-2] in _I_E_ROW:
        out.append(stem + okuri[:-1])
    return tuple(out)


@lru_cache(maxsize=None)
def variants(reading: str) -> tuple[str, ...]:
    """The reading with the sound changes of compounds: voicing of the first kana, and a final
    ツ, チ, ク, キ or フ turned into ッ."""
    out = [reading]
    first = reading[:1]
    heads = [reading]
    for table in (_VOICE, _HANDAKU):
        if first in table:
            heads.append(table[first] + reading[1:])
    out += heads[1:]
    for h in heads:
        if len(h) >= 2 and h[-1] in "ツチクキフ":
            out.append(h[:-1] + "ッ")
    return tuple(dict.fromkeys(out))
