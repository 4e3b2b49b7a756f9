#pragma once
// Digit texts for kanji numerals, the digit test applied to labels of digit units, and how
// the labels of a run of numerals meet the numeral rule.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/char_type.h"
#include "core/text_units.h"

namespace kotori::core {

// The replacement of numeral unit `i` of `units` (i < units.size()): ASCII digits for the
// digit kanji and the place values 十百千 within a group, katakana for 千 ending the number and
// for 万億兆. The text borrows constant data; nothing means the unit writes no text.
std::optional<std::string_view> numeral_replacement(std::span<const TextUnit> units,
                                                    std::size_t i);

// True for the digit kanji 〇一二三四五六七八九.
bool is_digit_kanji(char32_t c);

// True when `text` is non-empty and made only of ASCII (0-9) or fullwidth (０-９) digits.
bool is_digit_text(std::string_view text);

// A unit the numeral rule may write: a numeral unit, or a place value standing without a
// digit kanji beside it (百十, the 千 of 1千).
inline bool is_numeral_unit(const TextUnit& u) {
  return u.type == CharType::KanjiNumeral || is_place_value_kanji(u.first);
}

// A unit of a run of numerals: a unit the numeral rule may write, or a digit written as a
// digit (the 1 of 1千).
inline bool in_numeral_run(const TextUnit& u) {
  return is_numeral_unit(u) || (u.type == CharType::Digit && is_decimal_digit(u.first));
}

// Whether the run of numerals around unit `i` is read as a number (`label_at(k)` gives unit
// k's label): some unit of it has a label of digits, as a digit written as a digit keeps its
// own. The value of such a run is the numeral rule's, never the labels': a label is right
// about the run being a number far more often than about the digits of a unit that depend on
// the units two places on (百 writes 00, 0 or nothing in 三百, 三百五, 三百五十; 1, 100 or
// nothing in 百十, 百), and stray word labels (十百千億 read ニン in 四兆三百億十六万千十二; 千 read
// チ in 1千 as in 千葉) must not turn a number into words or change its value. A run without
// digits in its labels is a word (二十日 ハツカ, 七五三, 一日 ツイタチ, 十分 ジューブン, and 万一
// マンイチ, whose マン is a word reading as much as a place value).
// Only the units within kNumeralRunReach of `i` are looked at (the longest number, 9999兆
// 9999億9999万9999, has 31 units), so that a text of numerals alone costs linear time.
inline constexpr std::size_t kNumeralRunReach = 32;

template <typename LabelAt>
bool numeral_run_is_number(std::span<const TextUnit> units, std::size_t i, LabelAt&& label_at) {
  std::size_t begin = i;
  while (begin > 0 && i - begin < kNumeralRunReach && in_numeral_run(units[begin - 1])) {
    --begin;
  }
  const std::size_t end = std::min(units.size(), i + kNumeralRunReach + 1);
  for (std::size_t k = begin; k < end && in_numeral_run(units[k]); ++k) {
    if (is_digit_text(label_at(k))) return true;
  }
  return false;
}

}  // namespace kotori::core
