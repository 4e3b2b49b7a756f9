#include "core/model/tree_masks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "core/classifier_kernels.h"
#include "core/model/huge_pages.h"

namespace kotori::core {
namespace {

// One split as laid out: the leaves each of its decisions keeps.
struct LaidSplit {
  std::uint32_t tree = 0;
  std::uint32_t column = 0;
  bool missing_first = false;
  const std::vector<std::uint32_t>* cats = nullptr;
  std::uint64_t keep_first = 0;   // going first rules out the second subtree's leaves
  std::uint64_t keep_second = 0;  // and going second the first subtree's
};

// Numbers the leaves of one tree in pre-order, appending their values and its splits; the
// mask of the subtree's leaves, or nothing once the tree has more than 64 leaves or is deeper
// than a file may make it (a tree built in memory may be; the walk scores it).
std::optional<std::uint64_t> lay_out(const TreeNode* node, std::uint32_t tree, std::uint32_t depth,
                                     std::uint32_t& n_leaves, std::vector<float>& leaf_values,
                                     std::vector<LaidSplit>& splits) {
  if (depth > kMaxTreeDepth) return std::nullopt;
  const TreeSplit* split = node == nullptr ? nullptr : std::get_if<TreeSplit>(&node->node);
  if (split == nullptr) {  // a leaf, or a missing child that adds zero
    if (n_leaves == 64) return std::nullopt;
    leaf_values.push_back(node == nullptr ? 0.0f : std::get<TreeLeaf>(node->node).value);
    return std::uint64_t{1} << n_leaves++;
  }
  const std::size_t at = splits.size();
  splits.push_back({tree, split->split_feature, split->missing_first, &split->cats, 0, 0});
  const auto first = lay_out(split->first.get(), tree, depth + 1, n_leaves, leaf_values, splits);
  if (!first) return std::nullopt;
  const auto second =
      lay_out(split->second.get(), tree, depth + 1, n_leaves, leaf_values, splits);
  if (!second) return std::nullopt;
  splits[at].keep_first = ~*second;
  splits[at].keep_second = ~*first;
  return *first | *second;
}

}  // namespace

std::vector<FeatureEntry> vocabulary_table(const TreeEnsemble& ensemble) {
  std::vector<FeatureEntry> keyed(ensemble.vocabulary.size());
  for (std::size_t e = 0; e < keyed.size(); ++e) {
    keyed[e] = {ensemble.vocabulary[e].key, static_cast<std::uint32_t>(e)};
  }
  return keyed;
}

void TreeMasks::build(const TreeEnsemble& ensemble) {
  clear();
  const std::vector<VocabularyEntry>& vocabulary = ensemble.vocabulary;
  if (ensemble.trees.size() > kMaxTrees || vocabulary.size() >= UINT32_MAX) return;

  const std::vector<FeatureEntry> keyed = vocabulary_table(ensemble);
  vocabulary_.build(keyed);
  if (!vocabulary_.covers(keyed.size())) return clear();
  entry_column_.resize(vocabulary.size());
  for (std::size_t e = 0; e < vocabulary.size(); ++e) {
    const std::uint32_t c = vocabulary[e].column_index;
    entry_column_[e] = static_cast<std::uint8_t>(std::min(c, kColumns));
  }

  // Every tree's leaves and splits. A split on a column no position has decides alike
  // everywhere, so it narrows the tree's base mask once and for all.
  std::vector<LaidSplit> splits;
  leaf_begin_.push_back(0);
  for (std::uint32_t t = 0; t < ensemble.trees.size(); ++t) {
    std::uint32_t n_leaves = 0;
    const auto all = lay_out(&ensemble.trees[t], t, 0, n_leaves, leaf_values_, splits);
    if (!all) return clear();
    base_.push_back(*all);
    leaf_begin_.push_back(static_cast<std::uint32_t>(leaf_values_.size()));
  }
  std::vector<std::uint32_t> tested;  // splits on columns a position can have
  for (std::uint32_t s = 0; s < splits.size(); ++s) {
    const LaidSplit& split = splits[s];
    if (split.column < kColumns) {
      tested.push_back(s);
    } else {
      base_[split.tree] &= split.missing_first ? split.keep_first : split.keep_second;
    }
  }

  // Per column, for every tree: what the column's splits leave when it is missing, and when
  // it holds a category that none of them lists.
  std::stable_sort(tested.begin(), tested.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::tie(splits[a].column, splits[a].tree) < std::tie(splits[b].column, splits[b].tree);
  });
  struct Group {  // the splits of one tree on one column: tested[begin, end)
    std::uint32_t column, tree, begin, end;
  };
  std::vector<Group> groups;
  for (std::uint32_t k = 0; k < tested.size();) {
    const LaidSplit& first = splits[tested[k]];
    std::uint32_t end = k;
    while (end < tested.size() && splits[tested[end]].column == first.column &&
           splits[tested[end]].tree == first.tree) {
      ++end;
    }
    groups.push_back({first.column, first.tree, k, end});
    k = end;
  }
  const std::size_t n_trees = ensemble.trees.size();
  // Rows of whole blocks: the trees past the last are all ones and never summed.
  stride_ = (n_trees + kernels::kMaskBlock - 1) / kernels::kMaskBlock * kernels::kMaskBlock;
  base_.resize(stride_, ~std::uint64_t{0});
  for (const Group& group : groups) {
    if (columns_.empty() || columns_.back() != group.column) {
      columns_.push_back(group.column);
      absent_.resize(absent_.size() + stride_, ~std::uint64_t{0});
      unlisted_.resize(unlisted_.size() + stride_, ~std::uint64_t{0});
    }
    const std::size_t at = absent_.size() - stride_ + group.tree;
    for (std::uint32_t i = group.begin; i < group.end; ++i) {
      const LaidSplit& s = splits[tested[i]];
      absent_[at] &= s.missing_first ? s.keep_first : s.keep_second;
      unlisted_[at] &= s.keep_second;
    }
  }

  // The entries of every column by category: the entries of column c with category v are
  // by_category[first[c][v] .. first[c][v + 1]).
  std::vector<std::uint32_t> by_category;
  std::array<std::vector<std::uint32_t>, kColumns> first;
  {
    // Categories are numbered densely by the writer; far larger numbers leave the layout out.
    const std::uint64_t limit = std::uint64_t{vocabulary.size()} * 4 + 1024;
    std::array<std::uint32_t, kColumns> n_categories{};
    for (std::uint32_t e = 0; e < vocabulary.size(); ++e) {
      if (entry_column_[e] == kColumns) continue;
      if (vocabulary[e].category >= limit) return clear();
      std::uint32_t& n = n_categories[entry_column_[e]];
      n = std::max(n, vocabulary[e].category + 1);
    }
    std::uint32_t total = 0;
    for (std::uint32_t col = 0; col < kColumns; ++col) first[col].assign(n_categories[col] + 1, 0);
    for (std::uint32_t e = 0; e < vocabulary.size(); ++e) {
      if (entry_column_[e] != kColumns) ++first[entry_column_[e]][vocabulary[e].category + 1];
    }
    for (std::uint32_t col = 0; col < kColumns; ++col) {
      for (std::uint32_t& f : first[col]) total = (f += total);
    }
    by_category.resize(total);
    std::array<std::vector<std::uint32_t>, kColumns> next = first;
    for (std::uint32_t e = 0; e < vocabulary.size(); ++e) {
      if (entry_column_[e] != kColumns) {
        by_category[next[entry_column_[e]][vocabulary[e].category]++] = e;
      }
    }
  }

  // Which entries each split sends first: the categories its list holds, found as the walk's
  // binary search finds them (on a list out of order, category by category). Splits ascend,
  // so each entry's splits come out ascending, tree by tree.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;  // (entry, split)
  for (std::uint32_t s = 0; s < splits.size(); ++s) {
    const LaidSplit& split = splits[s];
    if (split.column >= kColumns) continue;
    const std::vector<std::uint32_t>& at = first[split.column];
    const std::vector<std::uint32_t>& cats = *split.cats;
    const bool sorted = std::is_sorted(cats.begin(), cats.end());
    const auto add = [&](std::uint32_t category) {
      for (std::uint32_t k = at[category]; k < at[category + 1]; ++k) {
        listed.emplace_back(by_category[k], s);
      }
    };
    if (sorted) {
      for (std::size_t k = 0; k < cats.size(); ++k) {
        if (cats[k] >= at.size() - 1) break;  // no entry has this category or a later one
        if (k == 0 || cats[k] != cats[k - 1]) add(cats[k]);
      }
    } else {
      for (std::uint32_t category = 0; category + 1 < at.size(); ++category) {
        if (category_in(cats, category)) add(category);
      }
    }
  }
  // Stably by entry (a counting sort).
  std::vector<std::uint32_t> entry_start(vocabulary.size() + 1, 0);
  for (const auto& [entry, split] : listed) ++entry_start[entry + 1];
  for (std::size_t e = 0; e < vocabulary.size(); ++e) entry_start[e + 1] += entry_start[e];
  std::vector<std::uint32_t> entry_splits(listed.size());
  {
    std::vector<std::uint32_t> next(entry_start.begin(), entry_start.end() - 1);
    for (const auto& [entry, split] : listed) entry_splits[next[entry]++] = split;
  }

  // Per entry, per tree where a split lists its category: the mask of its column's splits in
  // that tree, the listing ones sending it first and the others second.
  std::vector<std::uint32_t> group_of(kColumns * n_trees);  // column * n_trees + tree
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    group_of[groups[g].column * n_trees + groups[g].tree] = g;
  }
  entry_masks_.assign(vocabulary.size(), Range{});
  for (std::uint32_t entry = 0; entry < vocabulary.size(); ++entry) {
    const auto begin = static_cast<std::uint32_t>(own_masks_.size());
    for (std::uint32_t k = entry_start[entry]; k < entry_start[entry + 1];) {
      const LaidSplit& head = splits[entry_splits[k]];
      const Group& group = groups[group_of[head.column * n_trees + head.tree]];
      std::uint64_t keep = ~std::uint64_t{0};
      for (std::uint32_t i = group.begin; i < group.end; ++i) {  // splits ascend here too
        const std::uint32_t s = tested[i];
        const bool listed_here = k < entry_start[entry + 1] && entry_splits[k] == s;
        if (listed_here) ++k;
        keep &= listed_here ? splits[s].keep_first : splits[s].keep_second;
      }
      own_masks_.push_back({keep, head.tree});
    }
    entry_masks_[entry] = {begin, static_cast<std::uint32_t>(own_masks_.size())};
  }
  own_masks_.shrink_to_fit();
  advise_huge_pages(own_masks_);
  advise_huge_pages(entry_masks_);
  advise_huge_pages(entry_column_);
  built_ = true;
}

void TreeMasks::add_entry(Row& row, std::uint32_t e) const {
  const std::uint8_t c = entry_column_[e];
  if (c == kColumns) return;
  row.set(c, e);
  __builtin_prefetch(&entry_masks_[e]);
}

float TreeMasks::score(std::span<const FeatureKey> keys) const {
  Row row;
  vocabulary_.visit(keys, [&](std::uint32_t e) { add_entry(row, e); });
  return score_row(row);
}

float TreeMasks::score_entries(std::span<const std::uint32_t> entries) const {
  Row row;
  for (const std::uint32_t e : entries) add_entry(row, e);
  return score_row(row);
}

float TreeMasks::score_row(const Row& row) const {
  // Per column that splits test: the masks every tree takes from it, and for a present
  // column the entry's own masks, which the trees listing its category take instead. The own
  // masks lie somewhere in a table of megabytes: fetch them all before the first is needed,
  // so that their cache misses overlap.
  const std::size_t n_columns = columns_.size();
  std::array<const std::uint64_t*, kColumns> masks;
  std::array<Range, kColumns> own;
  for (std::size_t k = 0; k < n_columns; ++k) {
    const std::uint32_t c = columns_[k];
    const bool has = ((row.present >> c) & 1) != 0;
    masks[k] = (has ? unlisted_ : absent_).data() + k * stride_;
    own[k] = has ? entry_masks_[row.entry[c]] : Range{};
    for (std::uint32_t i = own[k].begin; i < own[k].end; i += 64 / sizeof(TreeMask)) {
      __builtin_prefetch(own_masks_.data() + i);
    }
  }

  // Block by block of trees: the rows a block takes, a column's copied and patched with the
  // own masks of the block's trees where it has some, are ANDed into the block's masks at once.
  constexpr std::size_t kBlock = kernels::kMaskBlock;
  const std::size_t n_trees = leaf_begin_.size() - 1;
  std::array<std::array<std::uint64_t, kBlock>, kColumns> patched;
  std::array<const std::uint64_t*, kColumns> rows;
  std::array<std::uint64_t, kBlock> keep;
  float s = -0.0f;
  for (std::size_t first = 0; first < n_trees; first += kBlock) {
    for (std::size_t k = 0; k < n_columns; ++k) {
      rows[k] = masks[k] + first;
      Range& r = own[k];  // own masks ascend by tree: the block's come first
      if (r.begin == r.end || own_masks_[r.begin].tree >= first + kBlock) continue;
      std::memcpy(patched[k].data(), rows[k], sizeof patched[k]);
      for (; r.begin < r.end && own_masks_[r.begin].tree < first + kBlock; ++r.begin) {
        patched[k][own_masks_[r.begin].tree - first] = own_masks_[r.begin].keep;
      }
      rows[k] = patched[k].data();
    }
    kernels::and_rows(base_.data() + first, rows.data(), n_columns, keep.data());
    for (std::size_t t = first; t < std::min(n_trees, first + kBlock); ++t) {
      const auto leaf = static_cast<std::uint32_t>(std::countr_zero(keep[t - first]));
      s += leaf_values_[leaf_begin_[t] + leaf];
    }
  }
  return s;
}

}  // namespace kotori::core
