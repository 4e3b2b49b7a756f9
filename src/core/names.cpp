#include "core/names.h"

namespace kotori::core {
namespace {

bool matches_at(const NameEntry& entry, std::span<const TextUnit> units, std::size_t p) {
  if (entry.units.empty() || entry.units.size() > units.size() - p) return false;
  for (std::size_t j = 0; j < entry.units.size(); ++j) {
    if (!entry.units[j].matches(units[p + j])) return false;
  }
  return true;
}

}  // namespace

NameMatches match_names(std::span<const TextUnit> units, const NameDictionary& dictionary) {
  NameMatches out;
  match_names(units, dictionary, out);
  return out;
}

void match_names(std::span<const TextUnit> units, const NameDictionary& dictionary,
                 NameMatches& out, bool with_readings) {
  out.marks.assign(units.size(), kNameNone);
  out.readings.clear();
  if (with_readings) out.readings.resize(units.size());
  if (dictionary.empty()) return;
  std::size_t p = 0;
  while (p < units.size()) {
    const NameEntry* found = nullptr;
    dictionary.visit_candidates(units[p], p + 1 < units.size() ? &units[p + 1] : nullptr,
                                [&](const NameEntry& entry) {
                                  if (!matches_at(entry, units, p)) return false;
                                  found = &entry;
                                  return true;
                                });
    if (found == nullptr) {
      ++p;
      continue;
    }
    const std::size_t n = found->units.size();
    out.marks[p] = kNameStart;
    for (std::size_t j = 1; j < n; ++j) out.marks[p + j] = kNameInner;
    if (with_readings && found->readings && found->readings->size() == n) {
      for (std::size_t j = 0; j < n; ++j) out.readings[p + j] = &(*found->readings)[j];
    }
    p += n;
  }
}

}  // namespace kotori::core
