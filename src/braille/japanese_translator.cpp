// Building the translator from a compiled Japanese table: character maps, class paths and the
// blank count of every pair of classes (the line writer itself is in japanese_line.cpp).
#include "braille/japanese_translator.h"

#include <algorithm>
#include <optional>

#include "common/utf8.h"

namespace kotori::braille {
namespace {

using ClassId = JapaneseTranslator::ClassId;

// A class path matches when the pattern is empty, equal to the path, or a dotted prefix of it. For
// example, "punct" matches "punct.jp.bullet" but "punc" does not, because the character after the
// prefix must be '.'.
bool pattern_matches(std::string_view pattern, std::string_view path) {
  if (pattern.empty() || pattern == path) return true;
  return path.size() > pattern.size() && path.starts_with(pattern) && path[pattern.size()] == '.';
}

// Number of dotted segments, with 0 for the empty pattern that matches everything:
// "punct.jp.bullet" gives 2 dots + 1 = 3.
std::size_t specificity(std::string_view pattern) {
  if (pattern.empty()) return 0;
  return static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '.')) + 1;
}

// The one character of `key`, or nothing when it is not exactly one character long.
std::optional<char32_t> single_char(std::string_view key) {
  const std::u32string chars = utf8::to_u32(key);
  if (chars.size() != 1) return std::nullopt;
  return chars[0];
}

// Entries whose key is not exactly one character are left out, and each value is the entry's cells
// decoded from UTF-8.
std::unordered_map<char32_t, CellString> char_map(const StringMap<std::string>& source) {
  std::unordered_map<char32_t, CellString> out;
  for (const auto& [key, cells] : source) {
    if (auto c = single_char(key)) out.emplace(*c, utf8::to_u32(cells));
  }
  return out;
}

// Linear search, so a path keeps the index it got first and each new path is appended at the end.
// These indices are what blanks_between reads.
ClassId class_id(std::vector<std::string>& paths, const std::string& path) {
  const auto it = std::find(paths.begin(), paths.end(), path);
  if (it != paths.end()) return static_cast<ClassId>(it - paths.begin());
  paths.push_back(path);
  return static_cast<ClassId>(paths.size() - 1);
}

std::unordered_map<char32_t, JapaneseTranslator::Punct> punct_map(
    const StringMap<PunctCells>& source, std::vector<std::string>& paths) {
  std::unordered_map<char32_t, JapaneseTranslator::Punct> out;
  for (const auto& [key, entry] : source) {
    if (auto c = single_char(key)) {
      // The punctuation's class path is numbered here and added to class_paths when new, so every
      // class the table mentions gets a row and a column of blanks.
      out.emplace(*c, JapaneseTranslator::Punct{utf8::to_u32(entry.braille),
                                                class_id(paths, entry.class_path)});
    }
  }
  return out;
}

}  // namespace

std::size_t transition_blanks(const std::vector<TransitionRule>& rules, std::string_view previous,
                              std::string_view next) {
  std::optional<std::size_t> best_specificity;
  std::size_t best_count = 0;
  for (const TransitionRule& rule : rules) {
    if (!pattern_matches(rule.from, previous) || !pattern_matches(rule.to, next)) continue;
    // Both sides add up. From "punct.jp" (2) to "kana" (1) scores 3, which beats from "punct" to
    // "" scoring 1, whatever their counts.
    const std::size_t s = specificity(rule.from) + specificity(rule.to);
    if (!best_specificity || s > *best_specificity) {
      best_specificity = s;
      best_count = rule.count;
    } else if (s == *best_specificity) {
      best_count = std::max(best_count, rule.count);
    }
  }
  return best_count;
}

JapaneseTranslator build_japanese_translator(const JapaneseTable& table) {
  JapaneseTranslator t;
  t.table = table;
  // The first four paths must stay in this order, because kKana, kDigit, kLatin and kNone are the
  // indices 0 to 3.
  t.class_paths = {"kana", "digit", "latin", "none"};
  for (const auto& [key, cells] : table.kana_compound) {
    const std::u32string chars = utf8::to_u32(key);
    // Only two-character keys become compounds. compound_key packs the pair into one 64-bit key,
    // with the first character in the high half.
    if (chars.size() == 2) {
      t.kana_compound.emplace(JapaneseTranslator::compound_key(chars[0], chars[1]),
                              utf8::to_u32(cells));
    }
  }
  t.kana_single = char_map(table.kana_single);
  t.punct_jp = punct_map(table.punct_jp, t.class_paths);
  t.punct_latin = punct_map(table.punct_latin, t.class_paths);
  t.digits = char_map(table.digits);
  t.letters = char_map(table.letters);
  t.number_within = char_map(table.number_within);
  t.number_between = char_map(table.number_between);
  t.computer_symbols = char_map(table.computer_symbols);

  t.digit_prefix = utf8::to_u32(table.digit_flag.entry_prefix);
  t.digit_explicit_exit = utf8::to_u32(table.digit_flag.explicit_exit);
  t.foreign_prefix = utf8::to_u32(table.foreign_word_flag.entry_prefix);
  t.foreign_exit = utf8::to_u32(table.foreign_word_flag.exit_suffix);
  t.capital_prefix = utf8::to_u32(table.capital_flag.entry_prefix);
  t.capital_double_prefix = utf8::to_u32(table.capital_flag.double_entry_prefix);
  t.phrase_prefix = utf8::to_u32(table.foreign_phrase_flag.entry_prefix);
  t.phrase_suffix = utf8::to_u32(table.foreign_phrase_flag.exit_suffix);
  t.computer_prefix = utf8::to_u32(table.computer_flag.entry_prefix);
  t.computer_suffix = utf8::to_u32(table.computer_flag.exit_suffix);
  t.computer_letter_flag = utf8::to_u32(table.computer_flag.explicit_exit);
  t.placeholder = utf8::to_u32(table.placeholder);
  t.bullet = utf8::to_u32(table.bullet_flag.entry_prefix);
  for (const std::string& p : table.particles) t.particles.insert(utf8::to_u32(p));

  // Only the first code point of each non-empty digit entry is recorded. Empty entries are
  // skipped, so decode is never called on an empty string.
  for (const auto& [key, cells] : table.digits) {
    if (cells.empty()) continue;
    std::size_t pos = 0;
    t.digit_cells.insert(utf8::decode(cells, pos));
  }
  for (const std::string& s : table.digit_flag.exempt_chars) {
    if (s.empty()) continue;
    std::size_t pos = 0;
    const char32_t c = utf8::decode(s, pos);
    // Characters at or above 0x80 are dropped, since the bitset has 128 bits indexed by code
    // point.
    if (c < 0x80) t.exempt.set(c);
  }

  // This search runs only after both punctuation maps are built, since building them is what adds
  // class paths. Without such a path, bullet_class stays empty.
  const auto bullet = std::find(t.class_paths.begin(), t.class_paths.end(), "punct.jp.bullet");
  if (bullet != t.class_paths.end()) {
    t.bullet_class = static_cast<ClassId>(bullet - t.class_paths.begin());
  }
  // Filled after every path is numbered, so n is final. With n = 6 the table has 36 entries, and
  // blanks_between(2, 5) reads index 2 * 6 + 5 = 17.
  const std::size_t n = t.class_paths.size();
  t.blanks.resize(n * n);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      t.blanks[a * n + b] =
          transition_blanks(table.transitions, t.class_paths[a], t.class_paths[b]);
    }
  }
  return t;
}

std::expected<JapaneseTranslator, BrailleTableError> build_japanese_translator(
    const BrailleTable& table) {
  const JapaneseTable* japanese = table.japanese();
  if (japanese == nullptr) {
    // A table without Japanese data is reported by its name, or by an empty name when it has none.
    return std::unexpected(BrailleTableError::unknown_table(table.name().value_or("")));
  }
  return build_japanese_translator(*japanese);
}

}  // namespace kotori::braille
