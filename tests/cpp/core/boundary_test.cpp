/*
 * Checks boundary scoring for both forms of Model::boundary_model, a linear model over feature
 * columns and a tree ensemble, and needs_separator built on top of it. Helpers build small models
 * by hand. linear_model fills the column table and weights, and tree_model sorts the vocabulary by
 * key. score() runs the walk and, for ensembles that TreeMasks covers, requires the mask layout to
 * give the same float bits. The needs_separator cases use fixed-bias models, so results show where
 * the model is consulted and where letter and digit runs override it.
 */
#include "core/boundary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace kotori::core {
namespace {

using FT = FeatureType;

// Three keys that the models below give entries, plus kUnknown, which no model knows, for the
// missing-key paths.
const FeatureKey kA = feature_key_ints(FT::CharCur, U'あ');
const FeatureKey kB = feature_key_ints(FT::CharCur, U'い');
const FeatureKey kC = feature_key_types(FT::TypeCur, 0x40);
const FeatureKey kUnknown = feature_key_ints(FT::CharCur, U'ん');

// n_features is the weight count, so an entry whose column lies past it (kC at 5 below) adds
// nothing; spare is set to a value that appears in no expected score.
Model linear_model(float bias, std::vector<std::int8_t> weights, float scale,
                   std::vector<FeatureEntry> features) {
  Model m;
  m.n_classes = 1;
  m.n_features = static_cast<std::uint32_t>(weights.size());
  m.features = std::move(features);
  m.boundary_model.form = LinearBoundary{.weight_scale = scale,
                                         .weights = std::move(weights),
                                         .spare = 123.0f,
                                         .bias = bias};
  return m;
}

TreeNode leaf(float value) { return TreeNode{TreeLeaf{value}}; }

// A present column whose value is in cats goes to first; missing_first decides where an absent
// column goes.
TreeNode split(std::uint32_t column, bool missing_first, std::vector<std::uint32_t> cats,
               TreeNode first, TreeNode second) {
  TreeSplit s;
  s.split_feature = column;
  s.missing_first = missing_first;
  s.cats = std::move(cats);
  s.first = std::make_unique<TreeNode>(std::move(first));
  s.second = std::make_unique<TreeNode>(std::move(second));
  return TreeNode{std::move(s)};
}

// The vocabulary sorted stably by key, as the loader leaves it.
Model tree_model(std::vector<VocabularyEntry> vocabulary, std::vector<TreeNode> trees) {
  // Stable, so entries with equal keys keep their given order.
  std::stable_sort(
      vocabulary.begin(), vocabulary.end(),
      [](const VocabularyEntry& a, const VocabularyEntry& b) { return a.key < b.key; });
  Model m;
  m.n_classes = 1;
  TreeEnsemble e;
  e.vocabulary = std::move(vocabulary);
  e.trees = std::move(trees);
  m.boundary_model.form = std::move(e);
  return m;
}

// The walk's score. Where the trees' fast layout takes the ensemble, it must give the same bits.
float score(const Model& m, std::vector<FeatureKey> keys) {
  // Comparing with bit_cast also tells -0.0 from 0.0, which float EXPECT_EQ would not; the
  // zero-tree case depends on this.
  const float walked = m.boundary_model.score(keys, m.features);
  if (const auto* trees = std::get_if<TreeEnsemble>(&m.boundary_model.form)) {
    TreeMasks masks;
    masks.build(*trees);
    // When the masks do not cover the ensemble, only the walk is checked.
    if (masks.covers(*trees)) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(masks.score(keys)),
                std::bit_cast<std::uint32_t>(walked));
    }
  }
  return walked;
}

TEST(BoundaryScore, Linear) {
  // Sorted by key. Columns: kA → 0, kB → 1 (stored twice; the later entry wins), kC → 5 (no weight).
  const Model m = linear_model(0.25f, {4, -2, 100}, 0.5f,
                               {{kC, 5}, {kA, 0}, {kB, 2}, {kB, 1}});
  // No keys, an unknown key and a column without a weight all leave the bias alone.
  EXPECT_EQ(score(m, {}), 0.25f);
  EXPECT_EQ(score(m, {kUnknown, kC}), 0.25f);
  // For kA, 0.25 + 4 × 0.5 = 2.25. Adding kB's column 1 weight gives −2 × 0.5 = −1, so 1.25; had
  // column 2 won, it would add 50.
  EXPECT_EQ(score(m, {kA}), 2.25f);
  EXPECT_EQ(score(m, {kA, kB}), 1.25f);
  EXPECT_EQ(score(m, {kB, kB}), -1.75f);  // every occurrence counts
}

// With no trees the sum is negative zero, and a zero score maps to probability 0.5.
TEST(BoundaryScore, ZeroTreesScoreNegativeZeroAndMeanOneHalf) {
  const Model m = tree_model({{kA, 0, 1}}, {});
  const float s = score(m, {kA});
  EXPECT_EQ(s, 0.0f);
  EXPECT_TRUE(std::signbit(s));
  EXPECT_EQ(boundary_probability(m, std::vector<FeatureKey>{kA}), 0.5f);
}

TEST(BoundaryScore, TreeWalks) {
  // Vocabulary: kA sets column 3 to 7, kB sets column 3 to 9, kC sets column 70 (ignored).
  const std::vector<VocabularyEntry> vocabulary = {{kC, 70, 1}, {kA, 3, 7}, {kB, 3, 9}};
  // Each model has one split leading to 1.0 (first) or 2.0 (second), plus a constant leaf 0.5, so
  // 1.5 means first and 2.5 means second.
  auto make = [&](std::uint32_t column, bool missing_first, std::vector<std::uint32_t> cats) {
    std::vector<TreeNode> trees;
    trees.push_back(split(column, missing_first, std::move(cats), leaf(1.0f), leaf(2.0f)));
    trees.push_back(leaf(0.5f));  // a single leaf adds its value everywhere
    return tree_model(vocabulary, std::move(trees));
  };
  const Model in_cats = make(3, false, {2, 7, 11});
  const Model missing_first = make(3, true, {7});
  const Model no_cats = make(3, true, {});
  // Column 64 is past the columns the vocabulary can set, so the split always sees it missing and,
  // with missing_first, goes first.
  const Model high_column = make(64, true, {7});
  // 9 is listed but not found, so the cats lookup depends on ascending order.
  const Model unsorted = make(3, false, {9, 7, 1});  // searched as stored

  const struct {
    const char* name;
    const Model* model;
    std::vector<FeatureKey> keys;
    float expected;
  } cases[] = {
      {"category in cats", &in_cats, {kA}, 1.5f},
      {"category not in cats", &in_cats, {kB}, 2.5f},
      {"later key overwrites", &in_cats, {kA, kB}, 2.5f},
      {"later key overwrites back", &in_cats, {kB, kA}, 1.5f},
      {"missing goes second", &in_cats, {kUnknown}, 2.5f},
      {"column above 63 never set", &in_cats, {kC}, 2.5f},
      {"missing goes first", &missing_first, {}, 1.5f},
      {"empty cats send a present column second", &no_cats, {kA}, 2.5f},
      {"empty cats: missing follows its direction", &no_cats, {}, 1.5f},
      {"split column above 63 is missing", &high_column, {kA}, 1.5f},
      {"unsorted: probe misses 9", &unsorted, {kB}, 2.5f},
  };
  for (const auto& c : cases) EXPECT_EQ(score(*c.model, c.keys), c.expected) << c.name;
}

// Every split tests column 0, which the empty vocabulary never sets, and sends the missing value
// first, into the previous chain. The walk therefore descends all 256 levels to 4.0 without
// reaching any −1 leaf.
TEST(BoundaryScore, DeepChainIsWalkedIteratively) {
  TreeNode node = leaf(4.0f);
  for (int depth = 0; depth < 256; ++depth) {
    node = split(0, true, {}, std::move(node), leaf(-1.0f));
  }
  std::vector<TreeNode> trees;
  trees.push_back(std::move(node));
  const Model m = tree_model({}, std::move(trees));
  EXPECT_EQ(score(m, {kA}), 4.0f);
}

// Only the first character and the type matter here; make_units leaves the other TextUnit fields
// at their defaults.
struct U {
  char32_t first;
  CharType type;
};

std::vector<TextUnit> make_units(std::initializer_list<U> list) {
  std::vector<TextUnit> units;
  for (const U& u : list) units.push_back(TextUnit{.first = u.first, .type = u.type});
  return units;
}

// i asks about the gap after units[i], and the biases 2, 0 and −2 with no weights fix the score. A
// result against the model's sign shows a rule applied first: letters and digits stay joined
// across ASCII comma, ASCII period and é, but not across the ideographic comma, soft hyphen or
// spaces. The last unit always ends a word, and an index past the end gives false.
TEST(NeedsSeparator, ModelDecidesExceptInsideLatinAndDigitRuns) {
  constexpr auto L = CharType::Latin;
  constexpr auto D = CharType::Digit;
  const Model boundary = linear_model(2.0f, {}, 1.0f, {});
  const Model exactly_half = linear_model(0.0f, {}, 1.0f, {});
  const Model no_boundary = linear_model(-2.0f, {}, 1.0f, {});
  const struct {
    const char* name;
    const Model* model;
    std::vector<TextUnit> units;
    std::size_t i;
    bool expected;
  } cases[] = {
      {"letter before letter", &boundary, make_units({{'A', L}, {'B', L}}), 0, false},
      {"letter before hiragana", &boundary, make_units({{'A', L}, {U'の', CharType::Hiragana}}),
       0, true},
      {"letter before hiragana, low p", &no_boundary,
       make_units({{'A', L}, {U'の', CharType::Hiragana}}), 0, false},
      {"score zero is a boundary", &exactly_half, make_units({{U'山', CharType::Kanji}}), 0,
       true},
      {"letter before digit", &boundary, make_units({{'c', L}, {'1', D}}), 0, false},
      {"digit before fullwidth digit", &boundary, make_units({{'1', D}, {U'２', D}}), 0, false},
      {"digit before ASCII comma", &boundary,
       make_units({{'1', D}, {',', CharType::Comma}}), 0, false},
      {"digit before ideographic comma", &boundary,
       make_units({{'1', D}, {U'、', CharType::Comma}}), 0, true},
      {"letter before ASCII period", &boundary,
       make_units({{'a', L}, {'.', CharType::SentenceEnd}}), 0, false},
      {"digit before e acute", &boundary, make_units({{'1', D}, {0xE9, CharType::Other}}), 0,
       false},
      {"digit before soft hyphen", &boundary,
       make_units({{'1', D}, {0xAD, CharType::Invisible}}), 0, true},
      {"letter before no-break space", &boundary,
       make_units({{'a', L}, {0xA0, CharType::Whitespace}}), 0, true},
      {"letter before space", &boundary, make_units({{'a', L}, {' ', CharType::Whitespace}}), 0,
       true},
      {"last letter", &boundary, make_units({{'a', L}}), 0, true},
      {"kanji before letter", &boundary, make_units({{U'山', CharType::Kanji}, {'A', L}}), 0,
       true},
      {"out of range", &boundary, make_units({{'a', L}}), 1, false},
  };
  // The key span is empty, so each score is the bias alone.
  for (const auto& c : cases) {
    EXPECT_EQ(needs_separator(*c.model, c.units, std::span<const FeatureKey>{}, c.i), c.expected)
        << c.name;
  }
}

// The score for unit i comes from the i-th key list. Unit 1's list from unit_features leaves the
// score below zero, while a hand-built list with kA for unit 0 gives −1 + 8 = 7.
TEST(NeedsSeparator, ReadsTheUnitsOwnKeyList) {
  // Only the key of the hiragana unit あ carries a boundary.
  const Model m = linear_model(-1.0f, {8}, 1.0f, {{kA, 0}});
  std::vector<TextUnit> units = make_units({{U'あ', CharType::Hiragana},
                                            {U'い', CharType::Hiragana}});
  const FeatureLists lists = unit_features(units, {});
  EXPECT_FALSE(needs_separator(m, units, lists, 1));
  // push adds a key to the open unit and end_unit closes it, so only_a holds one unit although
  // units has two.
  FeatureLists only_a;
  only_a.clear();
  only_a.push(kA);
  only_a.end_unit();
  EXPECT_TRUE(needs_separator(m, units, only_a, 0));
  // A score of 7 gives a probability above 0.99.
  EXPECT_GT(boundary_probability(m, only_a.unit(0)), 0.99f);
}

}  // namespace
}  // namespace kotori::core
