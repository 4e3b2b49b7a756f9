#include "core/pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pipeline_kana.h"
#include "core/result.h"
#include "test_model.h"

namespace kotori::core {
namespace {

using testing::TinyModel;
using testing::tiny_confidence;

PredictionOutput read(const Model& model, std::string_view text, float threshold = 0.5f) {
  const SingleCharDictionary none;
  return build_result(predict_units(PredictorRef{model, none, threshold}, text));
}

struct Case {
  std::string_view text;
  std::string_view kana;
  std::string_view source_segmented;
};

void expect_cases(const Model& model, std::initializer_list<Case> cases, float threshold = 0.5f) {
  for (const Case& c : cases) {
    const PredictionOutput out = read(model, c.text, threshold);
    EXPECT_EQ(out.kana, c.kana) << c.text;
    EXPECT_EQ(out.source_segmented, c.source_segmented) << c.text;
  }
}

TEST(PredictUnits, EmptyText) {
  const PredictionOutput out = read(TinyModel().build(), "");
  EXPECT_EQ(out, PredictionOutput{});
}

TEST(PredictUnits, WordsSeparatorsAndTrailingBlanks) {
  const Model m = TinyModel()
                      .read(U"吾", "ワガ")
                      .read(U"輩", "ハイ")
                      .read(U"は", "ワ")
                      .read(U"猫", "ネコ")
                      .read(U"犬", "イヌ")
                      .boundary_after(U"輩")
                      .boundary_after(U"は")
                      .boundary_after(U"猫")
                      .build();
  expect_cases(m, {
                      // The blank after a two-kanji word points at its last kanji.
                      {"吾輩は猫", "ワガハイ ワ ネコ", "吾輩/は/猫"},
                      // A trailing word boundary writes no blank; a source blank stays.
                      {"猫", "ネコ", "猫"},
                      {"猫 ", "ネコ ", "猫 "},
                      // A blank copied from the source cuts after itself.
                      {"犬 犬", "イヌ イヌ", "犬 /犬"},
                  });
  const PredictionOutput out = read(m, "吾輩は");
  EXPECT_EQ(out.segmented, "ワガ/ハイ/ /ワ");
  EXPECT_EQ(out.kana_to_source, (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 2}));
  EXPECT_EQ(out.source_to_kana, SourceToKana::from_lists({{0, 1}, {2, 3, 4}, {5}}));
  for (std::size_t k = 0; k < out.confidences.size(); ++k) {
    EXPECT_FLOAT_EQ(out.confidences[k], tiny_confidence(5.0f)) << k;
  }
}

TEST(PredictUnits, CopiesAndKatakana) {
  const Model m = TinyModel().boundary_after(U"ア").boundary_after(U"キャ").build();
  expect_cases(m, {
                      // Symbols, blanks and unknown characters are copied without a blank.
                      {"、。!ｱ", "、。!ｱ", "、。!ｱ"},
                      // Katakana is copied; a boundary after it writes a blank.
                      {"アイ", "ア イ", "ア/イ"},
                      // The cut after a joined unit comes after its small kana.
                      {"キャア", "キャ ア", "キャ/ア"},
                      // Invisible characters write nothing.
                      {"ア\u200Bイ", "ア イ", "ア/\u200Bイ"},
                  });
  const PredictionOutput out = read(m, "アイ");
  EXPECT_EQ(out.confidences, (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

TEST(PredictUnits, HiraganaKeepsItsOwnReading) {
  const Model m = TinyModel()
                      .read(U"は", "ワ")
                      .read(U"へ", "エ")
                      .read(U"う", "ー")
                      .read(U"き", "ギ")
                      .read(U"きゃ", "キャ")
                      .read(U"ば", "ワ")
                      .build();
  expect_cases(m, {
                      {"は", "ワ", "は"},
                      {"へ", "エ", "へ"},
                      {"う", "ー", "う"},
                      {"き", "キ", "き"},        // a label that is not the kana itself
                      {"ば", "バ", "ば"},        // ワ only for は
                      {"きゃ", "キャ", "きゃ"},  // a unit of two characters
                      {"を", "ヲ", "を"},        // the default label is empty
                  });
}

TEST(PredictUnits, IterationMarkRepeatsOrVoicesThePreviousKanji) {
  const auto model = [](std::string label) {
    return TinyModel().read(U"人", "ヒト").read(U"々", label).build();
  };
  expect_cases(model("ビト"), {{"人々", "ヒトビト", "人々"}});
  expect_cases(model("ヒト"), {{"人々", "ヒトヒト", "人々"}});
  expect_cases(model("ジン"), {{"人々", "ヒトヒト", "人々"}});
  // A reading that holds a voiced kana already is not voiced again.
  const Model voiced = TinyModel().read(U"風", "カゼ").read(U"々", "ガゼ").build();
  expect_cases(voiced, {{"風々", "カゼカゼ", "風々"}});
  // Without a kanji before it, 々 takes its label.
  expect_cases(model("ビト"), {{"々", "ビト", "々"}});
}

TEST(PredictUnits, DigitRunsWithDaysAndCounters) {
  const Model m = TinyModel()
                      .read(U"日", "カ")
                      .read(U"2", "フツ")
                      .read(U"5", "5")
                      .read(U"7", "8")
                      .read(U"匹", "ヒキ")
                      .read(U"猫", "ネコ")
                      .boundary_after(U"日")
                      .boundary_after(U"匹")
                      .boundary_after(U"5")
                      .build();
  expect_cases(m, {
                      {"20日", "ハツカ", "20日"},    // day rule, the digits read with the day
                      {"14日", "14カ", "14日"},      // day rule, digits kept
                      {"2日", "フツカ", "2日"},      // one digit: the classifier's word reading
                      {"3匹", "3ビキ", "3匹"},       // counter rule
                      {"3匹猫", "3ビキ ネコ", "3匹/猫"},  // its separator points at the counter
                      {"5", "5", "5"},               // a digit label equal to the digit
                      {"7", "7", "7"},               // a digit label that is another digit
                  });
  // One digit: a day in a date and a person read as words whatever the labels, but not a
  // number bound to the one before it or to 第.
  const Model one = TinyModel()
                        .read(U"日", "ニチ")
                        .read(U"人", "ヒト")
                        .read(U"月", "ガツ")
                        .read(U"第", "ダイ")
                        .read(U"前", "マエ")
                        .read(U"一", "1")
                        .read(U"は", "ワ")
                        .build();
  expect_cases(one, {
                        {"5月1日", "5ガツツイタチ", "5月1日"},
                        {"五月一日", "5ガツツイタチ", "五月一日"},
                        {"1日", "1ニチ", "1日"},
                        {"1人", "ヒトリ", "1人"},
                        {"一人", "ヒトリ", "一人"},
                        {"3人", "3ニン", "3人"},
                        {"1人前", "1ニンマエ", "1人前"},
                        {"2、3人", "2、3ニン", "2、3人"},
                        {"0.1人", "0.1ニン", "0.1人"},
                        {"第1人", "ダイ1ニン", "第1人"},
                        {"は、2人", "ワ、フタリ", "は、2人"},  // a clause's comma binds nothing
                    });
  // The word's parts point at the digit and at the counter.
  EXPECT_EQ(read(one, "5月1日").kana_to_source,
            (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 3, 3}));
  // A day rule that does not hold for the label leaves the digits to the classifier.
  const Model nichi = TinyModel().read(U"日", "ビ").read(U"2", "フツ").build();
  expect_cases(nichi, {{"2日", "2ビ", "2日"}, {"12日", "12ビ", "12日"}});
  // A value of 2^32 or more abandons the rules.
  expect_cases(m, {{"4294967296匹", "4294967296ヒキ", "4294967296匹"}});
}

TEST(PredictUnits, NumeralKanjiUnderTheThreshold) {
  const Model m = TinyModel().read(U"三", "サン", 0.0f).read(U"百", "ビャク", 3.0f).build();
  const float low = tiny_confidence(0.0f);  // 0.5
  expect_cases(m, {{"三", "3", "三"}}, low + 0.1f);
  expect_cases(m, {{"三", "サン", "三"}}, low);
  expect_cases(m, {{"三", "サン", "三"}}, 0.0f);  // a threshold of 0 never uses the rule
  expect_cases(m, {{"三百", "300", "三百"}}, 0.99f);
}

TEST(PredictUnits, SilentAndContinuedUnits) {
  const Model m = TinyModel()
                      .read(U"蛙", "カエル")
                      .read(U"る", "---")
                      .read(U"吉", "キ")
                      .read(U"ゃ", "---")
                      .read(U"茶", "チャ")
                      .read(U"御", "_")
                      .read(U"ア", "ア")
                      .boundary_after(U"吉")
                      .boundary_after(U"茶")
                      .build();
  expect_cases(m, {
                      {"蛙る", "カエル", "蛙る"},
                      // The small kana goes before the blank that followed the kanji.
                      {"吉ゃア", "キャ ア", "吉/ゃア"},
                      // A reading that has a small kana already takes no second one.
                      {"茶ゃア", "チャ ア", "茶/ゃア"},
                      {"御茶", "チャ", "御茶"},
                      // Without a kanji before it, "---" copies the character.
                      {"る", "る", "る"},
                  });
}

TEST(PredictUnits, NameReadingUnderLowConfidence) {
  const auto model = [](float score) {
    return TinyModel()
        .read(U"山", "サン", score)
        .read(U"田", "タ", score)
        .name("山田", std::vector<std::string>{"ヤマ", "ダ"})
        .build();
  };
  expect_cases(model(-1.0f), {{"山田", "ヤマダ", "山田"}});
  expect_cases(model(2.0f), {{"山田", "サンタ", "山田"}});
  // A unit whose part of the word is read on the unit before it keeps its label when that
  // unit kept its own: nothing of the text vanishes.
  const Model split = TinyModel()
                          .read(U"山", "サン", 5.0f)
                          .read(U"田", "タ", -1.0f)
                          .name("山田", std::vector<std::string>{"ヤマダ", ""})
                          .build();
  expect_cases(split, {{"山田", "サンタ", "山田"}});
}

TEST(PredictUnits, NumeralsInsideADictionaryWord) {
  // 三日月 with 三 read `numeral` sure and the other units `rest` sure (confidences 0.27 at
  // -1, 0.73 at 1, 0.95 at 3).
  const auto moon = [](float numeral, float rest) {
    return TinyModel()
        .read(U"三", "3", numeral)
        .read(U"日", "カ", rest)
        .read(U"月", "ゲツ", rest)
        .read(U"新", "シン", 3.0f)
        .name("三日月", std::vector<std::string>{"ミ", "カ", "ヅキ"})
        .build();
  };
  // Under the name reading's confidence the word reads its numeral as a word, whatever the
  // label or the numeral rule would write.
  expect_cases(moon(-1.0f, -1.0f), {{"三日月", "ミカヅキ", "三日月"}});
  // A word standing alone reads as the word unless its numeral is 0.9 sure, and then whole by
  // the dictionary, sure labels of its other units too.
  expect_cases(moon(1.0f, 3.0f), {{"三日月", "ミカヅキ", "三日月"}, {"三日月だ", "ミカヅキダ", "三日月だ"}});
  expect_cases(moon(3.0f, 3.0f), {{"三日月", "3カゲツ", "三日月"}});
  // Inside a run of kanji the word may be the tail of another: its numeral needs the name
  // reading's confidence, and its other units keep their sure labels.
  expect_cases(moon(1.0f, 3.0f), {{"新三日月", "シン3カゲツ", "新三日月"}});
  expect_cases(moon(-1.0f, 3.0f), {{"新三日月", "シンミカゲツ", "新三日月"}});

  // One decision for all the numerals of a word: one of them sure makes every one a number
  // (never シ0カラ, a word's reading cut by a number).
  const auto tit = [](float four, float ten) {
    return TinyModel()
        .read(U"四", "4", four)
        .read(U"十", "10", ten)
        .read(U"雀", "カラ", -1.0f)
        .name("四十雀", std::vector<std::string>{"シ", "ジュー", "カラ"})
        .build();
  };
  expect_cases(tit(-1.0f, -1.0f), {{"四十雀", "シジューカラ", "四十雀"}});
  expect_cases(tit(-1.0f, 3.0f), {{"四十雀", "40カラ", "四十雀"}});
  expect_cases(tit(3.0f, -1.0f), {{"四十雀", "40カラ", "四十雀"}});
}

TEST(PredictUnits, AWordStandingAloneReadsWhole) {
  // 渋 0.73 sure of シブ, 滞 0.27 of タイ: on average under 0.6.
  const Model m = TinyModel()
                      .read(U"渋", "シブ", 1.0f)
                      .read(U"滞", "タイ", -1.0f)
                      .read(U"道", "ミチ")
                      .read(U"路", "ロ")
                      .name("渋滞", std::vector<std::string>{"ジュー", "タイ"})
                      .name("道路", std::vector<std::string>{"ドー", "ロ"})
                      .build();
  expect_cases(m, {
                      // The dictionary's reading whole, 渋's sure label too.
                      {"渋滞", "ジュータイ", "渋滞"},
                      {"渋滞が", "ジュータイガ", "渋滞が"},
                      // Inside a run of kanji, unit by unit: 渋 keeps its label; beside
                      // another dictionary word, whole.
                      {"道渋滞", "ミチシブタイ", "道渋滞"},
                      {"道路渋滞", "ミチロ ジュータイ", "道路/渋滞"},
                      // Kana repeating the reading's end: the match is not the word.
                      {"渋滞い", "シブタイイ", "渋滞い"},
                  });
  // Labels sure on average keep the reading unit by unit.
  const Model sure = TinyModel()
                         .read(U"渋", "シブ", 3.0f)
                         .read(U"滞", "タイ", -1.0f)
                         .name("渋滞", std::vector<std::string>{"ジュー", "タイ"})
                         .build();
  expect_cases(sure, {{"渋滞", "シブタイ", "渋滞"}});
  // Read whole, an iteration mark and a unit whose reading sits on the unit before it take the
  // dictionary's parts: nothing is read twice or lost (苛々 イライラ, 蕎麦畑 ソババタケ).
  const Model parts = TinyModel()
                          .read(U"苛", "イラ", -1.0f)
                          .read(U"々", "イラ", 3.0f)
                          .read(U"蕎", "ソバ", -1.0f)
                          .read(U"麦", "---", 3.0f)
                          .read(U"畑", "ハタケ", -1.0f)
                          .name("苛々", std::vector<std::string>{"イライラ", ""})
                          .name("蕎麦畑", std::vector<std::string>{"ソバ", "バタケ", ""})
                          .build();
  expect_cases(parts, {{"苛々", "イライラ", "苛々"}, {"蕎麦畑", "ソババタケ", "蕎麦畑"}});
  // Unit by unit too, a unit labelled as the rest of the unit before ("---") reads its part of
  // the word where that unit was read by the dictionary, not by the label it would continue.
  const Model in_run = TinyModel()
                           .read(U"新", "シン")
                           .read(U"蕎", "ソバ", -1.0f)
                           .read(U"麦", "---", 3.0f)
                           .read(U"畑", "ハタケ", -1.0f)
                           .name("蕎麦畑", std::vector<std::string>{"ソバ", "バタケ", ""})
                           .build();
  expect_cases(in_run, {{"新蕎麦畑", "シンソババタケ", "新蕎麦畑"}});
  // A unit read as nothing moves the blank before it after itself: one blank, after the word.
  const Model spaced = TinyModel()
                           .read(U"苛", "イラ", -1.0f)
                           .read(U"々", "イラ", 3.0f)
                           .name("苛々", std::vector<std::string>{"イライラ", ""})
                           .boundary_everywhere()
                           .build();
  expect_cases(spaced, {{"苛々だ", "イライラ ダ", "苛々/だ"}});
}

TEST(PredictUnits, ARivalLabelCapsTheConfidence) {
  // 家 scores イエ 3 and ケ 2: the reading is イエ, sure only by the margin, logistic(1). 山 has
  // no rival above the others' -5 and keeps logistic(3).
  const Model m = TinyModel()
                      .read(U"家", "イエ", 3.0f)
                      .read(U"家", "ケ", 2.0f)
                      .read(U"山", "ヤマ", 3.0f)
                      .build();
  const PredictionOutput out = read(m, "家山");
  EXPECT_EQ(out.kana, "イエヤマ");
  ASSERT_EQ(out.confidences.size(), 4u);
  for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(out.confidences[k], 0.7311f, 1e-4f) << k;
  for (std::size_t k = 2; k < 4; ++k) EXPECT_FLOAT_EQ(out.confidences[k], tiny_confidence(3.0f));
}

TEST(PredictUnits, ADictionaryWordSoundsItsLabelsAsACompound) {
  // Sure labels read each character on its own; the words voice a unit after their first and
  // double a unit into the next kanji, where a word begins its run of kanji.
  const Model m = TinyModel()
                      .read(U"学", "ガク", 3.0f)
                      .read(U"級", "キュー", 3.0f)
                      .read(U"会", "カイ", 3.0f)
                      .read(U"社", "シャ", 3.0f)
                      .read(U"子", "コ", 3.0f)
                      .read(U"委", "イ", 3.0f)
                      .read(U"員", "イン", 3.0f)
                      .read(U"新", "シン", 3.0f)
                      .read(U"席", "セキ", 3.0f)
                      .read(U"の", "ノ", 3.0f)
                      .name("学級", std::vector<std::string>{"ガッ", "キュー"})
                      .name("の会社", std::vector<std::string>{"ノ", "ガイ", "シャ"})
                      .name("子会社", std::vector<std::string>{"コ", "ガイ", "シャ"})
                      .name("新席", std::vector<std::string>{"アラ", "セキ"})
                      .build();
  expect_cases(m, {
                      {"学級", "ガッキュー", "学級"},
                      {"学級委員", "ガッキューイイン", "学級委員"},
                      {"子会社", "コガイシャ", "子会社"},
                      {"子会社だ", "コガイシャダ", "子会社だ"},
                      // Begun inside a run, the match may straddle two words: labels stand.
                      {"委員学級", "イインガクキュー", "委員学級"},
                      {"新子会社", "シンコカイシャ", "新子会社"},
                      // Another reading than the label's compound form: the sure label stands.
                      {"新席", "シンセキ", "新席"},
                      // A word that begins with kana is no compound (した心 in した心持ち).
                      {"の会社", "ノカイシャ", "の会社"},
                  });
}

TEST(PipelineKana, CompoundForms) {
  const struct {
    const char* label;
    const char* reading;
    bool may_voice;
    bool may_double;
    bool expected;
  } cases[] = {
      {"カイ", "ガイ", true, false, true},
      {"ハチ", "バチ", true, false, true},
      {"ヒン", "ピン", true, false, true},
      {"チョー", "ヂョー", true, false, true},
      {"チョー", "ジョー", true, false, true},
      {"ツクエ", "ズクエ", true, false, true},
      {"ガク", "ガッ", false, true, true},
      {"ハツ", "パッ", true, true, true},
      {"カイ", "ガイ", false, true, false},  // voicing not allowed
      {"ガク", "ガッ", true, false, false},  // doubling not allowed
      {"ダイ", "タイ", true, true, false},   // unvoiced, not voiced
      {"ガク", "ガク", true, true, false},   // no change
      {"ク", "ッ", true, true, false},       // a one-kana reading does not double
      {"ガン", "ガッ", true, true, false},   // ン does not double
      {"ガク", "ガクッ", true, true, false},
      {"カン", "ゴン", true, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_compound_form(c.label, c.reading, c.may_voice, c.may_double), c.expected)
        << c.label << " " << c.reading;
  }
}

TEST(PredictUnits, BlanksAroundPersonalNames) {
  // No boundary from the model: the blanks come from the name matches.
  const Model m = TinyModel()
                      .read(U"山", "ヤマ")
                      .read(U"田", "ダ")
                      .read(U"太", "タ")
                      .read(U"郎", "ロー")
                      .name("山田", std::vector<std::string>{"ヤマ", "ダ"})
                      .build();
  expect_cases(m, {
                      {"山田太郎さん", "ヤマダ タロー サン", "山田/太郎/さん"},
                      {"山田さんと", "ヤマダ サント", "山田/さんと"},
                      {"山田太郎", "ヤマダタロー", "山田太郎"},
                      {"山田と", "ヤマダト", "山田と"},
                  });
}

TEST(PredictUnits, LatinRunsStayTogether) {
  const Model m = TinyModel().boundary_everywhere().build();
  expect_cases(m, {{"ab", "ab", "ab"}});
}

}  // namespace
}  // namespace kotori::core
