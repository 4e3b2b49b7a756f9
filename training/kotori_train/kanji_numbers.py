"""Numbers written in kanji numerals and in the mixed forms of print (2千, 1万5000), by place
value: each group of four digits with 千百十, the groups closed by 万億兆."""
from __future__ import annotations

import random
import re

DIGIT_KANJI = "〇一二三四五六七八九"
_PLACES = ((1000, "千"), (100, "百"), (10, "十"))
_GROUPS = ((10**12, "兆"), (10**8, "億"), (10**4, "万"))
#: Exclusive upper bound of the numbers written here: the largest group is 兆.
LIMIT = 10**16


def _group(n: int, one: bool) -> str:
    out = ""
    for value, kanji in _PLACES:
        d, n = divmod(n, value)
        if d:
            out += ("" if d == 1 and not one else DIGIT_KANJI[d]) + kanji
    return out + (DIGIT_KANJI[n] if n else "")


def to_kanji(n: int, one: bool = False) -> str:
    """`n` (1 <= n < 10^16) in kanji numerals; `one` writes 一 before 十, 百 and 千 (一百二十),
    as 一 is always written before 万, 億 and 兆."""
    if not 1 <= n < LIMIT:
        raise ValueError(f"{n} is outside 1..10^16")
    out = ""
    for value, kanji in _GROUPS:
        d, n = divmod(n, value)
        if d:
            out += (_group(d, True) if d == 1 else _group(d, one)) + kanji
    return out + (_group(n, one) if n else "")


def to_mixed(n: int) -> str:
    """`n` with each group in Arabic digits and 万億兆 in kanji (3億2000万, 1万5000), and a
    group of whole thousands before 万億兆, or a number of them alone, as a digit and 千 (5千万,
    2千)."""
    if not 1 <= n < LIMIT:
        raise ValueError(f"{n} is outside 1..10^16")
    out = ""
    whole = n
    for value, kanji in (*_GROUPS, (1, "")):
        d, n = divmod(n, value)
        if d:
            thousands = d % 1000 == 0 and (kanji or whole == d)
            out += (f"{d // 1000}千" if thousands else str(d)) + kanji
    return out


def sample(rng: random.Random) -> int:
    """A number of 1 to 10^16 - 1 with a log-uniform count of digits, and zeros in some of its
    places (三百五, 二千五, 五千億), which print has more of than uniform digits would give."""
    digits = rng.randint(1, 16)
    out = 0
    for _ in range(digits):
        out = out * 10 + (rng.randint(0, 9) if rng.random() < 0.6 else 0)
    return out or rng.randint(1, 9) * 10 ** (digits - 1)


_TOKEN = re.compile(r"[0-9]+|セン|ゼン|マン|オク|チョー")
_GROUP_VALUE = {"マン": 10**4, "オク": 10**8, "チョー": 10**12}


def reading_value(reading: str) -> int | None:
    """The value of a number as the reading writes it (1マン2345, 3ゼン, 5000オク), blanks
    ignored; None when the reading holds anything else or writes no number."""
    text = reading.replace(" ", "")
    total = group = 0
    last = None  # the digits just read, which a following セン multiplies
    pos = 0
    for m in _TOKEN.finditer(text):
        if m.start() != pos:
            return None
        pos = m.end()
        token = m.group()
        if token.isdigit():
            last = int(token)
            group += last
        elif token in ("セン", "ゼン"):
            group += 1000 if last is None else last * 999
            last = None
        else:
            total += group * _GROUP_VALUE[token]
            group, last = 0, None
    if pos != len(text) or not text:
        return None
    return total + group
