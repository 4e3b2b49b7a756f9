/*
 * Checks the counter helpers against fixed tables of inputs and expected readings. These cover
 * which counters need a label, the whole-value day and person readings, one-digit readings that
 * depend on where the digit stands, sound changes that depend on value and digit count, and which
 * word and label pairs form a counter suffix. Each test walks its table and tags any failure with
 * the inputs, so a failing row can be found.
 */
#include "core/counters.h"

#include <gtest/gtest.h>

#include <string>

namespace kotori::core {
namespace {

// Among the characters tried, only 日 needs a counter label.
TEST(NeedsCounterLabel, OnlyForDays) {
  EXPECT_TRUE(needs_counter_label(U'日'));
  for (char32_t c : {U'人', U'本', U'匹', U'月', U'a'}) EXPECT_FALSE(needs_counter_label(c));
}

// An `expected` of nullopt means day_reading gives no reading for that counter, value and label.
struct DayCase {
  char32_t counter;
  std::uint32_t value;
  std::string_view label;
  std::optional<DayReading> expected;
};

// For 日 and value 10, both カ and ニチ give トオカ, while ヒ, the empty label and カー give nothing. The
// rows for 人 give ニン whatever the label.
const DayCase kDayCases[] = {
    {U'日', 10, "カ", DayReading{"トオカ", false}},
    {U'日', 10, "ニチ", DayReading{"トオカ", false}},
    {U'日', 10, "ヒ", std::nullopt},   // label outside the rule
    {U'日', 10, "", std::nullopt},
    {U'日', 10, "カー", std::nullopt},  // exact comparison
    {U'日', 11, "ニチ", DayReading{"ニチ", true}},
    {U'日', 14, "タチ", DayReading{"カ", true}},
    {U'日', 20, "ニチ", DayReading{"ハツカ", false}},
    {U'日', 24, "カ", DayReading{"カ", true}},
    {U'日', 114, "カ", DayReading{"ニチ", true}},  // whole values, not last digits
    {U'人', 25, "", DayReading{"ニン", true}},
    {U'人', 10, "リ", DayReading{"ニン", true}},  // the label is not consulted
    {U'本', 20, "ホン", std::nullopt},
};

TEST(DayReading, Table) {
  for (const auto& c : kDayCases) {
    EXPECT_EQ(day_reading(c.counter, c.value, c.label), c.expected)
        << c.value << " " << c.label;
  }
}

TEST(OneDigitDayReading, DaysInDatesAndPeople) {
  // `alone` sets no field, `date` marks a digit inside a date, and `bound` adds `bound` to that.
  // Rows further down set only `after`, the character that follows.
  const OneDigitPlace alone, date{.in_date = true}, bound{.in_date = true, .bound = true};
  const struct {
    char32_t counter;
    std::uint32_t digit;
    OneDigitPlace place;
    std::optional<DayReading> expected;
  } cases[] = {
      {U'日', 1, date, DayReading{"ツイ", false, "タチ"}},
      {U'日', 4, date, DayReading{"ヨッ", false, "カ"}},
      {U'日', 9, date, DayReading{"ココノ", false, "カ"}},
      {U'日', 0, date, std::nullopt},
      {U'日', 5, alone, std::nullopt},  // five days or the fifth: the labels decide
      {U'日', 2, bound, std::nullopt},  // 5月1、2日
      {U'人', 1, alone, DayReading{"ヒト", false, "リ"}},
      {U'人', 2, date, DayReading{"フタ", false, "リ"}},
      {U'人', 3, alone, DayReading{"ニン", true}},
      {U'人', 0, alone, DayReading{"ニン", true}},
      {U'人', 2, bound, DayReading{"ニン", true}},  // 一、二人
      {U'人', 1, {.after = U'前'}, DayReading{"ニン", true}},  // 1人前: a count
      {U'人', 1, {.after = U'称'}, DayReading{"ニン", true}},
      {U'人', 1, {.after = U'で'}, DayReading{"ヒト", false, "リ"}},
      {U'本', 1, date, std::nullopt},
  };
  // In a date, 日 gives a stem with its label and the flag false, but a digit of 0, or any digit
  // outside a date, gives nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(one_digit_day_reading(c.counter, c.digit, c.place), c.expected) << c.digit;
  }
}

// `digits` counts the written digits, so the same value can read differently: 分 with 0 gives
// nothing as one digit but フン as two.
struct CounterCase {
  char32_t counter;
  std::uint32_t value;
  std::size_t digits;
  std::optional<std::string_view> expected;
};

// The largest 32-bit value, written with 10 digits, gives plain ホン. 日, 人 and 発 give nothing here.
const CounterCase kCounterCases[] = {
    {U'本', 3, 1, "ボン"},        {U'本', 10, 2, "ポン"},      {U'本', 0, 1, "ホン"},
    {U'本', 12, 2, "ホン"},       {U'本', 1, 1, "ポン"},       {U'本', 6, 1, "ポン"},
    {U'本', 8, 1, "ポン"},        {U'本', 4294967295u, 10, "ホン"},
    {U'匹', 1, 1, "ピキ"},        {U'匹', 3, 1, "ビキ"},       {U'匹', 100, 3, "ピキ"},
    {U'匹', 2, 1, "ヒキ"},        {U'匹', 0, 1, "ヒキ"},
    {U'階', 13, 2, "ガイ"},       {U'階', 2, 1, "カイ"},       {U'階', 0, 1, "カイ"},
    {U'分', 5, 1, std::nullopt},  {U'分', 15, 2, "フン"},      {U'分', 10, 2, "プン"},
    {U'分', 14, 2, "プン"},       {U'分', 13, 2, "プン"},      {U'分', 0, 1, std::nullopt},
    {U'分', 0, 2, "フン"},        {U'分', 7, 2, "フン"},  // 07: two digits
    {U'版', 3, 1, "パン"},        {U'版', 10, 2, "パン"},      {U'版', 2, 1, "ハン"},
    {U'日', 3, 1, std::nullopt},  {U'人', 3, 1, std::nullopt},
    {U'勝', 20, 2, "ショー"},     {U'敗', 6, 1, "パイ"},       {U'敗', 3, 1, "パイ"},
    {U'敗', 4, 1, "ハイ"},        {U'杯', 3, 1, "バイ"},       {U'杯', 10, 2, "パイ"},
    {U'杯', 2, 1, "ハイ"},        {U'泊', 3, 1, "パク"},       {U'泊', 2, 1, "ハク"},
    {U'発', 1, 1, std::nullopt},  {U'頭', 1, 1, "トー"},
    {U'戸', 3, 1, "コ"},
};

TEST(CounterReading, Table) {
  for (const auto& c : kCounterCases) {
    EXPECT_EQ(counter_reading(c.counter, c.value, c.digits), c.expected)
        << c.value << " digits " << c.digits;
  }
}

// `next` is the text after the number and `label` its predicted reading; only the pairs marked
// true count as a counter suffix, and 日本 as `next` does not.
TEST(IsCounterSuffix, WordReadingPairs) {
  const struct {
    std::string_view next;
    std::string_view label;
    bool expected;
  } cases[] = {
      {"日", "カ", true},   {"日", "タチ", true}, {"日", "ニチ", false}, {"つ", "ツ", true},
      {"つ", "カ", false},  {"人", "リ", true},   {"人", "ニン", false}, {"本", "ホン", false},
      {"日本", "カ", false}, {"", "", false},      {"a", "ツ", false},
  };
  // Failures print both the next text and the label.
  for (const auto& c : cases) {
    EXPECT_EQ(is_counter_suffix(c.next, c.label), c.expected) << c.next << " " << c.label;
  }
}

}  // namespace
}  // namespace kotori::core
