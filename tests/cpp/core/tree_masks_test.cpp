// The boundary trees' fast layout scores every position as the walk of the trees does, bit for
// bit, from the position's keys or from the vocabulary entries that the feature lookups find:
// on random ensembles built to hit the walk's corners (columns above 63, empty, unsorted and
// repeated category lists, missing children, keys stored twice, a column set twice by one
// position), and on the shipped models over the units of a text set. It declines the
// ensembles it cannot lay out (trees of more than 64 leaves, too many trees, a vocabulary out
// of order, categories numbered far beyond the vocabulary), and the walk scores those.
#include "core/model/tree_masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/boundary.h"
#include "core/classifier.h"
#include "core/features.h"
#include "core/model/model.h"
#include "core/names.h"
#include "core/text_units.h"

namespace kotori::core {
namespace {

namespace fs = std::filesystem;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A random tree of at most `leaves_left` leaves, on columns 0-66 (those above 63 never set)
// and categories 0-11, with values from a few numbers so that sums of different trees meet.
TreeNode random_tree(std::mt19937& rng, int& leaves_left, int depth) {
  static const float kValues[] = {0.5f, -0.25f, 0.0f, -0.0f, 1e-7f, -3.0f, 0.1f};
  if (leaves_left <= 1 || depth > 10 || rng() % 4 == 0) {
    --leaves_left;
    return TreeNode{TreeLeaf{kValues[rng() % std::size(kValues)]}};
  }
  TreeSplit s;
  s.split_feature = rng() % 67;
  s.missing_first = rng() % 2 == 0;
  const std::uint32_t kind = rng() % 8;
  if (kind != 0) {  // kind 0: no categories
    for (std::uint32_t c = 0; c < 12; ++c) {
      if (rng() % 3 == 0) s.cats.push_back(c);
    }
    if (kind == 1) std::shuffle(s.cats.begin(), s.cats.end(), rng);  // out of order
    if (kind == 2 && !s.cats.empty()) s.cats.push_back(s.cats.back());  // repeated
  }
  // A missing child is a leaf of the layout too.
  --leaves_left;  // held for the second subtree
  if (rng() % 16 != 0) {
    s.first = std::make_unique<TreeNode>(random_tree(rng, leaves_left, depth + 1));
  } else {
    --leaves_left;
  }
  ++leaves_left;
  if (rng() % 16 != 0) {
    s.second = std::make_unique<TreeNode>(random_tree(rng, leaves_left, depth + 1));
  } else {
    --leaves_left;
  }
  return TreeNode{std::move(s)};
}

TreeEnsemble random_ensemble(std::mt19937& rng, const std::vector<FeatureKey>& keys) {
  TreeEnsemble e;
  for (const FeatureKey& k : keys) {
    // Some keys stored twice; columns 0-9 so that positions set a column more than once,
    // and a few above 63.
    for (std::uint32_t copies = rng() % 5 == 0 ? 2 : 1; copies-- > 0;) {
      const std::uint32_t column = rng() % 12 == 0 ? 64 + rng() % 3 : rng() % 10;
      e.vocabulary.push_back({k, column, static_cast<std::uint32_t>(rng() % 12)});
    }
  }
  std::stable_sort(
      e.vocabulary.begin(), e.vocabulary.end(),
      [](const VocabularyEntry& a, const VocabularyEntry& b) { return a.key < b.key; });
  for (std::uint32_t t = rng() % 40; t-- > 0;) {
    int leaves = 64;
    e.trees.push_back(random_tree(rng, leaves, 0));
  }
  return e;
}

TEST(TreeMasks, RandomEnsemblesScoreAsTheirWalk) {
  std::mt19937 rng(1234);
  std::vector<FeatureKey> pool;
  for (char32_t c = U'あ'; c < U'あ' + 60; ++c) {
    pool.push_back(feature_key_ints(FeatureType::CharCur, c));
  }
  std::sort(pool.begin(), pool.end());
  for (int round = 0; round < 60; ++round) {
    std::vector<FeatureKey> known;
    for (const FeatureKey& k : pool) {
      if (rng() % 2 == 0) known.push_back(k);
    }
    BoundaryModel model{random_ensemble(rng, known)};
    const TreeEnsemble& trees = std::get<TreeEnsemble>(model.form);
    TreeMasks masks;
    masks.build(trees);
    ASSERT_TRUE(masks.covers(trees)) << "round " << round;
    // The vocabulary riding in the hash of a feature table that holds some of its keys and
    // some others, as in a model.
    std::vector<FeatureEntry> features;
    for (const FeatureKey& k : pool) {
      if (rng() % 2 == 0) features.push_back({k, static_cast<std::uint32_t>(features.size())});
    }
    FeatureHash hash;
    hash.build(features, vocabulary_table(trees));
    ASSERT_TRUE(hash.tags_cover(trees.vocabulary.size()));
    for (int position = 0; position < 200; ++position) {
      std::vector<FeatureKey> keys;  // known and unknown keys, some twice
      for (std::uint32_t n = rng() % 20; n-- > 0;) keys.push_back(pool[rng() % pool.size()]);
      const std::uint32_t walk = bits(model.score(keys, {}));
      ASSERT_EQ(bits(masks.score(keys)), walk) << "round " << round << " position " << position;
      std::vector<std::uint32_t> columns;
      std::vector<std::uint32_t> entries;
      hash.columns_and_tags(keys, columns, entries);
      ASSERT_EQ(bits(masks.score_entries(entries)), walk)
          << "round " << round << " position " << position;
    }
  }
}

TEST(TreeMasks, DeclinesWhatItCannotLayOut) {
  const FeatureKey a = feature_key_ints(FeatureType::CharCur, U'あ');
  const FeatureKey b = feature_key_ints(FeatureType::CharCur, U'い');
  // 65 leaves: a chain of 64 splits.
  TreeNode chain{TreeLeaf{1.0f}};
  for (int i = 0; i < 64; ++i) {
    TreeSplit s;
    s.split_feature = 0;
    s.cats = {1};
    s.first = std::make_unique<TreeNode>(TreeLeaf{0.5f});
    s.second = std::make_unique<TreeNode>(std::move(chain));
    chain = TreeNode{std::move(s)};
  }
  TreeEnsemble wide;
  wide.vocabulary = {{a, 0, 1}};
  wide.trees.push_back(std::move(chain));
  TreeEnsemble unsorted;
  unsorted.vocabulary = {{b, 0, 1}, {a, 0, 2}};
  unsorted.trees.push_back(TreeNode{TreeLeaf{1.0f}});
  TreeEnsemble many;
  many.trees.resize(TreeMasks::kMaxTrees + 1);
  TreeEnsemble huge_category;  // numbered far beyond the vocabulary: no counting table
  huge_category.vocabulary = {{a, 0, 0xFFFFFFFFu}};
  huge_category.trees.push_back(TreeNode{TreeLeaf{1.0f}});
  for (const TreeEnsemble* e : {&wide, &unsorted, &many, &huge_category}) {
    TreeMasks masks;
    masks.build(*e);
    EXPECT_FALSE(masks.covers(*e));
  }

  // A model whose layout was declined scores by the walk.
  Model m;
  m.n_classes = 1;
  m.boundary_model.form = std::move(wide);
  m.build_indexes();
  EXPECT_EQ(boundary_probability(m, std::vector<FeatureKey>{a}), logistic(0.5f));
  EXPECT_EQ(boundary_probability(m, std::vector<FeatureKey>{b}), logistic(1.0f));
}

TEST(TreeMasks, ShippedModelsScoreAsTheirWalk) {
  const fs::path source = KOTORI_SOURCE_DIR;
  std::vector<std::string> texts;
  std::ifstream in(source / "tests/cpp/core/data/identity_texts.txt");
  for (std::string line; std::getline(in, line);) texts.push_back(line);
  for (const int window : {4, 5, 7}) {
    const fs::path path = source / "models" / ("basic_data_" + std::to_string(window) + ".kbm");
    if (!fs::exists(path)) continue;
    auto model = load_model(path);
    ASSERT_TRUE(model) << path;
    const auto* trees = std::get_if<TreeEnsemble>(&model->boundary_model.form);
    if (trees == nullptr) continue;
    ASSERT_TRUE(model->boundary_trees.covers(*trees)) << path;
    ASSERT_TRUE(model->hashes_boundary_vocabulary()) << path;
    for (const std::string& text : texts) {
      const std::vector<TextUnit> units = text_units(text);
      const FeatureLists lists =
          unit_features(units, match_names(units, model->name_dictionary).marks);
      for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t walk =
            bits(model->boundary_model.score(lists.unit(i), model->features));
        ASSERT_EQ(bits(model->boundary_trees.score(lists.unit(i))), walk)
            << path << ": " << text << " unit " << i;
        // From the entries the unit's feature lookups find, as the pipeline scores it.
        std::vector<std::uint32_t> columns;
        std::vector<std::uint32_t> entries;
        ASSERT_TRUE(feature_columns_and_entries(lists.unit(i), *model, columns, entries));
        ASSERT_EQ(columns, feature_columns(lists.unit(i), *model));
        ASSERT_EQ(bits(model->boundary_trees.score_entries(entries)), walk)
            << path << ": " << text << " unit " << i;
      }
    }
  }
}

}  // namespace
}  // namespace kotori::core
