/*
 * Turns a text's units into feature keys, then turns keys into model columns. append_unit emits
 * one unit's keys in a fixed template order: the bias, the unit's own character or pair, character
 * and type n-grams of up to three units on each side, kanji and numeral run lengths, and the name
 * marks of the unit and its neighbours. Those keys go either into a FeatureLists covering every
 * unit or into a caller's fixed array for one unit. feature_columns then maps keys to columns
 * through the model's hash when it covers the vocabulary, else by lookup per key.
 */
#include "core/features.h"

namespace kotori::core {
namespace {

using FT = FeatureType;

// The code t() gives for a position outside the text.
constexpr std::uint8_t kOutsideType = 0xFF;

std::uint8_t type_code(CharType t) { return static_cast<std::uint8_t>(t); }

// Length of the run of `type` units that contains unit i (when `include_self`) or that ends
// right before it, capped at 5. Only up to 4 units each way can change the capped result.
std::uint8_t capped_run(std::span<const TextUnit> units, std::size_t i, CharType type,
                        bool include_self) {
  constexpr std::size_t kCap = 5;
  // For units K K [K] K K K with the self included: 1 for the unit, 2 before it, then 2 after it
  // reach the cap of 5 and the scan stops.
  std::size_t n = include_self ? 1 : 0;
  for (std::size_t k = i; k > 0 && n < kCap && units[k - 1].type == type; --k) ++n;
  if (include_self) {
    for (std::size_t k = i + 1; k < units.size() && n < kCap && units[k].type == type; ++k) ++n;
  }
  return static_cast<std::uint8_t>(n < kCap ? n : kCap);
}

// Collects one unit's keys in a caller's array of kMaxKeysPerUnit.
struct KeyArray {
  FeatureKey* keys;
  std::size_t n = 0;
  // Writes without a bound check, so the caller's array must hold kMaxKeysPerUnit and no unit may
  // emit more.
  void push(const FeatureKey& key) { keys[n++] = key; }
};

// The keys of unit i, appended in template order.
template <class Out>
void append_unit(std::span<const TextUnit> units, std::span<const std::uint8_t> marks,
                 std::size_t i, Out& out) {
  const std::size_t n = units.size();
  // The neighbour's first character at offset k, or 0 beyond either end of the text.
  auto c = [&](std::ptrdiff_t k) -> std::uint32_t {
    const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + k;
    return j >= 0 && static_cast<std::size_t>(j) < n ? units[j].first : 0;
  };
  auto t = [&](std::ptrdiff_t k) -> std::uint8_t {
    const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + k;
    return j >= 0 && static_cast<std::size_t>(j) < n ? type_code(units[j].type) : kOutsideType;
  };
  // Marks shorter than the units read as 0, so an empty span adds no name-mark keys.
  auto mark = [&](std::size_t j) -> std::uint8_t { return j < marks.size() ? marks[j] : 0; };
  auto ints = [&](FT type, std::uint32_t a, std::uint32_t b = 0, std::uint32_t d = 0) {
    out.push(feature_key_ints(type, a, b, d));
  };
  auto types = [&](FT type, std::uint8_t a, std::uint8_t b = 0, std::uint8_t d = 0) {
    out.push(feature_key_types(type, a, b, d));
  };

  const TextUnit& u = units[i];
  // Bias, own character and own type are always emitted, so every unit has at least three keys.
  out.push(feature_key(FT::Bias));
  // A unit of two or more characters is keyed by its first two together instead of its first
  // alone.
  if (u.length >= 2) {
    ints(FT::UnitPair, u.first, u.second);
  } else {
    ints(FT::CharCur, u.first);
  }
  types(FT::TypeCur, t(0));

  // Context keys nest by distance: a unit at i = 1 gets only the four keys of the previous unit,
  // and all fourteen previous-side keys need three units before it.
  if (i >= 1) {
    ints(FT::CharPrev1, c(-1));
    types(FT::TypePrev1, t(-1));
    ints(FT::CharPrev1Cur, c(-1), c(0));
    types(FT::TypePrev1Cur, t(-1), t(0));
    if (i >= 2) {
      ints(FT::CharPrev2, c(-2));
      types(FT::TypePrev2, t(-2));
      ints(FT::CharPrev2Prev1, c(-2), c(-1));
      ints(FT::CharPrev2Prev1Cur, c(-2), c(-1), c(0));
      types(FT::TypePrev2Prev1Cur, t(-2), t(-1), t(0));
      if (i >= 3) {
        ints(FT::CharPrev3, c(-3));
        types(FT::TypePrev3, t(-3));
        ints(FT::CharPrev3Prev2, c(-3), c(-2));
        ints(FT::CharPrev3Prev2Prev1, c(-3), c(-2), c(-1));
        types(FT::TypePrev3Prev2Prev1, t(-3), t(-2), t(-1));
      }
    }
  }
  if (i + 1 < n) {
    ints(FT::CharNext1, c(1));
    types(FT::TypeNext1, t(1));
    ints(FT::CharCurNext1, c(0), c(1));
    if (i + 2 < n) {
      ints(FT::CharNext2, c(2));
      types(FT::TypeNext2, t(2));
      ints(FT::CharNext1Next2, c(1), c(2));
      ints(FT::CharCurNext1Next2, c(0), c(1), c(2));
      types(FT::TypeCurNext1Next2, t(0), t(1), t(2));
      if (i + 3 < n) {
        ints(FT::CharNext3, c(3));
        types(FT::TypeNext3, t(3));
        ints(FT::CharNext2Next3, c(2), c(3));
        ints(FT::CharNext1Next2Next3, c(1), c(2), c(3));
        types(FT::TypeNext1Next2Next3, t(1), t(2), t(3));
      }
    }
  }
  // The three-unit window centred on the unit needs a neighbour on each side.
  if (i >= 1 && i + 1 < n) {
    ints(FT::CharPrev1CurNext1, c(-1), c(0), c(1));
    types(FT::TypePrev1CurNext1, t(-1), t(0), t(1));
  }

  // For example, two numeral units followed by a kanji give that kanji a NumeralsBeforeKanji key
  // of 2, alongside its own run length and a run-start key.
  if (u.type == CharType::Kanji) {
    out.push(feature_key_byte(FT::KanjiRunLength, capped_run(units, i, CharType::Kanji, true)));
    if (i == 0 || units[i - 1].type != CharType::Kanji) out.push(feature_key(FT::KanjiRunStart));
    if (i >= 1 && units[i - 1].type == CharType::KanjiNumeral) {
      out.push(feature_key_byte(FT::NumeralsBeforeKanji,
                                capped_run(units, i, CharType::KanjiNumeral, false)));
    }
  }
  if (u.type == CharType::KanjiNumeral) {
    out.push(feature_key_byte(FT::NumeralRunLength,
                              capped_run(units, i, CharType::KanjiNumeral, true)));
  }
  // Only nonzero marks produce keys; the mark value itself is part of the key.
  if (const std::uint8_t m = mark(i); m != 0) out.push(feature_key_byte(FT::NameMarkCur, m));
  if (i >= 1) {
    if (const std::uint8_t m = mark(i - 1); m != 0) {
      out.push(feature_key_byte(FT::NameMarkPrev, m));
    }
  }
  if (i + 1 < n) {
    if (const std::uint8_t m = mark(i + 1); m != 0) {
      out.push(feature_key_byte(FT::NameMarkNext, m));
    }
  }
}

}  // namespace

void unit_features(std::span<const TextUnit> units, std::span<const std::uint8_t> marks,
                   FeatureLists& out) {
  // Reserves for the worst case of kMaxKeysPerUnit keys per unit, and end_unit closes each unit's
  // keys so they can be taken apart per unit.
  out.clear();
  out.reserve(units.size(), units.size() * kMaxKeysPerUnit);
  for (std::size_t i = 0; i < units.size(); ++i) {
    append_unit(units, marks, i, out);
    out.end_unit();
  }
}

std::size_t unit_keys(std::span<const TextUnit> units, std::span<const std::uint8_t> marks,
                      std::size_t i, std::span<FeatureKey, kMaxKeysPerUnit> out) {
  // An index past the end gives 0 keys and leaves `out` untouched.
  if (i >= units.size()) return 0;
  KeyArray keys{out.data()};
  append_unit(units, marks, i, keys);
  return keys.n;
}

FeatureLists unit_features(std::span<const TextUnit> units, std::span<const std::uint8_t> marks) {
  FeatureLists out;
  unit_features(units, marks, out);
  return out;
}

void feature_columns(std::span<const FeatureKey> keys, const Model& model,
                     std::vector<std::uint32_t>& out) {
  // The hash is used only when it covers every feature of the model. Otherwise each key is looked
  // up, and keys without an entry add no column. Both paths append to `out` without clearing it.
  if (model.feature_hash.covers(model.features.size())) {
    model.feature_hash.columns(keys, out);
    return;
  }
  for (const FeatureKey& key : keys) {
    if (const FeatureEntry* e = model.find_feature(key)) out.push_back(e->column);
  }
}

bool feature_columns_and_entries(std::span<const FeatureKey> keys, const Model& model,
                                 std::vector<std::uint32_t>& columns,
                                 std::vector<std::uint32_t>& entries) {
  // The return value tells whether `entries` was filled. Without a hashed boundary vocabulary,
  // only columns are appended.
  if (!model.hashes_boundary_vocabulary()) {
    feature_columns(keys, model, columns);
    return false;
  }
  model.feature_hash.columns_and_tags(keys, columns, entries);
  return true;
}

std::vector<std::uint32_t> feature_columns(std::span<const FeatureKey> keys, const Model& model) {
  std::vector<std::uint32_t> out;
  // Reserves one slot per key; on the lookup path each key adds at most one column.
  out.reserve(keys.size());
  feature_columns(keys, model, out);
  return out;
}

}  // namespace kotori::core
