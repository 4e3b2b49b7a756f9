/*
 * Builds the name dictionary in two phases. add() splits each folded surface into text units and
 * appends them, plus any readings, to flat tables, remembering where each name lies. finish() then
 * makes the entries as spans over those now-fixed tables, groups them by first character, orders
 * each group longest first and builds the second-character index. read_name_dictionary feeds the
 * file's records to add() one at a time and calls finish() once; entries exist only after
 * finish().
 */
#include "core/model/name_dictionary.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/utf8.h"
#include "core/model/reader.h"
#include "core/normalise.h"

namespace kotori::core {
namespace {

template <class T>
std::unexpected<ModelError> fail(std::expected<T, ModelError>& r) {
  return std::unexpected(std::move(r.error()));
}

}  // namespace

std::string fold_surface(std::string_view surface) {
  std::string out;
  out.reserve(surface.size());
  for (std::size_t pos = 0; pos < surface.size();) {
    char32_t c = utf8::decode(surface, pos);
    // A character for which fold_char gives no value is kept as decoded.
    if (const auto folded = fold_char(c)) c = *folded;
    utf8::append(out, c);
  }
  return out;
}

NameDictionary NameDictionary::build(std::vector<NameRecord> records) {
  NameDictionary dictionary;
  for (const NameRecord& record : records) {
    dictionary.add(record.surface,
                   record.readings ? std::span<const std::string>(*record.readings)
                                   : std::span<const std::string>());
  }
  dictionary.finish();
  return dictionary;
}

void NameDictionary::add(std::string_view surface, std::span<const std::string> readings) {
  // Scratch reused across calls, so adding many names does not allocate a unit vector each time;
  // text_units refills it.
  thread_local std::vector<TextUnit> units;
  text_units(surface, units);
  if (units.empty()) return;
  // Readings count only when there is exactly one per unit; otherwise the name is kept without
  // readings and they are not stored.
  const bool has_readings = !readings.empty() && readings.size() == units.size();
  added_.push_back({units.front().first, static_cast<std::uint32_t>(units_.size()),
                    static_cast<std::uint32_t>(units.size()), has_readings});
  for (const TextUnit& u : units) units_.push_back(NameUnit{u.first, u.second, u.reserved});
  if (!has_readings) return;
  for (const std::string& reading : readings) {
    reading_starts_.push_back(reading_text_.size());
    reading_text_.insert(reading_text_.end(), reading.begin(), reading.end());
  }
}

// The entries, viewing the tables now that these no longer grow.
void NameDictionary::finish() {
  // The spans made below point into units_ and reading_text_, so neither may reallocate after
  // this.
  units_.shrink_to_fit();
  reading_text_.shrink_to_fit();
  // Closing sentinel: reading k is reading_starts_[k] up to reading_starts_[k + 1]; readings "a"
  // and "bc" give starts 0, 1, 3.
  reading_starts_.push_back(reading_text_.size());
  readings_.reserve(reading_starts_.size() - 1);
  for (std::size_t k = 0; k + 1 < reading_starts_.size(); ++k) {
    readings_.emplace_back(reading_text_.data() + reading_starts_[k],
                           reading_starts_[k + 1] - reading_starts_[k]);
  }
  const std::span<const NameUnit> all_units(units_);
  const std::span<const std::string_view> all_readings(readings_);
  std::size_t next_reading = 0;
  for (const Added& a : added_) {
    NameEntry& entry = by_first_[a.first].entries.emplace_back();
    entry.units = all_units.subspan(a.units, a.n);
    if (a.has_readings) {
      // Readings were appended in add order, only for names with readings, so a running cursor
      // hands each such name its next a.n views.
      entry.readings = all_readings.subspan(next_reading, a.n);
      next_reading += a.n;
    }
  }
  added_ = {};
  reading_starts_ = {};
  for (auto& [first, group] : by_first_) {
    std::vector<NameEntry>& entries = group.entries;
    if (entries.size() > 1) {
      // Stable, so names of equal length keep their file order.
      std::stable_sort(entries.begin(), entries.end(), [](const NameEntry& a, const NameEntry& b) {
        return a.units.size() > b.units.size();
      });
    }
    for (const NameEntry& e : entries) {
      // The list is longest first, so the first one-unit entry ends the multi-unit prefix;
      // singles_from marks where the one-unit entries begin.
      if (e.units.size() < 2) break;
      group.by_second.push_back(
          {e.units[1].first, static_cast<std::uint32_t>(group.by_second.size())});
    }
    group.singles_from = static_cast<std::uint32_t>(group.by_second.size());
    // Sorted by the second unit's first character, then entry index, so visit_candidates finds
    // matches with lower_bound and visits them in list order.
    std::sort(group.by_second.begin(), group.by_second.end());
  }
}

std::span<const NameEntry> NameDictionary::candidates(char32_t c) const {
  const auto it = by_first_.find(c);
  if (it == by_first_.end()) return {};
  return it->second.entries;
}

std::expected<NameDictionary, ModelError> read_name_dictionary(Reader& reader) {
  auto n_names = reader.u32();
  if (!n_names) return fail(n_names);
  if (*n_names > kMaxCount) {
    return std::unexpected(ModelError::corrupt("n_names=" + std::to_string(*n_names) +
                                               " が大きすぎます（上限 " +
                                               std::to_string(kMaxCount) + "）"));
  }
  NameDictionary dictionary;
  std::vector<std::string> readings;
  for (std::uint32_t i = 0; i < *n_names; ++i) {
    auto surface = reader.string();
    if (!surface) return fail(surface);
    auto k = reader.u8();
    if (!k) return fail(k);
    readings.clear();
    for (unsigned j = 0; j < *k; ++j) {
      auto reading = reader.string();
      if (!reading) return fail(reading);
      readings.push_back(std::move(*reading));
    }
    dictionary.add(fold_surface(*surface), readings);
  }
  dictionary.finish();
  return dictionary;
}

}  // namespace kotori::core
