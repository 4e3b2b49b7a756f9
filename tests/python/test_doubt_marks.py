"""Doubt marks of `kotori read --confidence`: an unescaped bracket is always a mark, whatever
brackets and backslashes the reading holds itself."""
import re
from types import SimpleNamespace

import pytest
from hypothesis import given
from hypothesis import strategies as st

from kotori.transcribe import marked_reading


def result(kana, confidences):
    return SimpleNamespace(kana=kana, confidences=confidences,
                           source_to_kana=[[i] for i in range(len(kana))])


@pytest.mark.parametrize(
    "kana, low, expected",
    [
        ("[ネコ]", "0110", r"\[[ネコ]\]"),
        ("ア]イ", "111", r"[ア\]イ]"),
        ("A\\B", "000", r"A\\B"),
        ("［ネ］", "010", "［[ネ]］"),  # full-width brackets are text, not marks
    ],
)
def test_the_readings_own_brackets_are_escaped(kana, low, expected):
    confidences = [0.1 if flag == "1" else 0.9 for flag in low]
    assert marked_reading(result(kana, confidences), 0.5, segmented=False) == expected


def unmark(marked):
    """The reading and its doubtful positions, read back from the marked form."""
    kana, low, inside = [], [], False
    for token in re.findall(r"\\.|.", marked):
        if token in "[]":
            inside = token == "["
        else:
            kana.append(token[-1])
            low.append(inside)
    return "".join(kana), low


@given(st.lists(st.tuples(st.sampled_from("アイ []\\/"), st.booleans()), max_size=30))
def test_marks_and_text_are_told_apart(chars):
    kana = "".join(c for c, _ in chars)
    confidences = [0.1 if doubtful else 0.9 for _, doubtful in chars]
    got_kana, got_low = unmark(marked_reading(result(kana, confidences), 0.5, segmented=False))
    assert got_kana == kana
    assert got_low == [doubtful and c != " " for c, doubtful in chars]
