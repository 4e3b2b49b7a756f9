"""Reading a .kbm file back into a `KbmModel`, so that a trained model can be packaged again
(a new word dictionary on the same weights) and its dictionary inspected."""
from __future__ import annotations

import struct
from pathlib import Path

import numpy as np

from .kbm import (MAGIC, VERSION, Boundary, CscWeights, Feature, FeatureKey, KbmError, KbmModel,
                  Leaf, LinearBoundary, NameRecord, Node, SingleCharRecord, Split, TreeBoundary,
                  VocabularyEntry)


class _In:
    def __init__(self, data: bytes):
        self.data, self.pos = data, 0

    def take(self, n: int) -> bytes:
        if self.pos + n > len(self.data):
            raise KbmError(f"file ends at byte {len(self.data)}, {n} more needed at {self.pos}")
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self) -> int:
        return self.take(1)[0]

    def u32(self) -> int:
        return struct.unpack("<I", self.take(4))[0]

    def f32(self) -> float:
        return struct.unpack("<f", self.take(4))[0]

    def array(self, dtype: str, n: int) -> np.ndarray:
        size = np.dtype(dtype).itemsize
        return np.frombuffer(self.take(n * size), dtype=dtype).copy()

    def string(self) -> str:
        return self.take(self.u8()).decode("utf-8")

    def strings(self) -> list[str]:
        return [self.string() for _ in range(self.u8())]


def _key(src: _In) -> FeatureKey:
    kind = src.u8()
    arg_kind, n = kind >> 6, (kind >> 4) & 0x3
    if arg_kind == 0:
        return FeatureKey(kind)
    if arg_kind == 1:
        return FeatureKey.types(kind, *src.take(n))
    if arg_kind == 2:
        return FeatureKey.ints(kind, *struct.unpack(f"<{n}I", src.take(4 * n)))
    return FeatureKey.byte(kind, src.u8())


def _node(src: _In) -> Node:
    if src.u8() == 0:
        return Leaf(src.f32())
    feature, missing_first = src.u32(), bool(src.u8())
    cats = list(src.array("<u4", src.u32()))
    first = _node(src)
    return Split(feature, missing_first, cats, first, _node(src))


def _boundary(src: _In, n_features: int) -> Boundary:
    if src.u8() == 0:
        scale = src.f32()
        return LinearBoundary(scale, src.array("<i1", n_features), src.f32(), src.f32())
    n_cat_columns = src.u32()
    vocabulary = [VocabularyEntry(_key(src), src.u32(), src.u32()) for _ in range(src.u32())]
    return TreeBoundary(n_cat_columns, vocabulary, [_node(src) for _ in range(src.u32())])


def read_kbm(path: str | Path) -> KbmModel:
    src = _In(Path(path).read_bytes())
    if src.take(4) != MAGIC or src.u8() != VERSION:
        raise KbmError(f"{path}: not a version {VERSION} model file")
    reserved = src.take(3)
    n_classes, n_features = src.u32(), src.u32()
    features = [Feature(_key(src), src.u32()) for _ in range(n_features)]
    labels = [src.string() for _ in range(n_classes)]
    scale = src.array("<f4", n_classes)
    nnz = src.u32()
    csc = CscWeights(src.array("<u4", n_features + 1), src.array("<u2", nnz),
                     np.empty(0, np.int8))
    csc.weights = src.array("<i1", nnz)
    bias = src.array("<f4", n_classes)
    boundary = _boundary(src, n_features)
    names = [NameRecord(src.string(), src.strings()) for _ in range(src.u32())]
    single = [SingleCharRecord(src.string(), src.strings()) for _ in range(src.u32())]
    # The file's feature table is already in key order; keep it as it is.
    return KbmModel(labels=labels, features=features, class_scale=scale, csc=csc,
                    class_bias=bias, boundary=boundary, names=names, single_chars=single,
                    reserved=reserved)
