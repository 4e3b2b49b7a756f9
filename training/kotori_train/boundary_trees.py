"""The boundary model as an ensemble of categorical decision trees (the model file's tree form).

Each feature template is one categorical column and each key of that template one category, so
a unit's row is its key list. Trees are grown by LightGBM (an optional dependency of training
only) and written with the vocabulary of the categories their splits use: a key outside it
leaves its column missing, which every split sends where a category outside its list goes (to
the second subtree), so dropping unused keys changes no score.
"""
from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from .features import to_feature_key
from .kbm import Leaf, Node, Split, TreeBoundary, VocabularyEntry


@dataclass
class Columns:
    """Template kind -> column, and key -> category (numbered from 1 within its column)."""
    kinds: list[int]
    categories: dict[tuple, int]

    @staticmethod
    def of(keys: list[tuple]) -> "Columns":
        kinds = sorted({k[0] for k in keys})
        if len(kinds) > 64:
            raise ValueError(f"{len(kinds)} templates: the tree form holds at most 64 columns")
        per_kind: dict[int, int] = {}
        categories = {}
        for k in keys:
            per_kind[k[0]] = per_kind.get(k[0], 0) + 1
            categories[k] = per_kind[k[0]]
        return Columns(kinds, categories)

    def matrix(self, rows: list[list[tuple]]) -> np.ndarray:
        """One row per key list, NaN where a column is missing."""
        col = {k: i for i, k in enumerate(self.kinds)}
        x = np.full((len(rows), len(self.kinds)), np.nan, dtype=np.float32)
        for r, keys in enumerate(rows):
            for k in keys:
                c = self.categories.get(k)
                if c is not None:
                    x[r, col[k[0]]] = c
        return x


def train_trees(x: np.ndarray, y: np.ndarray, weight: np.ndarray | None = None, *,
                trees: int = 300, leaves: int = 63, rate: float = 0.1, seed: int = 1):
    import lightgbm as lgb
    params = dict(objective="binary", num_leaves=leaves, learning_rate=rate, seed=seed,
                  max_cat_threshold=64, cat_smooth=10, min_data_per_group=20,
                  max_cat_to_onehot=4, verbose=-1, num_threads=2, deterministic=True)
    data = lgb.Dataset(x, y, weight=weight, categorical_feature=list(range(x.shape[1])))
    return lgb.train(params, data, trees)


def to_tree_boundary(booster, columns: Columns) -> TreeBoundary:
    """The file's tree form of a LightGBM booster over `columns`."""
    used: set[tuple[int, int]] = set()

    def node(n: dict) -> Node:
        if "leaf_value" in n:
            return Leaf(float(n["leaf_value"]))
        if n["decision_type"] != "==":
            raise ValueError("a numerical split in a categorical ensemble")
        cats = sorted(int(c) for c in str(n["threshold"]).split("||"))
        used.update((n["split_feature"], c) for c in cats)
        return Split(n["split_feature"], False, cats, node(n["left_child"]),
                     node(n["right_child"]))

    roots = [node(t["tree_structure"]) for t in booster.dump_model()["tree_info"]]
    vocabulary = [VocabularyEntry(to_feature_key(k), columns.kinds.index(k[0]), c)
                  for k, c in columns.categories.items()
                  if (columns.kinds.index(k[0]), c) in used]
    return TreeBoundary(len(columns.kinds), vocabulary, roots)


def score(boundary: TreeBoundary, row: np.ndarray) -> float:
    """The ensemble's score of one matrix row, as the predictor computes it."""
    total = -0.0
    for root in boundary.trees:
        n = root
        while isinstance(n, Split):
            v = row[n.split_feature]
            if np.isnan(v):
                n = n.first if n.missing_first else n.second
            else:
                n = n.first if int(v) in n.cats else n.second
        total += n.value
    return total
