"""KANJIDIC for the training tests: the aligner needs it to split word readings over kanji."""
from __future__ import annotations

import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "training"))

from kotori_train import kanjidic, labels  # noqa: E402

needs_kanjidic = pytest.mark.skipif(not kanjidic.DEFAULT_PATH.exists(), reason="no KANJIDIC")


@pytest.fixture(scope="module", autouse=True)
def kanji_readings():
    """Loads KANJIDIC into the aligner, where the machine has it, for a whole test module."""
    if kanjidic.DEFAULT_PATH.exists():
        labels.use_kanjidic(kanjidic.load())
