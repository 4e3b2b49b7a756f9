#pragma once
// Names by first character, longest first, built from the model's name records.
#include <algorithm>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/model_error.h"
#include "core/text_units.h"

namespace kotori::core {

class Reader;

// The three character fields of one text unit of a name.
struct NameUnit {
  char32_t first = 0;
  char32_t second = 0;    // 0 for a one-character unit
  char32_t reserved = 0;  // always 0

  friend bool operator==(const NameUnit&, const NameUnit&) = default;
  bool matches(const TextUnit& unit) const {
    return first == unit.first && second == unit.second && reserved == unit.reserved;
  }
};

// One name, viewing the unit and reading tables of its dictionary.
struct NameEntry {
  std::span<const NameUnit> units;  // never empty
  // One reading per unit; present only when the record had exactly that many.
  std::optional<std::span<const std::string_view>> readings;
};

// A name record as stored in the file, surface already folded.
struct NameRecord {
  std::string surface;
  std::optional<std::vector<std::string>> readings;  // absent when the count byte was 0
};

class NameDictionary {
 public:
  NameDictionary() = default;
  // Entries view the dictionary's own tables, which a move keeps and a copy would not.
  NameDictionary(NameDictionary&&) = default;
  NameDictionary& operator=(NameDictionary&&) = default;
  NameDictionary(const NameDictionary&) = delete;
  NameDictionary& operator=(const NameDictionary&) = delete;

  // Splits each surface into units and groups the entries by first character; each group
  // is sorted stably by unit count, most units first. Empty surfaces are skipped. The
  // records' readings go into the dictionary's reading table.
  static NameDictionary build(std::vector<NameRecord> records);

  // The same, record by record: add each record (surface folded; readings: none, or as
  // stored), then finish once. The file reader builds so, without holding every record.
  void add(std::string_view surface, std::span<const std::string> readings);
  void finish();

  // The entries whose first unit starts with `c`, longest first; empty when none.
  std::span<const NameEntry> candidates(char32_t c) const;

  // The same list cut down to the entries that can match at a text's units `first`, `second`
  // (second: nullptr at the end of the text), in the same order: the entries of two or more
  // units whose second unit starts with second's character, then the one-unit entries. Calls
  // `visit(entry)` until it returns true; returns whether one did.
  template <class Visit>
  bool visit_candidates(const TextUnit& first, const TextUnit* second, Visit&& visit) const;

  bool empty() const { return by_first_.empty(); }
  // Number of characters that start at least one name.
  std::size_t key_count() const { return by_first_.size(); }

 private:
  // The entries under one first character, and beside them the entries of two or more units
  // keyed by their second unit's first character, sorted by that character and then by entry,
  // so that a scan finds by binary search the few entries that can match and reads only those,
  // in list order. One-unit entries come last (the list is longest first).
  struct Group {
    struct Second {
      char32_t first = 0;     // entries[entry].units[1].first
      std::uint32_t entry = 0;
      bool operator<(const Second& o) const {
        return first != o.first ? first < o.first : entry < o.entry;
      }
    };
    std::vector<NameEntry> entries;
    std::vector<Second> by_second;
    std::uint32_t singles_from = 0;
  };
  std::unordered_map<char32_t, Group> by_first_;
  // Where add() put one name, until finish() makes its entry.
  struct Added {
    char32_t first;
    std::uint32_t units, n;
    bool has_readings;
  };
  std::vector<Added> added_;
  std::vector<std::size_t> reading_starts_;  // per added reading, in reading_text_

  // Every name's units, one after another, and every reading as a view of `reading_text_`.
  std::vector<NameUnit> units_;
  std::vector<char> reading_text_;  // a vector, as a moved string may move its characters
  std::vector<std::string_view> readings_;
};

template <class Visit>
bool NameDictionary::visit_candidates(const TextUnit& first, const TextUnit* second,
                                      Visit&& visit) const {
  const auto it = by_first_.find(first.first);
  if (it == by_first_.end()) return false;
  const Group& g = it->second;
  if (second != nullptr) {
    const char32_t next = second->first;
    auto at = std::lower_bound(g.by_second.begin(), g.by_second.end(), Group::Second{next, 0});
    for (; at != g.by_second.end() && at->first == next; ++at) {
      if (visit(g.entries[at->entry])) return true;
    }
  }
  for (std::size_t k = g.singles_from; k < g.entries.size(); ++k) {
    if (visit(g.entries[k])) return true;
  }
  return false;
}

// Folds every character of a UTF-8 surface with fold_char.
std::string fold_surface(std::string_view surface);

// Reads section 13 (count and records) and builds the dictionary.
std::expected<NameDictionary, ModelError> read_name_dictionary(Reader& reader);

}  // namespace kotori::core
