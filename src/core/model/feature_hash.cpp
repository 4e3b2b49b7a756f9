#include "core/model/feature_hash.h"

namespace kotori::core {

namespace {

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  return x ^ (x >> 32);
}

}  // namespace

bool FeatureHash::pack(const FeatureKey& key, Packed& out) {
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

std::uint64_t FeatureHash::hash(const Packed& key) { return mix(key.hi ^ mix(key.lo)); }

const FeatureHash::Slot* FeatureHash::lookup(const Packed& key, std::uint64_t h) const {
  for (std::size_t at = h & mask_;; at = (at + 1) & mask_) {
    const Slot& s = slots_[at];
    if (s.entry == 0) return nullptr;
    if (s.key == key) return &s;
  }
}

void FeatureHash::build(std::span<const FeatureEntry> features) {
  built_ = false;
  size_ = features.size();
  slots_.clear();
  const auto by_key = [](const FeatureEntry& a, const FeatureEntry& b) { return a.key < b.key; };
  if (features.size() >= UINT32_MAX || !std::is_sorted(features.begin(), features.end(), by_key)) {
    return;
  }
  std::vector<Packed> packed(features.size());
  for (std::size_t i = 0; i < features.size(); ++i) {
    if (!pack(features[i].key, packed[i])) return;
  }
  std::size_t capacity = 8;  // a power of two, at most three quarters full
  while (capacity * 3 < features.size() * 4) capacity *= 2;
  mask_ = capacity - 1;
  slots_.assign(capacity, Slot{});
  // Hashed a batch ahead, so that the slots' cache misses overlap.
  constexpr std::size_t kAhead = 16;
  std::uint64_t ahead[kAhead];
  for (std::size_t i = 0; i < std::min(kAhead, features.size()); ++i) {
    ahead[i] = hash(packed[i]);
    __builtin_prefetch(&slots_[ahead[i] & mask_]);
  }
  for (std::size_t i = 0; i < features.size(); ++i) {
    const std::uint64_t h = ahead[i % kAhead];
    if (i + kAhead < features.size()) {
      ahead[i % kAhead] = hash(packed[i + kAhead]);
      __builtin_prefetch(&slots_[ahead[i % kAhead] & mask_]);
    }
    std::size_t at = h & mask_;
    // A key stored twice: the later entry replaces the earlier one in its slot.
    while (slots_[at].entry != 0 && !(slots_[at].key == packed[i])) at = (at + 1) & mask_;
    slots_[at] = Slot{packed[i], static_cast<std::uint32_t>(i + 1), features[i].column};
  }
  built_ = true;
}

const FeatureEntry* FeatureHash::find(std::span<const FeatureEntry> features,
                                      const FeatureKey& key) const {
  Packed p;
  if (!pack(key, p)) return nullptr;
  const Slot* s = lookup(p, hash(p));
  return s ? &features[s->entry - 1] : nullptr;
}

}  // namespace kotori::core
