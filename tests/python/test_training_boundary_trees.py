"""The tree form of the boundary model scores as the trees it was converted from."""
import numpy as np
import pytest
from _kanji_readings import kanji_readings  # noqa: F401 (autouse fixture)

from kotori_train.boundary_trees import Columns, score, to_tree_boundary, train_trees

lightgbm = pytest.importorskip("lightgbm")


def test_converted_trees_score_as_lightgbm_does():
    rng = np.random.default_rng(1)
    # Two templates with a few keys each; a blank follows when key (0x90, "a") meets (0x93, "x").
    keys = [(0x90, 0, 0, 0, 0, c, 0, 0) for c in range(5)] + \
           [(0x93, 0, 0, 0, 0, c, 0, 0) for c in range(4)]
    columns = Columns.of(keys)
    rows, y = [], []
    for _ in range(2000):
        row = [keys[rng.integers(5)]] + ([keys[5 + rng.integers(4)]] if rng.random() < .8 else [])
        rows.append(row)
        y.append(int(row[0][5] == 0 and len(row) > 1 and row[1][5] == 0))
    x = columns.matrix(rows)
    booster = train_trees(x, np.array(y), trees=20, leaves=4)
    model = to_tree_boundary(booster, columns)
    assert model.n_cat_columns == 2
    assert {e.column_index for e in model.vocabulary} <= {0, 1}
    raw = booster.predict(x, raw_score=True)
    got = np.array([score(model, r) for r in x])
    np.testing.assert_allclose(got, raw, rtol=1e-5, atol=1e-5)
    assert ((got >= 0) == np.array(y, dtype=bool)).mean() > 0.99
