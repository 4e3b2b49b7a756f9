#include "core/names.h"

#include <string_view>

namespace kotori::core {
namespace {

// Honorifics and titles that the braille rules write apart after a personal name.
constexpr std::u32string_view kHonorifics[] = {U"さん", U"さま", U"様", U"くん", U"君",
                                                 U"ちゃん", U"氏", U"殿", U"どの", U"先生"};
// Unmatched kanji between a matched name and an honorific read as the other half of the name
// (a given name after a family name) up to this many.
constexpr std::size_t kNameHalfMax = 3;

bool is_kanji(const TextUnit& u) {
  return u.type == CharType::Kanji || u.type == CharType::KanjiNumeral;
}

// The number of units of the honorific that starts at unit p and ends a word there (the unit
// after it is no kanji), or 0 for none.
std::size_t honorific_at(std::span<const TextUnit> units, std::size_t p) {
  for (const std::u32string_view h : kHonorifics) {
    std::size_t q = p;
    std::size_t k = 0;
    while (k < h.size() && q < units.size() && units[q].first == h[k] &&
           (units[q].second == 0 || (k + 1 < h.size() && units[q].second == h[k + 1]))) {
      k += units[q].second == 0 ? 1 : 2;
      ++q;
    }
    if (k == h.size() && (q == units.size() || !is_kanji(units[q]))) return q - p;
  }
  return 0;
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
      for (std::size_t j = 0; j < n; ++j) out.readings[p + j] = &(*found->readings)[j];
    }
    p += n;
  }
  if (with_readings) name_word_ends(units, out.marks, out.word_ends);
}

void name_word_ends(std::span<const TextUnit> units, std::span<const std::uint8_t> marks,
                    std::vector<std::uint8_t>& out) {
  const std::size_t n = units.size();
  out.assign(n, 0);
  const auto unmatched_kanji = [&](std::size_t j) {
    return marks[j] == kNameNone && is_kanji(units[j]);
  };
  // The end of the match of kanji only that starts at unit s, or 0 for none. A match inside a
  // run of unmatched kanji is no name but a word's tail (色模 in 染色模様, 下御 in 天下御法度):
  // a name starts its run of kanji or follows another match.
  const auto name_at = [&](std::size_t s) -> std::size_t {
    if (s >= n || marks[s] != kNameStart || (s > 0 && unmatched_kanji(s - 1))) return 0;
    std::size_t e = s;
    while (e + 1 < n && marks[e + 1] == kNameInner) ++e;
    for (std::size_t j = s; j <= e; ++j) {
      if (units[j].type != CharType::Kanji) return 0;
    }
    return e + 1;
  };
  for (std::size_t s = 0; s < n; ++s) {
    const std::size_t end = name_at(s);
    if (end == 0) continue;
    if (name_at(end) != 0 || honorific_at(units, end) != 0) out[end - 1] = 1;
    // The other half of the name, unmatched, between the name and an honorific; before an
    // honorific of one kanji, two kanji at least, since one may make a word with it (模様 in
    // 染色模様, 同様).
    for (std::size_t k = 1; k <= kNameHalfMax && end + k <= n && unmatched_kanji(end + k - 1);
         ++k) {
      const std::size_t h = honorific_at(units, end + k);
      if (h >= 2 || (h == 1 && k >= 2)) {  // h == 1: 様 君 氏 殿
        out[end - 1] = 1;
        out[end + k - 1] = 1;
        break;
      }
    }
    s = end - 1;
  }
}

}  // namespace kotori::core
