#include "core/names.h"

#include <string_view>

namespace kotori::core {
namespace {

// Honorifics and titles that the braille rules write apart after a personal name.
constexpr std::u32string_view kHonorifics[] = {U"さん", U"さま", U"様", U"くん", U"君",
                                                 U"ちゃん", U"氏", U"殿", U"どの", U"先生"};
// Unmatched kanji between a matched name and an honorific read as the other half of the name
// (a given name after a family name, or the reverse) up to this many.
constexpr std::size_t kNameHalfMax = 3;

bool is_kanji(const TextUnit& u) {
  return u.type == CharType::Kanji || u.type == CharType::KanjiNumeral;
}

// Whether an honorific starts at unit p and ends a word there (the unit after it is no kanji).
bool honorific_at(std::span<const TextUnit> units, std::size_t p) {
  for (const std::u32string_view h : kHonorifics) {
    std::size_t q = p;
    std::size_t k = 0;
    while (k < h.size() && q < units.size() && units[q].first == h[k] &&
           (units[q].second == 0 || (k + 1 < h.size() && units[q].second == h[k + 1]))) {
      k += units[q].second == 0 ? 1 : 2;
      ++q;
    }
    if (k == h.size() && (q == units.size() || !is_kanji(units[q]))) return true;
  }
  return false;
}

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
  out.word_ends.clear();
  if (with_readings) {
    out.readings.resize(units.size());
    out.word_ends.assign(units.size(), 0);
  }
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
      for (std::size_t j = 0; j < n; ++j) out.readings[p + j] = (*found->readings)[j];
    }
    p += n;
  }
  if (with_readings) name_word_ends(units, out.marks, out.word_ends);
}

void name_word_ends(std::span<const TextUnit> units, std::span<const std::uint8_t> marks,
                    std::vector<std::uint8_t>& out) {
  const std::size_t n = units.size();
  out.assign(n, 0);
  // A match of kanji only that starts at unit s; its end, or 0 for none.
  const auto kanji_match = [&](std::size_t s) -> std::size_t {
    if (s >= n || marks[s] != kNameStart) return 0;
    std::size_t e = s;
    while (e + 1 < n && marks[e + 1] == kNameInner) ++e;
    for (std::size_t j = s; j <= e; ++j) {
      if (units[j].type != CharType::Kanji) return 0;
    }
    return e + 1;
  };
  const auto unmatched_kanji = [&](std::size_t j) {
    return marks[j] == kNameNone && is_kanji(units[j]);
  };
  for (std::size_t s = 0; s < n; ++s) {
    const std::size_t end = kanji_match(s);
    if (end == 0) continue;
    const std::size_t e = end - 1;
    if (kanji_match(end) != 0 || honorific_at(units, end)) out[e] = 1;
    // The other half of the name, unmatched, after the match and before an honorific; the
    // match must start the run of kanji (藤花 inside 佐藤花子 is no family name).
    if (s == 0 || !unmatched_kanji(s - 1)) {
      for (std::size_t k = 1; k <= kNameHalfMax && end + k <= n && unmatched_kanji(end + k - 1);
           ++k) {
        if (honorific_at(units, end + k)) {
          out[e] = 1;
          out[end + k - 1] = 1;
          break;
        }
      }
    }
    // ... or before the match, when the match is followed by an honorific.
    if (s > 0 && honorific_at(units, end)) {
      std::size_t k = 0;
      while (k < s && unmatched_kanji(s - k - 1)) ++k;
      if (k >= 1 && k <= kNameHalfMax) out[s - 1] = 1;
    }
    s = e;
  }
}

}  // namespace kotori::core
