/*
 * Tests match_names on the units that text_units splits a text into, against dictionaries that
 * NameDictionary::build makes from name records. The marks hold one value per unit: 1 where a
 * match starts, 2 inside it, 0 outside. The readings hold one slot per unit. The word ends hold 1
 * on a unit after which a blank falls. Small kana form one unit with the kana before them, so
 * "きゃき" is two units and "きゃりー" three.
 */
#include "core/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kotori::core {
namespace {

using Readings = std::optional<std::vector<std::string>>;

// The records are taken by value and moved into build.
NameDictionary dictionary(std::vector<NameRecord> records) {
  return NameDictionary::build(std::move(records));
}

// marks is compared with marks or with word_ends, per unit and not per byte or code point, so its
// length is the unit count of text.
struct MarksCase {
  const char* name;
  std::vector<NameRecord> records;
  std::string_view text;
  std::vector<std::uint8_t> marks;
};

// Greedy matching tries the longest record starting at each unit. After a match, scanning resumes
// past it, so in "山田中" the 田中 record never matches. When nothing starts at a unit, the next unit
// is tried, as "山山田" shows.
TEST(MatchNames, GreedyLongestFirstWithoutOverlap) {
  const MarksCase cases[] = {
      {"longest first", {{"田中", {}}, {"田中角", {}}}, "田中角栄", {1, 2, 2, 0}},
      {"shorter when the longer fails", {{"田中", {}}, {"田中角", {}}}, "田中さん", {1, 2, 0, 0}},
      {"adjacent names", {{"山田", {}}, {"花子", {}}}, "山田花子", {1, 2, 1, 2}},
      {"name past the end", {{"山田太郎", {}}}, "山田太", {0, 0, 0}},
      {"one-unit name", {{"山", {}}}, "富士山", {0, 0, 1}},
      {"no overlap inside a match", {{"山田", {}}, {"田中", {}}}, "山田中", {1, 2, 0}},
      {"rescan after a failed start", {{"山田", {}}}, "山山田", {0, 1, 2}},
      {"small kana joins on both sides", {{"きゃ", {}}}, "きゃき", {1, 0}},
      {"no split small kana", {{"き", {}}}, "きゃ", {0}},
      {"empty text", {{"山", {}}}, "", {}},
      {"empty dictionary", {}, "山田", {0, 0}},
  };
  // Even with no match, or with an empty dictionary, readings keeps one slot per unit.
  for (const auto& c : cases) {
    const NameDictionary d = dictionary(c.records);
    const auto units = text_units(c.text);
    const NameMatches got = match_names(units, d);
    EXPECT_EQ(got.marks, c.marks) << c.name;
    EXPECT_EQ(got.readings.size(), units.size()) << c.name;
  }
}

// Readings come as pointers, one per unit. A slot is null outside a match and inside a match whose
// record has no readings (花子, と). The expected list has eight entries for the eight units, since
// きゃ is one unit.
TEST(MatchNames, ReadingsOnlyFromNamesThatCarryThem) {
  const NameDictionary d = dictionary({
      {"山田", Readings{{"ヤマ", "ダ"}}},
      {"花子", {}},
      {"きゃりー", Readings{{"キャ", "リ", "ー"}}},
  });
  const auto units = text_units("山田花子ときゃりー");
  const NameMatches got = match_names(units, d);
  using R = std::optional<std::string>;
  const std::vector<R> expected = {"ヤマ", "ダ", {}, {}, {}, "キャ", "リ", "ー"};
  std::vector<R> readings;
  // Turning each pointer into an optional string keeps a null slot apart from an empty reading.
  for (const std::string_view* r : got.readings) readings.push_back(r ? R(*r) : R());
  EXPECT_EQ(readings, expected);
  EXPECT_EQ(got.marks, (std::vector<std::uint8_t>{1, 2, 1, 2, 0, 1, 2, 2}));
}

// The blanks the braille rules set around a personal name (ヤマダ タロー サン): after a kanji
// name before another one or before an honorific, and around the unmatched other half of a
// name that an honorific follows.
TEST(NameWordEnds, FamilyGivenAndHonorific) {
  // For example, in "山田太郎さん" word_ends has 1 on 田 and on 郎, so the text reads ヤマダ タロー サン. In
  // "田中恵さん" the single unmatched kanji 恵 also gets 1, before the kana honorific. A match with
  // kanji on both sides yields no marks at all.
  const MarksCase cases[] = {
      {"family and given name, honorific", {{"山田", {}}, {"太郎", {}}}, "山田太郎さん",
       {0, 1, 0, 1, 0, 0}},
      {"given name unmatched before an honorific", {{"山田", {}}}, "山田太郎さん",
       {0, 1, 0, 1, 0, 0}},
      {"a match inside a run of kanji is no name", {{"藤花", {}}}, "佐藤花子さん",
       {0, 0, 0, 0, 0, 0}},
      {"...nor before an honorific", {{"色模", {}}}, "染色模様まで", {0, 0, 0, 0, 0, 0}},
      {"...nor before another match", {{"下御", {}}, {"法度", {}}}, "天下御法度",
       {0, 0, 0, 0, 0}},
      {"a match after a match starts a name", {{"佐藤", {}}, {"花子", {}}}, "佐藤花子さん",
       {0, 1, 0, 1, 0, 0}},
      {"numeral kanji in the given name", {{"田中", {}}}, "田中一郎君", {0, 1, 0, 1, 0}},
      {"title", {{"田中", {}}}, "田中先生", {0, 1, 0, 0}},
      {"one unmatched kanji before a kana honorific", {{"田中", {}}}, "田中恵さん",
       {0, 1, 1, 0, 0}},
      {"...but not before a kanji one: they may be a word", {{"染色", {}}}, "染色模様まで",
       {0, 0, 0, 0, 0, 0}},
      {"small kana honorific, then a particle", {{"田中", {}}}, "田中ちゃんが",
       {0, 1, 0, 0, 0}},
      {"two dictionary words", {{"基礎", {}}, {"代謝", {}}}, "基礎代謝", {0, 1, 0, 0}},
      {"a particle after a name", {{"田中", {}}}, "田中は", {0, 0, 0}},
      {"様 inside a word is no honorific", {{"鈴木", {}}}, "鈴木様子", {0, 0, 0, 0}},
      {"no honorific: the unmatched half stays joined", {{"山田", {}}}, "山田太郎",
       {0, 0, 0, 0}},
      {"four unmatched kanji are no name half", {{"山田", {}}}, "山田太郎次郎君",
       {0, 0, 0, 0, 0, 0, 0}},
      {"a match with kana is no kanji name", {{"きゃりー", {}}}, "きゃりーさん",
       {0, 0, 0, 0, 0}},
      {"empty text", {{"山田", {}}}, "", {}},
      {"empty dictionary", {}, "山田さん", {0, 0, 0, 0}},
  };
  // The word-end marks reuse the marks field of each case.
  for (const auto& c : cases) {
    const auto units = text_units(c.text);
    const NameMatches got = match_names(units, dictionary(c.records));
    EXPECT_EQ(got.word_ends, c.marks) << c.name;
  }
}

// With false as the last argument of this overload, word_ends stays empty even though the text
// holds a name and an honorific.
TEST(NameWordEnds, OnlyWithReadings) {
  const auto units = text_units("山田さん");
  NameMatches got;
  match_names(units, dictionary({{"山田", {}}}), got, false);
  EXPECT_TRUE(got.word_ends.empty());
}

}  // namespace
}  // namespace kotori::core
