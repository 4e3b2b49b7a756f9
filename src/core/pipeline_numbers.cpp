// The walk's number stages: day and counter rules after Arabic digits, and the numeral rule
// that writes kanji numerals as digits.
#include "core/counters.h"
#include "core/numerals.h"
#include "core/pipeline_walk.h"

namespace kotori::core {
namespace {

std::uint32_t digit_value(char32_t c) {
  return c <= U'9' ? static_cast<std::uint32_t>(c - U'0') : static_cast<std::uint32_t>(c - U'０');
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
      value = value * 10 + digit_value(units_[e].first);
      too_large = value >= (std::uint64_t{1} << 32);
    }
    ++e;
  }
  if (too_large || e == i || e >= units_.size()) return false;
  const TextUnit& c = units_[e];
  const auto v = static_cast<std::uint32_t>(value);
  const std::size_t run = e - i;
  if (run >= 2) {
    const std::string_view label = needs_counter_label(c.first) ? label_at(e) : std::string_view();
    if (const auto day = day_reading(c.first, v, label)) {
      if (day->digits_kept) {
        for (std::size_t j = i; j < e; ++j) emit(unit_text(j), units_[j].source_offset, kCertain);
        emit(day->reading, c.source_offset, kCertain);
      } else {
        emit(day->reading, units_[i].source_offset, kCertain);
      }
      finish_counter_rule(e);
      return true;
    }
  }
  if (const auto reading = counter_reading(c.first, v, run)) {
    for (std::size_t j = i; j < e; ++j) emit(unit_text(j), units_[j].source_offset, kCertain);
    emit(*reading, c.source_offset, kCertain);
    finish_counter_rule(e);
    return true;
  }
  return false;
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
  const bool unsure = units_[i].type == CharType::KanjiNumeral && !(y >= p_.numeric_threshold);
  const bool number =
      unsure || numeral_run_is_number(units_, i, [&](std::size_t k) { return label_at(k); });
  if (!number || next_is_counter_suffix(i)) return false;
  const auto replacement = numeral_replacement(units_, i);
  if (replacement) emit(*replacement, units_[i].source_offset, y);
  plain_reading_done();
  if (replacement) separator_if_rule(i, y);
  return true;
}

}  // namespace kotori::core
