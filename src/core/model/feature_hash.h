#pragma once
// Feature keys hashed for lookup in one probe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/model/feature_key.h"
#include "core/model/huge_pages.h"

namespace kotori::core {

// A hash table over the feature table: for every distinct key, its column and the index of
// its last entry (the one a binary search of the sorted table finds). A key is packed into 128
// bits (every key of a file or a template leaves the fields outside its argument group zero,
// so the packing loses nothing); each slot holds the packed key beside its column, so that
// a lookup touches one slot and, by linear probing, rarely a second. A unit's keys are hashed
// first and their slots prefetched, then looked up, so the cache misses of one unit overlap.
//
// The table may also carry a second table looked up with the same keys (the boundary
// vocabulary): each of its keys gets a tag, held in the slot of the key's feature entry or,
// for a key the feature table lacks, in a slot of its own, so that one probe per key finds
// both. Such a slot has no column: lookups of columns pass it by.
class FeatureHash {
 public:
  // Builds the table of `features`, tagging the keys of `tagged` with their "column" as the
  // tag (the last one when a key is stored twice). Leaves the table empty when `features` is
  // not sorted or a key has a field set outside its argument group; leaves the tags out when
  // `tagged` is such.
  void build(std::span<const FeatureEntry> features, std::span<const FeatureEntry> tagged = {});
  // Whether the table describes a feature table of `n` entries.
  bool covers(std::size_t n) const { return built_ && n == size_; }
  // Whether it carries the tags of a table of `n` entries.
  bool tags_cover(std::size_t n) const { return tagged_ && n == n_tagged_; }
  // The entry for `key` in `features` (the table built from them), or nullptr.
  const FeatureEntry* find(std::span<const FeatureEntry> features, const FeatureKey& key) const;
  // Appends the column of every key found, in key order.
  void columns(std::span<const FeatureKey> keys, std::vector<std::uint32_t>& out) const {
    visit(keys, [&](std::uint32_t column) { out.push_back(column); });
  }
  // The same, and beside the columns the tag of every tagged key, in key order.
  void columns_and_tags(std::span<const FeatureKey> keys, std::vector<std::uint32_t>& columns,
                        std::vector<std::uint32_t>& tags) const {
    visit_slots(keys, [&](const Slot& s) {
      if (s.entry != 0) columns.push_back(s.column);
      if (s.tag != 0) tags.push_back(s.tag - 1);
    });
  }

  // Fetches the slots of `keys` into the cache without looking them up, so that a lookup
  // of the same keys later finds them there.
  void prefetch(std::span<const FeatureKey> keys) const {
    if (slots_.empty()) return;
    for (const FeatureKey& key : keys) {
      Packed p;
      if (pack(key, p)) __builtin_prefetch(&slots_[hash(p) & mask_]);
    }
  }

  // Calls `found(column)` for every key found, in key order.
  template <class Found>
  void visit(std::span<const FeatureKey> keys, Found&& found) const {
    visit_slots(keys, [&](const Slot& s) {
      if (s.entry != 0) found(s.column);
    });
  }

 private:
  struct Packed {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    bool operator==(const Packed&) const = default;
  };
  // Aligned so that a slot never straddles two cache lines: one prefetch fetches all of it.
  struct alignas(32) Slot {
    Packed key;
    std::uint32_t entry = 0;  // index + 1 in the feature table; 0 for a key it lacks
    std::uint32_t column = 0;
    std::uint32_t tag = 0;    // tag + 1; 0 for an untagged key
    bool empty() const { return entry == 0 && tag == 0; }
  };
  // False for a key with a field set outside its argument group (no table key is such).
  // Here, as the hash below, so that the loop over a unit's keys inlines them.
  static bool pack(const FeatureKey& key, Packed& out) {
    const bool ints = feature_arg_kind(key.kind) == FeatureArgKind::Ints;
    const std::uint64_t head = key.head();  // kind, byte_arg, char_types: 40 bits
    if (ints) {
      if ((head & 0xFFFFFFFFu) != 0) return false;
      out.hi = head << 24 | key.int_args[2];
      out.lo = key.first_ints();
    } else {
      if (key.first_ints() != 0 || key.int_args[2] != 0) return false;
      out.hi = head << 24;
      out.lo = 0;
    }
    return true;
  }
  static std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    return x ^ (x >> 32);
  }
  static std::uint64_t hash(const Packed& key) { return mix(key.hi ^ mix(key.lo)); }
  // Here, so that a unit's loop over its keys inlines it.
  const Slot* lookup(const Packed& key, std::uint64_t h) const {
    for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (s.empty()) return nullptr;
      if (s.key == key) return &s;
    }
  }
  // Packs the keys of `table` into `out`; false when the table is not sorted by key or a key
  // does not pack.
  static bool pack_sorted(std::span<const FeatureEntry> table, std::vector<Packed>& out);
  // The slot of `key` (hashed to `h`) while building: its own, or the empty one it takes.
  Slot& claim(const Packed& key, std::uint64_t h);

  // Calls `found(slot)` for every key found, in key order; a batch of keys is hashed and its
  // slots prefetched before the first of them is looked up.
  template <class Found>
  void visit_slots(std::span<const FeatureKey> keys, Found&& found) const {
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
        if (const Slot* s = lookup(packed[i], hashes[i])) found(*s);
      }
    }
  }

  bool built_ = false;
  bool tagged_ = false;
  std::size_t size_ = 0;
  std::size_t n_tagged_ = 0;
  std::size_t mask_ = 0;
  std::vector<Slot, HugePageAllocator<Slot>> slots_;  // huge pages from the first touch
};

}  // namespace kotori::core
