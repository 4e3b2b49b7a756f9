/*
 * Reads counters and days written after a number, using constant tables. day_reading finds the
 * table for the counter, rejects a counter unit whose label is not listed when the table lists
 * labels, then takes the row of the exact value or the table's fallback with the digits kept.
 * one_digit_day_reading builds split words for one-digit days and people from where the number
 * stands. counter_reading picks a reading by the number's last digit. Each lookup returns nullopt
 * for a character no table covers.
 */
#include "core/counters.h"

#include <array>
#include <span>

namespace kotori::core {
namespace {

struct ValueRow {
  std::uint32_t value;
  DayReading reading;
};

// One counter's day rule: the labels under which it applies, readings for exact values, and the
// reading for every other value.
struct DayTable {
  char32_t counter;
  std::span<const std::string_view> labels;  // empty: the label is not consulted
  std::span<const ValueRow> rows;
  std::string_view fallback;  // digits kept
};

constexpr std::string_view kPeopleCounted = "ニン";  // 人 after a number read as a count
constexpr std::string_view kDayLabels[] = {"ニチ", "カ", "タチ"};
// 10 and 20 stand for the digits and the counter together; 14 and 24 keep the digits and read カ on
// the counter.
constexpr ValueRow kDayRows[] = {
    {10, {"トオカ", false}},
    {14, {"カ", true}},
    {20, {"ハツカ", false}},
    {24, {"カ", true}},
};

// 人 lists no labels and no rows, so day_reading gives ニン with the digits kept for every value.
constexpr std::array<DayTable, 2> kDayTables = {{
    {U'日', kDayLabels, kDayRows, "ニチ"},
    {U'人', {}, {}, kPeopleCounted},
}};

// One-digit days in a date, and people: the word reads the digit and the counter together,
// each its own part of it.
struct WordParts {
  std::string_view digit;
  std::string_view counter;
};
constexpr WordParts kDaysOfMonth[] = {{"ツイ", "タチ"}, {"フツ", "カ"},   {"ミッ", "カ"},
                                      {"ヨッ", "カ"},   {"イツ", "カ"},   {"ムイ", "カ"},
                                      {"ナノ", "カ"},   {"ヨー", "カ"},   {"ココノ", "カ"}};
constexpr WordParts kPeople[] = {{"ヒト", "リ"}, {"フタ", "リ"}};

// The digit part becomes the reading itself and the counter part goes on the counter unit, with
// the digits not kept.
DayReading word_reading(const WordParts& parts) { return {parts.digit, false, parts.counter}; }

struct DigitRow {
  std::string_view last_digits;  // ASCII digits the row applies to
  std::string_view reading;
};

// Runs shorter than min_digits get nullopt, so 5分 has no counter reading and 15分 does. Rows are
// tried in order, the first match wins, and the fallback covers the rest.
struct CounterTable {
  char32_t counter;
  std::size_t min_digits;
  std::string_view fallback;
  std::span<const DigitRow> rows;
};

constexpr DigitRow kHikiRows[] = {{"1680", "ピキ"}, {"3", "ビキ"}};
constexpr DigitRow kKaiRows[] = {{"3", "ガイ"}};
constexpr DigitRow kHonRows[] = {{"1680", "ポン"}, {"3", "ボン"}};
constexpr DigitRow kFunRows[] = {{"134680", "プン"}};
constexpr DigitRow kHanRows[] = {{"16803", "パン"}};

// Counters the classifier misreads after digits, read as a count is (20勝 not 20カ, 6敗
// ロッパイ, 3杯 サンバイ, 2頭 ニトー). Not 発, which after a date begins a word (8/25発売).
constexpr DigitRow kPaiRows[] = {{"13680", "パイ"}};
constexpr DigitRow kHaiRows[] = {{"1680", "パイ"}, {"3", "バイ"}};
constexpr DigitRow kHakuRows[] = {{"13680", "パク"}};

constexpr std::array<CounterTable, 11> kCounterTables = {{
    {U'匹', 1, "ヒキ", kHikiRows},
    {U'階', 1, "カイ", kKaiRows},
    {U'本', 1, "ホン", kHonRows},
    {U'分', 2, "フン", kFunRows},
    {U'版', 1, "ハン", kHanRows},
    {U'勝', 1, "ショー", {}},
    {U'敗', 1, "ハイ", kPaiRows},
    {U'杯', 1, "ハイ", kHaiRows},
    {U'泊', 1, "ハク", kHakuRows},
    {U'頭', 1, "トー", {}},
    {U'戸', 1, "コ", {}},
}};

}  // namespace

bool needs_counter_label(char32_t c) { return c == U'日'; }

std::optional<DayReading> day_reading(char32_t c, std::uint32_t value, std::string_view label) {
  // Only the first table whose counter is `c` is consulted. For 日, the value 20 labelled ニチ gives
  // ハツカ, and the value 5 labelled カ gives the fallback ニチ with the digits kept.
  for (const DayTable& table : kDayTables) {
    if (table.counter != c) continue;
    if (!table.labels.empty()) {
      bool listed = false;
      for (std::string_view l : table.labels) listed = listed || l == label;
      if (!listed) return std::nullopt;
    }
    for (const ValueRow& row : table.rows) {
      if (row.value == value) return row.reading;
    }
    return DayReading{table.fallback, true};
  }
  return std::nullopt;
}

std::optional<DayReading> one_digit_day_reading(char32_t c, std::uint32_t digit,
                                                const OneDigitPlace& place) {
  if (c == U'日') {
    // A day word needs a date and a free number; digit 0 and digits above 9 get nullopt. 1日 gives
    // ツイ on the 1 and タチ on the 日.
    if (!place.in_date || place.bound || digit < 1 || digit > std::size(kDaysOfMonth)) {
      return std::nullopt;
    }
    return word_reading(kDaysOfMonth[digit - 1]);
  }
  if (c == U'人') {
    // A bound number, or 人 before 前 or 称, is a count, and so is every digit but 1 and 2: all read
    // ニン with the digits kept.
    const bool word = !place.bound && place.after != U'前' && place.after != U'称';
    if (word && digit >= 1 && digit <= std::size(kPeople)) {
      return word_reading(kPeople[digit - 1]);
    }
    return DayReading{kPeopleCounted, true};
  }
  return std::nullopt;
}

std::optional<std::string_view> counter_reading(char32_t c, std::uint32_t value,
                                                std::size_t digit_count) {
  for (const CounterTable& table : kCounterTables) {
    if (table.counter != c) continue;
    if (digit_count < table.min_digits) return std::nullopt;
    // A value of 0 skips the rows and reads the fallback.
    if (value == 0) return table.fallback;
    // The last decimal digit picks the row. For 匹, 13 ends in 3 and reads ビキ, 10 ends in 0 and
    // reads ピキ, and 12 matches no row and reads ヒキ.
    const char last = static_cast<char>('0' + value % 10);
    for (const DigitRow& row : table.rows) {
      if (row.last_digits.find(last) != std::string_view::npos) return row.reading;
    }
    return table.fallback;
  }
  return std::nullopt;
}

bool is_counter_suffix(std::string_view next, std::string_view label) {
  // Each listed unit text is one character of three bytes in UTF-8, so any other size fails before
  // the comparisons.
  if (next.size() != 3) return false;
  if (next == "日") return label == "タチ" || label == "カ";
  if (next == "つ") return label == "ツ";
  if (next == "人") return label == "リ";
  return false;
}

}  // namespace kotori::core
