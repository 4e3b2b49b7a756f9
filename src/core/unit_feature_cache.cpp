/*
 * Keeps the features of recently used units in eight slots, unit i always in slot i mod 8, so
 * memory stays bounded however long the text is. keys_of refills a slot's keys when it holds
 * another unit. prefetch calls keys_of early and warms the keys' hash slots. unit adds the columns
 * and entries once per occupancy, which looked_up records.
 */
#include "core/unit_feature_cache.h"

#include "core/stage_clock.h"

namespace kotori::core {

void UnitFeatureCache::point_at(std::span<const TextUnit> units,
                                std::span<const std::uint8_t> marks, bool own) {
  units_ = units;
  marks_ = marks;
  own_ = own;
  // SIZE_MAX matches no real unit, so a new text never reuses keys left from the previous one; the
  // reserves size the vectors for the largest key count up front.
  for (Slot& s : slots_) {
    s.unit = SIZE_MAX;
    s.columns.reserve(kMaxKeysPerUnit);
    s.entries.reserve(kMaxKeysPerUnit);
  }
}

UnitFeatureCache::Slot& UnitFeatureCache::keys_of(std::size_t i) {
  Slot& s = slots_[i % slots_.size()];
  if (s.unit != i) {
    s.unit = i;
    s.looked_up = false;
    // In context mode, a unit past the end of index_ or mapped to kNone gets zero keys.
    const std::size_t at = own_ ? i : i < index_.size() ? index_[i] : kNone;
    s.n_keys = at == kNone ? 0 : unit_keys(units_, marks_, at, s.keys);
  }
  return s;
}

void UnitFeatureCache::prefetch(const Model& model, std::size_t i) {
  if (i >= (own_ ? units_.size() : index_.size()) || slots_[i % slots_.size()].unit == i) return;
  const StageScope stage(Stage::Features);
  const Slot& s = keys_of(i);
  model.feature_hash.prefetch(std::span<const FeatureKey>(s.keys.data(), s.n_keys));
}

UnitFeatureCache::Unit UnitFeatureCache::unit(const Model& model, std::size_t i) {
  Slot& s = slots_[i % slots_.size()];
  if (s.unit != i || !s.looked_up) {
    const StageScope stage(Stage::Features);
    keys_of(i);
    s.looked_up = true;
    s.columns.clear();
    s.entries.clear();
    s.has_entries = feature_columns_and_entries(
        std::span<const FeatureKey>(s.keys.data(), s.n_keys), model, s.columns, s.entries);
    // The classifier runs before the boundary: time for the trees' tables to arrive.
    if (s.has_entries) model.boundary_trees.prefetch_entries(s.entries);
  }
  return {std::span<const FeatureKey>(s.keys.data(), s.n_keys), s.columns, s.entries,
          s.has_entries};
}

}  // namespace kotori::core
