#pragma once
// The feature keys and classifier columns of a text's units, computed when the walk first asks
// for a unit instead of for every unit at once, so that a prediction holds the keys of a few
// units, not of the whole text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/features.h"
#include "core/model/model.h"
#include "core/text_units.h"

namespace kotori::core {

class UnitFeatureCache {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Features from the text's own units and their name marks.
  void use_own(std::span<const TextUnit> units, std::span<const std::uint8_t> marks) {
    point_at(units, marks, true);
  }
  // Features from the units and marks of a context: unit i of the text takes those of context
  // unit `index[i]` (kNone: no features). `index` is filled by the caller beforehand.
  void use_context(std::span<const TextUnit> units, std::span<const std::uint8_t> marks) {
    point_at(units, marks, false);
  }
  std::vector<std::uint32_t>& context_index() { return index_; }

  using Unit = UnitLookups;
  // Unit i's keys, columns and boundary vocabulary entries. They stay valid until a unit
  // eight or more places away is asked for or prefetched (the walk fetches two units ahead;
  // judging a dictionary word classifies its units ahead, and a unit pushed out is looked up
  // again).
  Unit unit(const Model& model, std::size_t i);
  // Computes unit i's keys and fetches their hash slots into the cache, so that asking for
  // the unit later does not wait for memory; the walk calls it two units ahead. Does nothing
  // for a unit past the end or one already computed.
  void prefetch(const Model& model, std::size_t i);

 private:
  struct Slot {
    std::size_t unit = SIZE_MAX;
    std::size_t n_keys = 0;
    bool looked_up = false;  // columns and entries are those of the keys
    std::array<FeatureKey, kMaxKeysPerUnit> keys;
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> entries;
    bool has_entries = false;
  };
  void point_at(std::span<const TextUnit> units, std::span<const std::uint8_t> marks, bool own);
  // Unit i's slot holding its keys (looked up or not).
  Slot& keys_of(std::size_t i);

  std::span<const TextUnit> units_;
  std::span<const std::uint8_t> marks_;
  bool own_ = true;
  std::vector<std::uint32_t> index_;
  std::array<Slot, 8> slots_;
};

}  // namespace kotori::core
