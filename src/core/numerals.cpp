#include "core/numerals.h"

#include "common/utf8.h"

namespace kotori::core {
namespace {

// 〇一二三四五六七八九 in value order.
constexpr char32_t kDigitKanji[] = {U'〇', U'一', U'二', U'三', U'四',
                                    U'五', U'六', U'七', U'八', U'九'};
constexpr std::string_view kDigitText[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

int digit_value(char32_t c) {
  for (int d = 0; d < 10; ++d) {
    if (kDigitKanji[d] == c) return d;
  }
  return -1;
}

// Power of ten written by 十 (1), 百 (2), 千 (3); 0 for anything else.
int small_place(char32_t c) {
  switch (c) {
    case U'十':
      return 1;
    case U'百':
      return 2;
    case U'千':
      return 3;
    default:
      return 0;
  }
}

// 万億兆: the place values that close a group of four digits and are written in kana.
bool is_group_end(char32_t c) { return c == U'万' || c == U'億' || c == U'兆'; }

// The value of a digit kanji or a digit written as a digit (0-9, ０-９, as in 5千万 and 2十5)
// at unit k; -1 for anything else.
int any_digit_at(std::span<const TextUnit> units, std::size_t k) {
  if (k >= units.size()) return -1;
  const char32_t c = units[k].first;
  const int d = digit_value(c);
  return d >= 0 ? d : decimal_digit_value(c);
}

// The next lower place written inside the same group after the place value `m` at unit i:
// -1 when none follows (a group end such as 万, the end of the text, anything else), 0 when
// only a digit follows, else the place of the following 十/百/千.
int next_place(std::span<const TextUnit> units, std::size_t i, int m) {
  if (i + 1 >= units.size()) return -1;
  if (any_digit_at(units, i + 1) >= 0) {
    if (i + 2 < units.size()) {
      const int after = small_place(units[i + 2].first);
      if (after > 0 && after < m) return after;
    }
    return 0;
  }
  const int p = small_place(units[i + 1].first);
  return p > 0 && p < m ? p : -1;
}

std::optional<std::string_view> non_empty(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// 十百千 written as digits: an implicit leading 1 unless a digit stands before (a digit
// kanji, or a digit as in 5千万 5000マン), then the zeros down to the next place written.
// 千 ending the number is written セン (ゼン after a 3, kanji or digit: 三千 and 3千 3ゼン);
// before 万億兆 it writes its zeros like 十 and 百 (五千億 5000オク).
std::optional<std::string_view> place_value(std::span<const TextUnit> units, std::size_t i,
                                            int m) {
  const int before = i > 0 ? any_digit_at(units, i - 1) : -1;
  const bool lead = before < 0;
  const int p = next_place(units, i, m);
  std::size_t zeros;
  if (p >= 0) {
    zeros = static_cast<std::size_t>(m - 1 - p);
  } else if (m == 3 && !(i + 1 < units.size() && is_group_end(units[i + 1].first))) {
    return before == 3 ? std::string_view("ゼン") : std::string_view("セン");
  } else {
    zeros = static_cast<std::size_t>(m);
  }
  return lead ? non_empty(std::string_view("1000").substr(0, 1 + zeros))
              : non_empty(std::string_view("000").substr(0, zeros));
}

}  // namespace

bool is_digit_kanji(char32_t c) { return digit_value(c) >= 0; }

std::optional<std::string_view> numeral_replacement(std::span<const TextUnit> units,
                                                    std::size_t i) {
  if (i >= units.size()) return std::nullopt;
  const char32_t c = units[i].first;
  if (const int d = digit_value(c); d >= 0) return kDigitText[d];
  if (const int m = small_place(c); m > 0) return place_value(units, i, m);
  switch (c) {
    case U'万':
      return "マン";
    case U'億':
      return "オク";
    case U'兆':
      return "チョー";
    default:
      return std::nullopt;
  }
}

bool is_digit_text(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_decimal_digit(utf8::decode(text, pos))) return false;
  }
  return true;
}

}  // namespace kotori::core
