#pragma once
// Feature keys hashed for lookup in one probe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/model/feature_key.h"

namespace kotori::core {

// A hash table over the feature table: for every distinct key, its column and the index of
// its last entry (the one a binary search of the sorted table finds). A key is packed into 128
// bits (every key of a file or a template leaves the fields outside its argument group zero,
// so the packing loses nothing); each slot holds the packed key beside its column, so that
// a lookup touches one slot and, by linear probing, rarely a second. A unit's keys are hashed
// first and their slots prefetched, then looked up, so the cache misses of one unit overlap.
class FeatureHash {
 public:
  // Builds the table of `features`; leaves it empty when the table is not sorted or a key
  // has a field set outside its argument group.
  void build(std::span<const FeatureEntry> features);
  // Whether the table describes a feature table of `n` entries.
  bool covers(std::size_t n) const { return built_ && n == size_; }
  // The entry for `key` in `features` (the table built from them), or nullptr.
  const FeatureEntry* find(std::span<const FeatureEntry> features, const FeatureKey& key) const;
  // Appends the column of every key found, in key order.
  void columns(std::span<const FeatureKey> keys, std::vector<std::uint32_t>& out) const {
    visit(keys, [&](std::uint32_t column) { out.push_back(column); });
  }

  // Calls `found(column)` for every key found, in key order; a batch of keys is hashed and
  // its slots prefetched before the first of them is looked up.
  template <class Found>
  void visit(std::span<const FeatureKey> keys, Found&& found) const {
    constexpr std::size_t kBatch = 64;
    Packed packed[kBatch];
    std::uint64_t hashes[kBatch];
    bool valid[kBatch];
    for (std::size_t first = 0; first < keys.size(); first += kBatch) {
      const std::size_t n = std::min(kBatch, keys.size() - first);
      for (std::size_t i = 0; i < n; ++i) {
        valid[i] = pack(keys[first + i], packed[i]);
        hashes[i] = hash(packed[i]);
        __builtin_prefetch(&slots_[hashes[i] & mask_]);
      }
      for (std::size_t i = 0; i < n; ++i) {
        if (!valid[i]) continue;
        if (const Slot* s = lookup(packed[i], hashes[i])) found(s->column);
      }
    }
  }

 private:
  struct Packed {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    bool operator==(const Packed&) const = default;
  };
  struct Slot {
    Packed key;
    std::uint32_t entry = 0;  // index + 1; 0 for an empty slot
    std::uint32_t column = 0;
  };
  // False for a key with a field set outside its argument group (no table key is such).
  static bool pack(const FeatureKey& key, Packed& out);
  static std::uint64_t hash(const Packed& key);
  const Slot* lookup(const Packed& key, std::uint64_t h) const;

  bool built_ = false;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  std::vector<Slot> slots_;
};

}  // namespace kotori::core
