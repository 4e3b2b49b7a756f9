#pragma once
// The loaded .kbm model file; immutable once loaded, safe to read from any thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/model/boundary_model.h"
#include "core/model/feature_hash.h"
#include "core/model/feature_key.h"
#include "core/model/tree_masks.h"
#include "core/model/model_error.h"
#include "core/model/name_dictionary.h"
#include "core/model/single_char_dictionary.h"

namespace kotori::core {

inline constexpr std::uint32_t kMaxClasses = 65536;  // row indices are u16
inline constexpr std::uint8_t kModelVersion = 6;

// The raw linear score of one class from its accumulated integer votes, in single precision.
// Every scoring path uses this one expression, so they agree bit for bit.
inline float class_score(std::int32_t votes, float scale, float bias) {
  return static_cast<float>(votes) * scale + bias;
}

// What the classifier needs beyond the class tables, derived from them.
struct ClassRanking {
  std::uint32_t n = 0;                    // classes scored: min(n_classes, scales, biases)
  std::vector<std::uint32_t> by_label;    // classes below min(n, labels) sorted by label, index
  // Every column's rows strictly ascending, so that one class's weight in a column can be
  // found by binary search (true of every model the training tool writes).
  bool rows_ascending = false;
  // Identifies n and the labels of the classes below it (never 0), so that a single-character
  // dictionary bound to these labels can be told from one bound to others.
  std::uint64_t labels_fingerprint = 0;
  bool covers(std::uint32_t classes) const { return n != 0 && n == classes; }
};

// The long columns of the weight matrix (the keys nearly every unit has: the always-present
// key, character types, run lengths) spread out into one signed byte per class, so that the
// classifier adds them with vector instructions instead of scattering single votes. A column
// is spread out when it holds at least one class in 16 and every class's summed weight in it
// fits a signed byte. Rows are `stride` bytes apart, zero past `n`; the padded class tables
// carry NaN past `n`, so a padding lane never wins.
struct DenseColumns {
  static constexpr std::size_t kLanes = 64;  // stride is a multiple of this
  std::uint32_t n = 0;                       // classes, as in ClassRanking
  std::size_t stride = 0;
  std::vector<std::int32_t> slot;            // per column: its dense row, or -1 (sparse)
  std::vector<std::int8_t> rows;             // dense row r: rows[r * stride .. + stride)
  std::vector<float> scale;                  // class_scale, padded to stride
  std::vector<float> bias;                   // class_bias, padded to stride
  bool covers(std::uint32_t classes) const { return n != 0 && n == classes; }
  const std::int8_t* row(std::int32_t r) const { return rows.data() + r * stride; }
};

struct Model {
  std::uint32_t n_classes = 0;   // 1 ... 65536
  std::uint32_t n_features = 0;  // 0 ... 50000000

  std::vector<FeatureEntry> features;  // sorted stably by key
  std::vector<std::string> labels;     // n_classes reading labels
  std::vector<float> class_scale;      // n_classes
  // CSC weights: column j holds entries colptr[j] <= i < colptr[j + 1];
  // non-decreasing, colptr.back() == n_nonzero, every rowind[i] < n_classes.
  std::vector<std::uint32_t> colptr;  // n_features + 1
  std::vector<std::uint16_t> rowind;  // n_nonzero
  std::vector<std::int8_t> weights;   // n_nonzero
  std::vector<float> class_bias;      // n_classes

  BoundaryModel boundary_model;
  NameDictionary name_dictionary;
  SingleCharDictionary single_char_table;  // a Predictor may move this out

  // Lookup aids derived from the tables above; load_model builds them. A model assembled
  // by hand works without them (plain searches) or calls build_indexes() once it is complete.
  FeatureHash feature_hash;
  ClassRanking class_ranking;
  DenseColumns dense_columns;
  TreeMasks boundary_trees;  // the boundary model's trees, when it has them
  void build_indexes();
  // Lists in every entry of `dictionary` the classes whose label is one of the entry's
  // readings, so that the classifier finds a restricted unit's candidates without searching
  // the labels. build_indexes binds the model's own table; a dictionary read beside the model
  // is bound with this. Needs the indexes.
  void bind_candidates(SingleCharDictionary& dictionary) const;
  // Drops the lookup aids: searches are plain and the classifier scores class by class, as
  // the tables alone define it. The reference that the aids are checked against.
  void clear_indexes();

  // The feature-table entry for `key` (the last one when stored twice), or nullptr.
  const FeatureEntry* find_feature(const FeatureKey& key) const {
    if (!feature_hash.covers(features.size())) {
      return find_last_by_key<FeatureEntry>(features, key);
    }
    return feature_hash.find(features, key);
  }
  // Whether the feature hash carries the boundary trees' vocabulary, as laid out in
  // boundary_trees, so that a unit's lookups give the trees' entries too.
  bool hashes_boundary_vocabulary() const {
    const auto* trees = std::get_if<TreeEnsemble>(&boundary_model.form);
    return trees != nullptr && boundary_trees.covers(*trees) &&
           feature_hash.covers(features.size()) &&
           feature_hash.tags_cover(trees->vocabulary.size());
  }
  std::optional<std::uint32_t> column_of(const FeatureKey& key) const {
    const FeatureEntry* e = find_feature(key);
    return e ? std::optional<std::uint32_t>(e->column) : std::nullopt;
  }
};

// Reads the whole file at `path`; the complete model or the first error met.
std::expected<Model, ModelError> load_model(const std::filesystem::path& path);

}  // namespace kotori::core
