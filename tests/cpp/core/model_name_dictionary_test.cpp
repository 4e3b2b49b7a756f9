// The name dictionary built from the model's name records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/model.h"
#include "model_file_builder.h"

namespace kotori::core {
namespace {

using testing::base_parts;
using testing::Bytes;
using testing::Parts;
using testing::write_temp;

// Replaces the names section of the base model parts, writes the file to a temporary path and
// loads it. A failed load fails the test with the error's display text and gives an empty
// dictionary, so the later checks fail on counts rather than crash.
NameDictionary load_names(const std::string& section) {
  Parts p = base_parts();
  p.names = section;
  auto model = load_model(write_temp("names.kbm", p.bytes()));
  EXPECT_TRUE(model) << model.error().display();
  return model ? std::move(model->name_dictionary) : NameDictionary();
}

// Only the first code point of each unit is kept, which is enough to tell surfaces apart.
std::vector<char32_t> firsts(const NameEntry& e) {
  std::vector<char32_t> out;
  for (const NameUnit& u : e.units) out.push_back(u.first);
  return out;
}

using Readings = std::optional<std::vector<std::string>>;

// Copies the entry's readings into owned strings, or gives nullopt when it has none, so they
// compare with Readings values.
Readings readings(const NameEntry& e) {
  if (!e.readings) return std::nullopt;
  return std::vector<std::string>(e.readings->begin(), e.readings->end());
}

TEST(NameDictionary, ReadingsAreKeptOnlyWhenOnePerUnit) {
  struct Case {
    const char* name;
    std::string record;
    std::vector<NameUnit> units;
    Readings readings;
  };
  // A reading list is kept only when its length equals the unit count. "きゃりー" has four code points
  // but three units, because ゃ joins き, so three readings fit. Three readings for the two units of
  // 山田 drop the list.
  const std::vector<Case> cases = {
      {"two readings for two units", Bytes().str("山田").strs({"ヤマ", "ダ"}),
       {{U'山'}, {U'田'}}, std::vector<std::string>{"ヤマ", "ダ"}},
      {"three readings for two units", Bytes().str("山田").strs({"ヤ", "マ", "ダ"}),
       {{U'山'}, {U'田'}}, std::nullopt},
      {"no readings", Bytes().str("山田").u8(0), {{U'山'}, {U'田'}}, std::nullopt},
      {"small kana joins its kana", Bytes().str("きゃりー").strs({"キャ", "リ", "ー"}),
       {{U'き', U'ゃ'}, {U'り'}, {U'ー'}}, std::vector<std::string>{"キャ", "リ", "ー"}},
  };
  for (const Case& c : cases) {
    // Each record is loaded alone behind a count of 1, and looked up by the first code point of
    // its first unit.
    const NameDictionary names = load_names(Bytes().u32(1).raw(c.record));
    const char32_t key = c.units.front().first;
    ASSERT_EQ(names.candidates(key).size(), 1u) << c.name;
    const NameEntry& entry = names.candidates(key)[0];
    EXPECT_EQ(std::vector<NameUnit>(entry.units.begin(), entry.units.end()), c.units) << c.name;
    EXPECT_EQ(readings(entry), c.readings) << c.name;
  }
}

// Under 田, candidates come longest first: 田中角 with three units, then the two 田中 records in file
// order (タ/ナカ before デン/チュウ), then 田. The empty surface is skipped. 中 is keyed under itself and
// nothing starts with 角, so there are two keys.
TEST(NameDictionary, LongestFirstAndEqualLengthsInFileOrder) {
  const NameDictionary names = load_names(Bytes()
                                              .u32(6)
                                              .str("田").u8(0)
                                              .str("田中").strs({"タ", "ナカ"})
                                              .str("田中角").u8(0)
                                              .str("田中").strs({"デン", "チュウ"})
                                              .str("").u8(0)
                                              .str("中").u8(0));
  const auto list = names.candidates(U'田');
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(firsts(list[0]), (std::vector<char32_t>{U'田', U'中', U'角'}));
  EXPECT_EQ(readings(list[1]), (std::vector<std::string>{"タ", "ナカ"}));
  EXPECT_EQ(readings(list[2]), (std::vector<std::string>{"デン", "チュウ"}));
  EXPECT_EQ(firsts(list[3]), (std::vector<char32_t>{U'田'}));
  EXPECT_EQ(names.candidates(U'中').size(), 1u);
  EXPECT_TRUE(names.candidates(U'角').empty());
  EXPECT_EQ(names.key_count(), 2u);  // the empty surface was skipped
}

// Surfaces are folded before keying, so the entry is found only under the folded code point, never
// the original one.
TEST(NameDictionary, SurfacesAreFolded) {
  // U+F9DC is a compatibility form of 隆; fullwidth Ａ folds to A.
  const NameDictionary names = load_names(Bytes().u32(2).str("\uF9DC子").u8(0).str("Ａ").u8(0));
  ASSERT_EQ(names.candidates(U'隆').size(), 1u);
  EXPECT_EQ(firsts(names.candidates(U'隆')[0]), (std::vector<char32_t>{U'隆', U'子'}));
  EXPECT_TRUE(names.candidates(U'\uF9DC').empty());
  EXPECT_EQ(names.candidates(U'A').size(), 1u);
}

// A section holding a record count of zero still loads and gives an empty dictionary.
TEST(NameDictionary, NoRecordsGiveAnEmptyMap) {
  EXPECT_TRUE(load_names(Bytes().u32(0)).empty());
}

}  // namespace
}  // namespace kotori::core
