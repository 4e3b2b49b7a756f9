#pragma once
// Readings of counters and days written after a run of Arabic digits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kotori::core {

// The reading the day and person rule gives; `digits_kept` false means the reading stands
// for the digits and the counter together (20日 → ハツカ).
struct DayReading {
  std::string_view reading;
  bool digits_kept = true;
  // For a reading that stands for the digits: the part of it written on the counter unit
  // (ツイ on the 1 of 1日, タチ on the 日); empty when the whole goes on the first digit.
  std::string_view on_counter = {};

  friend bool operator==(const DayReading&, const DayReading&) = default;
};

// True only for 日, whose rule depends on the classifier's label of the counter unit.
bool needs_counter_label(char32_t c);

// Day and person rule for counter `c` after the number `value`; `label` is the counter
// unit's label (empty when `needs_counter_label` is false).
std::optional<DayReading> day_reading(char32_t c, std::uint32_t value, std::string_view label);

// Where a number of one digit stands, for the day and person rule.
struct OneDigitPlace {
  char32_t after = 0;    // the character after the counter, 0 at the end
  bool in_date = false;  // after a month's number (5月1日)
  bool bound = false;    // bound to the number before it (二、三人) or to 第: no word of its own
};

// The day and person rule for a number of one digit, `digit`, before counter `c`: 1人 and 2人
// are the words ヒトリ and フタリ (but 1人前 and 1人称 are counts), any other digit keeps its
// ニン; 1日 to 9日 are the days ツイタチ to ココノカ in a date, and elsewhere a count of days as
// often as a day, which the labels decide. A bound number takes no word.
std::optional<DayReading> one_digit_day_reading(char32_t c, std::uint32_t digit,
                                                const OneDigitPlace& place);

// Counter rule: the reading of counter `c` after a run of `digit_count` digits worth `value`.
std::optional<std::string_view> counter_reading(char32_t c, std::uint32_t value,
                                                std::size_t digit_count);

// Whether unit text `next` with label `label` is read as one word with the number before it
// (1日 as ツイタチ, 1つ, 1人).
bool is_counter_suffix(std::string_view next, std::string_view label);

}  // namespace kotori::core
