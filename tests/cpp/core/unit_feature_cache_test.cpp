// The feature cache gives every unit the keys, columns and boundary vocabulary entries that
// computing them directly gives, whatever order the walk prefetches and asks for units in.
#include "core/unit_feature_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/text_units.h"

namespace kotori::core {
namespace {

namespace fs = std::filesystem;

// A step of the walk: prefetch unit `i`, or ask for it and check what comes back.
struct Step {
  bool prefetch;
  std::size_t i;
};

class UnitFeatureCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path path = fs::path(KOTORI_SOURCE_DIR) / "models" / "basic_data_4.kbm";
    if (!fs::exists(path)) return;
    auto loaded = load_model(path);
    ASSERT_TRUE(loaded) << path;
    model_ = new Model(std::move(*loaded));
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
  }
  void SetUp() override {
    if (model_ == nullptr) GTEST_SKIP() << "no shipped model";
    ASSERT_TRUE(model_->hashes_boundary_vocabulary());
  }

  // Runs `steps` on the text's own units (or on the context's, unit i of the text taking
  // context unit `index[i]`), checking every unit asked for.
  void run(const std::string& text, const std::vector<Step>& steps,
           const std::vector<std::uint32_t>* index = nullptr) {
    const std::vector<TextUnit> units = text_units(text);
    ASSERT_EQ(units.size(), 15u);
    const NameMatches names = match_names(units, model_->name_dictionary);
    UnitFeatureCache cache;
    if (index) {
      cache.context_index() = *index;
      cache.use_context(units, names.marks);
    } else {
      cache.use_own(units, names.marks);
    }
    for (const Step& step : steps) {
      if (step.prefetch) {
        cache.prefetch(*model_, step.i);
        continue;
      }
      std::size_t at = step.i;
      if (index) at = step.i < index->size() ? (*index)[step.i] : UnitFeatureCache::kNone;
      std::array<FeatureKey, kMaxKeysPerUnit> keys;
      const std::size_t n =
          at == UnitFeatureCache::kNone ? 0 : unit_keys(units, names.marks, at, keys);
      std::vector<std::uint32_t> columns, entries;
      feature_columns_and_entries(std::span<const FeatureKey>(keys.data(), n), *model_, columns,
                                  entries);
      const UnitFeatureCache::Unit got = cache.unit(*model_, step.i);
      SCOPED_TRACE(text + " unit " + std::to_string(step.i));
      ASSERT_EQ(got.keys.size(), n);
      EXPECT_TRUE(std::equal(got.keys.begin(), got.keys.end(), keys.begin()));
      EXPECT_EQ(std::vector<std::uint32_t>(got.columns.begin(), got.columns.end()), columns);
      EXPECT_EQ(std::vector<std::uint32_t>(got.vocabulary_entries.begin(),
                                           got.vocabulary_entries.end()),
                entries);
      EXPECT_TRUE(got.has_vocabulary_entries);
    }
  }

  static Model* model_;
};

Model* UnitFeatureCacheTest::model_ = nullptr;

const std::string kText = "今日は山田さんと東京へ行った。";  // 15 units

TEST_F(UnitFeatureCacheTest, UnitsEqualTheirDirectLookupsInAnyOrder) {
  const std::vector<std::vector<Step>> orders = {
      // the walk: the unit after next prefetched, the next one and this one asked for
      {{true, 2}, {false, 1}, {false, 0}, {true, 3}, {false, 2}, {false, 1}, {false, 3}},
      // a unit asked for twice, and again after a unit eight places on took its slot
      {{true, 4}, {false, 4}, {false, 4}, {true, 12}, {false, 4}, {false, 12}},
      // prefetched units whose slots are taken before they are asked for
      {{true, 1}, {true, 9}, {false, 1}, {false, 9}, {true, 2}, {true, 10}, {false, 10},
       {false, 2}},
      // a prefetch of a unit already looked up keeps its lookups; one past the end does nothing
      {{false, 13}, {true, 13}, {false, 13}, {true, 14}, {true, 15}, {true, 99}, {false, 14}},
  };
  for (const std::vector<Step>& order : orders) run(kText, order);
}

TEST_F(UnitFeatureCacheTest, ContextUnitsEqualTheirDirectLookups) {
  // Text unit i takes context unit index[i]; the last has none.
  const std::vector<std::uint32_t> index = {2, 3, 4, 5, UnitFeatureCache::kNone};
  run(kText, {{true, 1}, {false, 0}, {true, 2}, {false, 1}, {false, 2}, {true, 4}, {false, 4},
              {true, 5}, {false, 3}},
      &index);
}

}  // namespace
}  // namespace kotori::core
