// How the labels of a run of kanji numerals meet the numeral rule: the labels decide whether
// the run is a number, the rule writes its value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/numerals.h"
#include "core/pipeline.h"
#include "core/result.h"
#include "test_model.h"

namespace kotori::core {
namespace {

using testing::TinyModel;

std::string kana_of(const Model& model, std::string_view text) {
  const SingleCharDictionary none;
  return build_result(predict_units(PredictorRef{model, none, 0.5f}, text)).kana;
}

TEST(NumeralRuns, ConfidentNumberLabelsTakeTheRulesValue) {
  // Labels learnt from 三百 (百 → 00) and 三百五十 (百 → nothing) must not change the value of
  // 三百五 or 千二百三, whatever the classifier's confidence.
  const Model m = TinyModel()
                      .read(U"三", "3")
                      .read(U"五", "5")
                      .read(U"二", "2")
                      .read(U"百", "00")
                      .read(U"千", "1")
                      .read(U"億", "オク")
                      .build();
  EXPECT_EQ(kana_of(m, "三百五"), "305");
  EXPECT_EQ(kana_of(m, "千二百三"), "1203");
  EXPECT_EQ(kana_of(m, "二千五"), "2005");
  EXPECT_EQ(kana_of(m, "五千億"), "5000オク");
  EXPECT_EQ(kana_of(m, "三百"), "300");
  // Stray word labels among number labels, even more of them, do not make the run a word.
  const Model stray = TinyModel()
                          .read(U"四", "4")
                          .read(U"三", "3")
                          .read(U"兆", "ニン")
                          .read(U"百", "ニン")
                          .read(U"億", "ニン")
                          .build();
  EXPECT_EQ(kana_of(stray, "四兆三百億"), "4チョー300オク");
}

TEST(NumeralRuns, WordLabelsKeepTheRunAWord) {
  // A run none of whose units writes digits is a word: every unit keeps its label (二十日
  // ハツカ, with 二 silent and the reading on 十; 七五三 シチゴサン).
  const Model m =
      TinyModel().read(U"二", "_").read(U"十", "ハツ").read(U"日", "カ").read(U"一", "_").build();
  EXPECT_EQ(kana_of(m, "二十日"), "ハツカ");
  const Model festival =
      TinyModel().read(U"七", "シチ").read(U"五", "ゴ").read(U"三", "サン").build();
  EXPECT_EQ(kana_of(festival, "七五三"), "シチゴサン");
  // マン is the word's reading in 万一 as much as a place value.
  const Model in_case = TinyModel().read(U"万", "マン").read(U"一", "イチ").build();
  EXPECT_EQ(kana_of(in_case, "万一"), "マンイチ");
  // A run that is silent throughout is part of a word read on a later unit (一日 ツイタチ).
  const Model day = TinyModel().read(U"一", "_").read(U"日", "ツイタチ").build();
  EXPECT_EQ(kana_of(day, "一日"), "ツイタチ");
}

TEST(NumeralRuns, PlaceValuesWithoutDigitKanjiTakeTheRulesValueAsNumbers) {
  // Place values with no digit kanji beside them (百十, 1千) are numerals only when their
  // labels say so; then each takes the rule's digits, whatever its own label: 百 read 100 (or
  // silent) before 十 read 10 is 110, not 10010 or 10; 千 read チ (as in 千葉) after a digit
  // that keeps its own label is 1セン.
  for (const char* hundred : {"100", "_"}) {
    const Model m = TinyModel().read(U"百", hundred).read(U"十", "10").read(U"円", "エン").build();
    EXPECT_EQ(kana_of(m, "百十"), "110") << hundred;
    EXPECT_EQ(kana_of(m, "百十円"), "110エン") << hundred;
  }
  const Model after_digit =
      TinyModel().read(U"1", "1").read(U"千", "チ").read(U"人", "ニン").build();
  EXPECT_EQ(kana_of(after_digit, "1千"), "1セン");
  EXPECT_EQ(kana_of(after_digit, "1千人"), "1センニン");
  // Without a label of digits in the run the labels stand: 十分 ジューブン, 千葉 チバ.
  const Model words = TinyModel()
                          .read(U"十", "ジュー")
                          .read(U"分", "ブン")
                          .read(U"千", "チ")
                          .read(U"葉", "バ")
                          .build();
  EXPECT_EQ(kana_of(words, "十分"), "ジューブン");
  EXPECT_EQ(kana_of(words, "千葉"), "チバ");
}

TEST(NumeralRuns, ANumberRunMeetsTheDayRuleAsItsDigits) {
  // A run read as a number is the digits the rule writes for it, and the day and person rule
  // reads the unit after it as it does after those digits (二十日 as 20日). The counter rule
  // stays with Arabic digits (十分の一 is no count of minutes).
  const Model m = TinyModel()
                      .read(U"二", "2")
                      .read(U"三", "3")
                      .read(U"十", "0")
                      .read(U"日", "ニチ")
                      .read(U"人", "ヒト")
                      .read(U"分", "ブン")
                      .build();
  const std::pair<const char*, const char*> cases[] = {
      {"二十日", "ハツカ"},    // the day reading stands for the digits
      {"十日", "トオカ"},      // a place value alone, read as a number by its label
      {"三十日", "30ニチ"},    // the digits kept
      {"二十人", "20ニン"},    // 人 whatever its label
      {"三日", "3ニチ"},       // one digit: no day rule, the labels stand
      {"二十分", "20ブン"},    // no counter rule
  };
  for (const auto& [text, kana] : cases) EXPECT_EQ(kana_of(m, text), kana) << text;
  // A label the day rule does not know leaves the run to the numeral rule and the labels.
  const Model sun = TinyModel().read(U"二", "2").read(U"十", "0").read(U"日", "ビ").build();
  EXPECT_EQ(kana_of(sun, "二十日"), "20ビ");
  // 千 ending the number is written セン, no digits: the labels stand.
  const Model thousand =
      TinyModel().read(U"三", "3").read(U"千", "ゼン").read(U"人", "ニン").build();
  EXPECT_EQ(kana_of(thousand, "三千人"), "3ゼンニン");
}

TEST(NumeralRuns, ALongRunIsJudgedOnTheUnitsNearby) {
  // A text of numerals alone must not cost the square of its length: each judgement looks at
  // a bounded stretch of the run.
  const std::vector<TextUnit> units(10'000,
                                    TextUnit{.first = U'三', .type = CharType::KanjiNumeral});
  std::size_t asked = 0;
  const auto label_at = [&](std::size_t) {
    ++asked;
    return std::string_view("サン");
  };
  EXPECT_FALSE(numeral_run_is_number(units, 5'000, label_at));
  EXPECT_LE(asked, 2 * kNumeralRunReach + 1);
}

}  // namespace
}  // namespace kotori::core
