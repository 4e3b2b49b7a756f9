// The walk's number stages: day and counter rules after Arabic digits, and the numeral rule
// that writes kanji numerals as digits.
#include "core/counters.h"
#include "core/numerals.h"
#include "core/pipeline_walk.h"

namespace kotori::core {
namespace {

// Numbers from 2^32 on are left to the labels.
constexpr std::uint64_t kRuleLimit = std::uint64_t{1} << 32;

// A sign that joins a number to a number before it: a decimal point, a list (二、三人) or a
// range (1〜2人).
bool joins_numbers(char32_t c) {
  switch (c) {
    case U'.': case U',': case U'．': case U'，': case U'、': case U'・':
    case U'~': case U'〜': case U'～': case U'-': case U'－':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool UnitWalk::digit_rules(std::size_t i) {
  const StageScope stage(Stage::DigitRules);
  std::size_t e = i;
  std::uint64_t value = 0;
  bool too_large = false;
  while (e < units_.size() && units_[e].type == CharType::Digit &&
         is_decimal_digit(units_[e].first)) {
    if (!too_large) {
      value = value * 10 + static_cast<std::uint32_t>(decimal_digit_value(units_[e].first));
      too_large = value >= kRuleLimit;
    }
    ++e;
  }
  if (too_large || e == i) return false;
  const auto v = static_cast<std::uint32_t>(value);
  const std::size_t run = e - i;
  if (day_rules(i, e, v, run)) return true;
  if (e >= units_.size()) return false;
  const TextUnit& c = units_[e];
  if (const auto reading = counter_reading(c.first, v, run)) {
    emit_number(i, e);
    emit(*reading, c.source_offset, kCertain);
    finish_counter_rule(e);
    return true;
  }
  return false;
}

// A run of kanji numerals read as a number is its digits, and the day and person rule reads
// the unit after it as it does after those digits (二十日 as 20日 ハツカ, 十四日 14カ): at the
// run's first unit, when the rule writes it with two digits or more and digits only (not 千
// as セン, nor 万). The counter rule stays with Arabic digits: its 分 would read the fractions
// 十分の一 and 百分の一 as minutes.
bool UnitWalk::numeral_day_rule(std::size_t i) {
  std::size_t e = i;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; e < units_.size() && is_numeral_unit(units_[e]); ++e) {
    const std::string_view written = numeral_replacement(units_, e).value_or("");
    for (const char d : written) {
      if (d < '0' || d > '9') return false;
      value = value * 10 + static_cast<std::uint64_t>(d - '0');
      if (value >= kRuleLimit) return false;
    }
    digits += written.size();
  }
  return day_rules(i, e, static_cast<std::uint32_t>(value), digits);
}

// The day and person rule for the number of `digits` digits worth `value` written by units
// [i, e), with counter unit e: the one-digit words (1日 in a date, 1人) or the table's rows.
bool UnitWalk::day_rules(std::size_t i, std::size_t e, std::uint32_t value,
                         std::size_t digits) {
  return digits == 1 ? one_digit_day_rule(i, e, value) : digits >= 2 && day_rule(i, e, value);
}

// The day and person rule for a number of one digit, units [i, e), with counter unit e.
bool UnitWalk::one_digit_day_rule(std::size_t i, std::size_t e, std::uint32_t digit) {
  if (e >= units_.size()) return false;
  OneDigitPlace place;
  place.after = e + 1 < units_.size() ? units_[e + 1].first : 0;
  place.in_date = i >= 2 && units_[i - 1].first == U'月' && in_numeral_run(units_[i - 2]);
  place.bound = bound_to_previous(i);
  const auto day = one_digit_day_reading(units_[e].first, digit, place);
  return day && emit_day(i, e, *day);
}

// Whether the number starting at unit i belongs with what comes before it: a number that a
// sign joins it to (二、三人, 1〜2人, 0.1人), or 第 (第一人者).
bool UnitWalk::bound_to_previous(std::size_t i) const {
  if (i == 0) return false;
  const char32_t before = units_[i - 1].first;
  return before == U'第' || (i >= 2 && joins_numbers(before) && in_numeral_run(units_[i - 2]));
}

// The day and person rule for the number written by units [i, e), with counter unit e.
bool UnitWalk::day_rule(std::size_t i, std::size_t e, std::uint32_t value) {
  if (e >= units_.size()) return false;
  const TextUnit& c = units_[e];
  const std::string_view label = needs_counter_label(c.first) ? label_at(e) : std::string_view();
  const auto day = day_reading(c.first, value, label);
  return day && emit_day(i, e, *day);
}

bool UnitWalk::emit_day(std::size_t i, std::size_t e, const DayReading& day) {
  const TextUnit& c = units_[e];
  if (day.digits_kept) {
    emit_number(i, e);
    emit(day.reading, c.source_offset, kCertain);
  } else {
    emit(day.reading, units_[i].source_offset, kCertain);
    emit(day.on_counter, c.source_offset, kCertain);
  }
  finish_counter_rule(e);
  return true;
}

// Units [i, e) as the digits they write: Arabic digits as themselves, kanji numerals as the
// numeral rule writes them, with their label's confidence in the choice of a number.
void UnitWalk::emit_number(std::size_t i, std::size_t e) {
  for (std::size_t j = i; j < e; ++j) {
    if (units_[j].type == CharType::Digit) {
      emit(unit_text(j), units_[j].source_offset, kCertain);
    } else if (const auto written = numeral_replacement(units_, j)) {
      emit(*written, units_[j].source_offset, reported_confidence(classify_unit(j)));
    }
  }
}

void UnitWalk::finish_counter_rule(std::size_t c) {
  plain_reading_done();
  separator_if_rule(c, kCertain);
  consumed_ = c + 1;
}

bool UnitWalk::next_is_counter_suffix(std::size_t i) {
  if (i + 1 >= units_.size()) return false;
  return is_counter_suffix(unit_text(i + 1), label_at(i + 1));
}

// A numeral whose label is unsure takes the numeral rule's digits, and so does every unit of
// a run the labels read as a number: the labels choose between number and word, the rule the
// value. A place value with no digit kanji beside it (百十, 千 in 1千, 十 alone) is a numeral
// only when its run's labels say so.
bool UnitWalk::numeral_rule(std::size_t i, float y) {
  const StageScope stage(Stage::NumeralRule);
  const auto run_is_number = [&] {
    return numeral_run_is_number(units_, i, [&](std::size_t k) { return label_at(k); });
  };
  const bool first_of_run = i == 0 || !in_numeral_run(units_[i - 1]);
  const bool run_read_as_number = first_of_run && run_is_number();
  if (run_read_as_number && numeral_day_rule(i)) return true;
  // An unsure numeral is a number whatever its run's labels, which are then not looked at.
  const bool unsure = units_[i].type == CharType::KanjiNumeral && !(y >= p_.numeric_threshold);
  const bool number = run_read_as_number || unsure || (!first_of_run && run_is_number());
  if (!number || next_is_counter_suffix(i)) return false;
  const auto replacement = numeral_replacement(units_, i);
  if (replacement && units_[i].type == CharType::Kanji) {
    // A place value standing alone is a kanji whose label the rule writes: as for any kanji, a
    // name's reading wins over an unsure label (双十節 ソージューセツ), and a continuation after
    // it stays silent.
    labelled(i, *replacement, y);
    return true;
  }
  if (replacement) emit(*replacement, units_[i].source_offset, y);
  plain_reading_done();
  if (replacement) separator_if_rule(i, y);
  return true;
}

}  // namespace kotori::core
