#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/features.h"
#include "core/model/model.h"

namespace kotori::core {
namespace {

// Keys of every argument group with their fields drawn from few values, so that tables hold
// equal keys and keys that differ in one field only, and queries hit and miss. With `stray`,
// some keys also set a field outside their group (no file or template makes such a key).
FeatureKey random_key(std::mt19937& rng, bool stray) {
  constexpr std::uint8_t kKinds[] = {0x00, 0x01, 0x50, 0x60, 0x73, 0x90, 0xA6, 0xB4, 0xC0, 0xC5};
  FeatureKey k;
  k.kind = kKinds[rng() % std::size(kKinds)];
  const std::uint32_t spread = rng() % 2 ? 8 : 0xFFFFFFFFu;
  switch (feature_arg_kind(k.kind)) {
    case FeatureArgKind::None:
      break;
    case FeatureArgKind::CharTypes:
      for (unsigned t = 0; t < feature_arg_count(k.kind); ++t) {
        k.char_types[t] = static_cast<std::uint8_t>(rng() % 2 ? 0x42 : 0x40);
      }
      break;
    case FeatureArgKind::Ints:
      for (unsigned t = 0; t < feature_arg_count(k.kind); ++t) {
        k.int_args[t] = static_cast<std::uint32_t>(rng() % 3 ? rng() % spread : 0);
      }
      break;
    case FeatureArgKind::Byte:
      k.byte_arg = static_cast<std::uint8_t>(rng() % 3);
      break;
  }
  if (stray && rng() % 8 == 0) k.int_args[2] = 1 + rng() % 2;
  if (stray && rng() % 8 == 0) k.char_types[1] = 0x42;
  return k;
}

// What the hash table finds, the later of equal entries included, is what a search of the
// whole table finds, one key at a time and a unit's keys at once.
TEST(FeatureHash, FindsWhatAPlainSearchFinds) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    Model m;
    for (std::size_t n = rng() % 300; n-- > 0;) {
      m.features.push_back({random_key(rng, false), static_cast<std::uint32_t>(m.features.size())});
    }
    std::stable_sort(m.features.begin(), m.features.end(),
                     [](const FeatureEntry& a, const FeatureEntry& b) { return a.key < b.key; });
    m.build_indexes();
    ASSERT_TRUE(m.feature_hash.covers(m.features.size()));
    std::vector<FeatureKey> queries;
    for (const FeatureEntry& e : m.features) queries.push_back(e.key);
    for (int q = 0; q < 200; ++q) queries.push_back(random_key(rng, true));
    std::vector<std::uint32_t> plain_columns;
    for (const FeatureKey& key : queries) {
      const FeatureEntry* plain = find_last_by_key<FeatureEntry>(m.features, key);
      ASSERT_EQ(m.find_feature(key), plain) << "round " << round;
      if (plain) plain_columns.push_back(plain->column);
    }
    ASSERT_EQ(feature_columns(queries, m), plain_columns) << "round " << round;
  }
}

// A table tagged with a second one (as the boundary vocabulary rides in the model's hash)
// finds the same columns and entries as without it, and the tag of each key a search of the
// second table finds, keys that only the second table holds included.
TEST(FeatureHash, TagsFindWhatAPlainSearchOfTheTaggedTableFinds) {
  std::mt19937 rng(12);
  const auto by_key = [](const FeatureEntry& a, const FeatureEntry& b) { return a.key < b.key; };
  for (int round = 0; round < 200; ++round) {
    std::vector<FeatureEntry> features;
    std::vector<FeatureEntry> tagged;
    for (std::size_t n = rng() % 300; n-- > 0;) {
      const FeatureKey k = random_key(rng, false);
      features.push_back({k, static_cast<std::uint32_t>(features.size())});
      if (rng() % 3 == 0) tagged.push_back({k, static_cast<std::uint32_t>(rng() % 1000)});
    }
    for (std::size_t n = rng() % 100; n-- > 0;) {
      tagged.push_back({random_key(rng, false), static_cast<std::uint32_t>(rng() % 1000)});
    }
    std::stable_sort(features.begin(), features.end(), by_key);
    std::stable_sort(tagged.begin(), tagged.end(), by_key);
    FeatureHash hash;
    hash.build(features, tagged);
    ASSERT_TRUE(hash.covers(features.size()));
    ASSERT_TRUE(hash.tags_cover(tagged.size()));
    std::vector<FeatureKey> queries;
    for (const FeatureEntry& e : tagged) queries.push_back(e.key);
    for (int q = 0; q < 200; ++q) queries.push_back(random_key(rng, true));
    std::vector<std::uint32_t> plain_columns;
    std::vector<std::uint32_t> plain_tags;
    for (const FeatureKey& key : queries) {
      const FeatureEntry* plain = find_last_by_key<FeatureEntry>(features, key);
      ASSERT_EQ(hash.find(features, key), plain) << "round " << round;
      if (plain) plain_columns.push_back(plain->column);
      if (const FeatureEntry* t = find_last_by_key<FeatureEntry>(tagged, key)) {
        plain_tags.push_back(t->column);
      }
    }
    std::vector<std::uint32_t> columns;
    std::vector<std::uint32_t> tags;
    hash.columns_and_tags(queries, columns, tags);
    ASSERT_EQ(columns, plain_columns) << "round " << round;
    ASSERT_EQ(tags, plain_tags) << "round " << round;
    columns.clear();
    hash.columns(queries, columns);
    ASSERT_EQ(columns, plain_columns) << "round " << round;
  }
}

// Tags from a table out of order, or with a stray field, are left out; the feature table is
// hashed all the same.
TEST(FeatureHash, UntaggableTableLeavesTheTagsOut) {
  const FeatureKey a = feature_key_ints(FeatureType::CharCur, 1);
  const FeatureKey b = feature_key_ints(FeatureType::CharCur, 2);
  FeatureKey stray = b;
  stray.byte_arg = 1;
  const std::vector<FeatureEntry> features = {{a, 0}, {b, 1}};
  const std::vector<std::vector<FeatureEntry>> untaggable = {{{b, 0}, {a, 1}}, {{stray, 0}}};
  for (const std::vector<FeatureEntry>& tagged : untaggable) {
    FeatureHash hash;
    hash.build(features, tagged);
    EXPECT_TRUE(hash.covers(features.size()));
    EXPECT_FALSE(hash.tags_cover(tagged.size()));
    EXPECT_EQ(hash.find(features, b), &features[1]);
  }
}

TEST(FeatureHash, UnsortedTableIsSearchedPlainly) {
  Model m;
  const FeatureKey a = feature_key_ints(FeatureType::CharCur, 2);
  const FeatureKey b = feature_key_ints(FeatureType::CharCur, 1);
  m.features = {{a, 0}, {b, 1}};
  m.build_indexes();
  EXPECT_FALSE(m.feature_hash.covers(m.features.size()));
  EXPECT_EQ(m.column_of(b), 1u);
  // A hash table built for another table is never used.
  std::swap(m.features[0], m.features[1]);
  m.build_indexes();
  EXPECT_TRUE(m.feature_hash.covers(2));
  m.features.push_back({a, 2});
  EXPECT_FALSE(m.feature_hash.covers(m.features.size()));
  EXPECT_EQ(m.column_of(a), 2u);
}

TEST(FeatureHash, TableWithAStrayFieldIsSearchedPlainly) {
  Model m;
  FeatureKey a = feature_key_ints(FeatureType::CharCur, 5);
  FeatureKey stray = a;
  stray.byte_arg = 1;  // outside the group of 0x90
  m.features = {{a, 0}, {stray, 1}};
  m.build_indexes();
  EXPECT_FALSE(m.feature_hash.covers(m.features.size()));
  EXPECT_EQ(m.column_of(a), 0u);
  EXPECT_EQ(m.column_of(stray), 1u);
}

}  // namespace
}  // namespace kotori::core
