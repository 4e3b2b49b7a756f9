#pragma once
// A tree ensemble laid out for fast scoring, built beside the loaded ensemble. Scores equal
// the walk of the ensemble bit for bit.
//
// The walk looks every key up in the vocabulary by binary search, then at every split
// binary-searches the split's category list: some three thousand unpredictable branches a
// position for sixty trees of sixty leaves. Here a tree's leaves are the bits of a mask, and
// every split, decided either way, rules out the leaves of the subtree it does not take; the
// one leaf that no split rules out is the walk's leaf. Load time combines the splits of a tree
// on one column into one mask for each thing that column can hold: nothing, a category no
// split lists, or the category of a vocabulary entry that a split lists. A position then
// looks its keys up in a hash table of the vocabulary (or takes the entries that the model's
// feature hash, which carries the vocabulary, found for them) and ANDs one mask per tree and
// column into the trees' masks, 32 trees at a time in vector registers; nothing it does
// depends on a branch it could mispredict as often as a walk does.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/model/boundary_model.h"
#include "core/model/feature_hash.h"

namespace kotori::core {

// The vocabulary of `ensemble` as a feature table whose "column" is the entry's index: what the
// layout and the model's feature hash look a position's keys up in.
std::vector<FeatureEntry> vocabulary_table(const TreeEnsemble& ensemble);

class TreeMasks {
 public:
  // Lays `ensemble` out. Leaves the layout empty (covering nothing, so that the walk scores)
  // when the vocabulary is not sorted by key, a tree has more than 64 leaves or more levels
  // than a file allows, there are more than kMaxTrees trees, or categories are numbered far
  // beyond the vocabulary's size.
  void build(const TreeEnsemble& ensemble);

  // Whether the layout was built from an ensemble shaped as `ensemble`.
  bool covers(const TreeEnsemble& ensemble) const {
    return built_ && ensemble.trees.size() == leaf_begin_.size() - 1 &&
           ensemble.vocabulary.size() == entry_column_.size();
  }

  // The ensemble's score of the position described by `keys`, as BoundaryModel::score.
  // Allocates nothing.
  float score(std::span<const FeatureKey> keys) const;
  // The same from the vocabulary entries of the keys found, in key order (the tags that a
  // feature hash built with vocabulary_table gives for them), entries below the vocabulary's
  // size.
  float score_entries(std::span<const std::uint32_t> entries) const;
  // Starts fetching what score_entries reads first for these entries, for a caller that
  // finds them well before it scores.
  void prefetch_entries(std::span<const std::uint32_t> entries) const {
    for (const std::uint32_t e : entries) {
      __builtin_prefetch(&entry_column_[e]);
      __builtin_prefetch(&entry_masks_[e]);
    }
  }
  // Starts fetching the entries' own masks, which score_entries reads next; for entries whose
  // prefetch_entries has had time to arrive.
  void prefetch_own_masks(std::span<const std::uint32_t> entries) const {
    for (const std::uint32_t e : entries) {
      for (std::uint32_t i = entry_masks_[e].begin; i < entry_masks_[e].end;
           i += 64 / sizeof(TreeMask)) {
        __builtin_prefetch(own_masks_.data() + i);
      }
    }
  }

  static constexpr std::size_t kMaxTrees = 2048;
  static constexpr std::uint32_t kColumns = 64;

 private:
  struct TreeMask {
    std::uint64_t keep = 0;  // the leaves not ruled out
    std::uint32_t tree = 0;
  };
  // A range of `own_masks_`.
  struct Range {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  // A position's vocabulary entry per column, `present` marking the columns set.
  struct Row {
    std::array<std::uint32_t, kColumns> entry;
    std::uint64_t present = 0;
    void set(std::uint8_t column, std::uint32_t e) {  // a later key's entry replaces
      entry[column] = e;
      present |= std::uint64_t{1} << column;
    }
  };

  void clear() { *this = TreeMasks(); }
  // Adds entry `e` of a key found to the row.
  void add_entry(Row& row, std::uint32_t e) const;
  float score_row(const Row& row) const;

  bool built_ = false;
  FeatureHash vocabulary_;                   // key -> vocabulary index
  std::vector<std::uint8_t> entry_column_;   // per vocabulary entry: its column, or kColumns
  std::vector<Range> entry_masks_;           // per entry: trees where its category is listed
  std::size_t stride_ = 0;                   // the trees rounded up to whole blocks
  std::vector<std::uint64_t> base_;          // per tree: what splits on no column leave
  std::vector<std::uint32_t> columns_;       // the columns that splits test, ascending
  // Per column of columns_, one mask per tree and stride_ in all (all ones where no split
  // tests the column):
  std::vector<std::uint64_t> absent_;        // the column missing
  std::vector<std::uint64_t> unlisted_;      // holding a category that no split lists
  std::vector<TreeMask> own_masks_;
  std::vector<std::uint32_t> leaf_begin_;    // per tree: its first leaf in leaf_values_, n + 1
  std::vector<float> leaf_values_;           // a missing child is a leaf of value zero
};

}  // namespace kotori::core
