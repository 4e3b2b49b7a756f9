#include "core/model/feature_hash.h"

namespace kotori::core {

bool FeatureHash::pack_sorted(std::span<const FeatureEntry> table, std::vector<Packed>& out) {
  const auto by_key = [](const FeatureEntry& a, const FeatureEntry& b) { return a.key < b.key; };
  if (table.size() >= UINT32_MAX || !std::is_sorted(table.begin(), table.end(), by_key)) {
    return false;
  }
  out.resize(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!pack(table[i].key, out[i])) return false;
  }
  return true;
}

void FeatureHash::build(std::span<const FeatureEntry> features,
                        std::span<const FeatureEntry> tagged) {
  *this = FeatureHash();
  size_ = features.size();
  std::vector<Packed> packed;
  if (!pack_sorted(features, packed)) return;
  std::vector<Packed> tag_keys;
  const bool taggable = std::ranges::none_of(
      tagged, [](const FeatureEntry& t) { return t.column == UINT32_MAX; });  // tag + 1 fits
  if (!taggable || !pack_sorted(tagged, tag_keys)) tag_keys.clear();
  // A power of two, at most half full: most keys a text produces are not in the table, and
  // the slots a lookup of such a key passes grow steeply as the table fills (some eight at
  // three quarters full, two at half).
  std::size_t capacity = 8;
  while (capacity < (packed.size() + tag_keys.size()) * 2) capacity *= 2;
  mask_ = capacity - 1;
  slots_.assign(capacity, Slot{});
  // Hashed a batch ahead, so that the slots' cache misses overlap.
  constexpr std::size_t kAhead = 16;
  std::uint64_t ahead[kAhead];
  for (std::size_t i = 0; i < std::min(kAhead, packed.size()); ++i) {
    ahead[i] = hash(packed[i]);
    __builtin_prefetch(&slots_[ahead[i] & mask_]);
  }
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const std::uint64_t h = ahead[i % kAhead];
    if (i + kAhead < packed.size()) {
      ahead[i % kAhead] = hash(packed[i + kAhead]);
      __builtin_prefetch(&slots_[ahead[i % kAhead] & mask_]);
    }
    // A key stored twice: the later entry replaces the earlier one in its slot.
    Slot& s = claim(packed[i], h);
    s.entry = static_cast<std::uint32_t>(i + 1);
    s.column = features[i].column;
  }
  for (std::size_t i = 0; i < tag_keys.size(); ++i) {
    claim(tag_keys[i], hash(tag_keys[i])).tag = tagged[i].column + 1;  // the later tag stays
  }
  built_ = true;
  tagged_ = tag_keys.size() == tagged.size();
  n_tagged_ = tagged.size();
}

FeatureHash::Slot& FeatureHash::claim(const Packed& key, std::uint64_t h) {
  std::size_t at = h & mask_;
  while (!slots_[at].empty() && !(slots_[at].key == key)) at = (at + 1) & mask_;
  slots_[at].key = key;
  return slots_[at];
}

const FeatureEntry* FeatureHash::find(std::span<const FeatureEntry> features,
                                      const FeatureKey& key) const {
  Packed p;
  if (!pack(key, p)) return nullptr;
  const Slot* s = lookup(p, hash(p));
  return s != nullptr && s->entry != 0 ? &features[s->entry - 1] : nullptr;
}

}  // namespace kotori::core
