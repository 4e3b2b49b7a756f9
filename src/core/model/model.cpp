/*
 * Loads a model file through a Reader and derives the structures a prediction reads. The sections
 * are read strictly in file order (header, feature table, labels with class scales, sparse class
 * matrix, boundary model, name dictionary, single-character table), and the first failure is
 * passed back unchanged. The feature table is then sorted if needed, and build_indexes fills the
 * hash, the class ranking, the dense columns and the tree masks from the loaded data. Because
 * build_indexes reads the sorted feature table and the ranking, it must run after loading has
 * finished; clear_indexes drops only these derived structures.
 */
#include "core/model/model.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/model/huge_pages.h"
#include "core/model/reader.h"

namespace kotori::core {
namespace {

using std::to_string;

constexpr std::uint8_t kMagic[4] = {'K', 'O', 'T', 'O'};
constexpr std::size_t kMinFeatureEntryBytes = 5;  // kind byte + column

// Moves the error out of an expected of any value type, so each step can hand its callee's failure
// up as its own.
template <class T>
std::unexpected<ModelError> fail(std::expected<T, ModelError>& r) {
  return std::unexpected(std::move(r.error()));
}

// Steps 3-7: magic, version, reserved bytes and the two counts.
std::expected<void, ModelError> read_header(Reader& reader, Model& model) {
  std::uint8_t magic[4];
  if (auto r = reader.bytes(magic, 4); !r) return fail(r);
  if (!std::equal(magic, magic + 4, kMagic)) {
    return std::unexpected(ModelError::bad_magic(reader.path()));
  }
  auto version = reader.u8();
  if (!version) return fail(version);
  if (*version != kModelVersion) return std::unexpected(ModelError::unsupported_version(*version));
  std::uint8_t reserved[3];
  if (auto r = reader.bytes(reserved, 3); !r) return fail(r);
  auto n_classes = reader.u32();
  if (!n_classes) return fail(n_classes);
  auto n_features = reader.u32();
  if (!n_features) return fail(n_features);

  // A model with no classes is rejected outright; only the upper bounds below depend on the
  // configured limits.
  if (*n_classes == 0) {
    return std::unexpected(
        ModelError::corrupt("n_classes が 0 です（読みラベルが1つも無いモデルは不正）"));
  }
  if (*n_classes > kMaxCount || *n_features > kMaxCount) {
    return std::unexpected(ModelError::corrupt("n_classes=" + to_string(*n_classes) +
                                               " または n_features=" + to_string(*n_features) +
                                               " が大きすぎます（上限 " + to_string(kMaxCount) +
                                               "）"));
  }
  // Checked after the general count limit. Every row index is read as a std::uint16_t below, so
  // the class count must stay within what that type can name.
  if (*n_classes > kMaxClasses) {
    return std::unexpected(ModelError::corrupt(
        "n_classes=" + to_string(*n_classes) + " が上限 " + to_string(kMaxClasses) +
        " を超えています（CSC 行インデックスが u16 のため）"));
  }
  model.n_classes = *n_classes;
  model.n_features = *n_features;
  return {};
}

// Step 8: the feature table, in file order.
std::expected<void, ModelError> read_feature_table(Reader& reader, Model& model) {
  // The count comes from the file. The smallest possible entry size (a kind byte plus a four-byte
  // column) is passed to reserve_hint beside it.
  model.features.reserve(reader.reserve_hint(model.n_features, kMinFeatureEntryBytes));
  for (std::uint32_t i = 0; i < model.n_features; ++i) {
    auto key = read_feature_key(reader);
    if (!key) return fail(key);
    auto column = reader.u32();
    if (!column) return fail(column);
    // Entries keep file order here, duplicates included; sorting waits until every section has
    // been read.
    model.features.push_back(FeatureEntry{*key, *column});
  }
  return {};
}

// Steps 9-10: labels and class scales.
std::expected<void, ModelError> read_labels(Reader& reader, Model& model) {
  model.labels.reserve(reader.reserve_hint(model.n_classes, 1));
  for (std::uint32_t k = 0; k < model.n_classes; ++k) {
    auto label = reader.string();
    if (!label) return fail(label);
    model.labels.push_back(std::move(*label));
  }
  return reader.array(model.n_classes, model.class_scale);
}

std::expected<void, ModelError> check_colptr(const std::vector<std::uint32_t>& colptr,
                                             std::uint32_t n_nonzero) {
  // Offsets must never decrease and never pass n_nonzero. For example, with n_nonzero=5, {0,2,2,5}
  // passes, while {0,3,2,5} fails at j=2.
  std::uint32_t previous = 0;
  for (std::size_t j = 0; j < colptr.size(); ++j) {
    if (colptr[j] < previous || colptr[j] > n_nonzero) {
      return std::unexpected(ModelError::corrupt(
          "CSC colptr[" + to_string(j) + "]=" + to_string(colptr[j]) + " が不正です（直前の値=" +
          to_string(previous) + ", n_nonzero=" + to_string(n_nonzero) + "）"));
    }
    previous = colptr[j];
  }
  // back() is safe because colptr was read with n_features + 1 ≥ 1 items.
  if (colptr.back() != n_nonzero) {
    return std::unexpected(ModelError::corrupt("CSC colptr[last]=" + to_string(colptr.back()) +
                                               " と n_nonzero=" + to_string(n_nonzero) +
                                               " が一致しません"));
  }
  return {};
}

// Steps 11-13: the CSC matrix, its weights and the class biases.
std::expected<void, ModelError> read_sparse_matrix(Reader& reader, Model& model) {
  auto n_nonzero = reader.u32();
  if (!n_nonzero) return fail(n_nonzero);
  if (*n_nonzero > kMaxCount) {
    return std::unexpected(ModelError::corrupt("n_nonzero=" + to_string(*n_nonzero) +
                                               " が大きすぎます（上限 " + to_string(kMaxCount) +
                                               "）"));
  }
  // The count is formed in 64 bits, so the + 1 cannot wrap for any u32 n_features.
  if (auto r = reader.array(std::uint64_t{model.n_features} + 1, model.colptr); !r) return r;
  if (auto r = check_colptr(model.colptr, *n_nonzero); !r) return r;
  if (auto r = reader.array(*n_nonzero, model.rowind); !r) return r;
  // Every row index must name a class, so later code may index per-class arrays by rowind without
  // checking.
  for (std::uint16_t row : model.rowind) {
    if (row >= model.n_classes) {
      return std::unexpected(ModelError::corrupt("CSC rowind に不正なクラスID " + to_string(row) +
                                                 " があります（n_classes=" +
                                                 to_string(model.n_classes) + "）"));
    }
  }
  if (auto r = reader.array(*n_nonzero, model.weights); !r) return r;
  return reader.array(model.n_classes, model.class_bias);
}

std::expected<Model, ModelError> read_model(Reader& reader) {
  Model model;
  if (auto r = read_header(reader, model); !r) return fail(r);
  if (auto r = read_feature_table(reader, model); !r) return fail(r);
  if (auto r = read_labels(reader, model); !r) return fail(r);
  if (auto r = read_sparse_matrix(reader, model); !r) return fail(r);

  auto boundary = read_boundary_model(reader, model.n_features);
  if (!boundary) return fail(boundary);
  model.boundary_model = std::move(*boundary);

  auto names = read_name_dictionary(reader);
  if (!names) return fail(names);
  model.name_dictionary = std::move(*names);

  auto table = read_single_char_table(reader);
  if (!table) return fail(table);
  model.single_char_table = std::move(*table);

  // Writers store the table sorted; sort only when they did not.
  const auto by_key = [](const FeatureEntry& a, const FeatureEntry& b) { return a.key < b.key; };
  // stable_sort keeps duplicated keys in file order, so the later stored entry stays later. That
  // entry is the one the feature hash and a last-match search both pick.
  if (!std::is_sorted(model.features.begin(), model.features.end(), by_key)) {
    std::stable_sort(model.features.begin(), model.features.end(), by_key);
  }
  // Must follow the sort: FeatureHash::build leaves the table empty when the features are
  // unsorted.
  model.build_indexes();
  return model;
}

// True when the row indices rise strictly within every column; a row repeated in one column gives
// false. Ends are clamped to the stored lengths, so an inconsistent hand-built model is never read
// out of range.
bool rows_ascending(const Model& model) {
  const std::size_t stored = std::min(model.rowind.size(), model.weights.size());
  for (std::size_t j = 0; j + 1 < model.colptr.size(); ++j) {
    const std::size_t end = std::min<std::size_t>(model.colptr[j + 1], stored);
    for (std::size_t i = model.colptr[j] + 1; i < end; ++i) {
      if (model.rowind[i - 1] >= model.rowind[i]) return false;
    }
  }
  return true;
}

ClassRanking rank_classes(const Model& model) {
  ClassRanking r;
  // The usable class count is the smallest of the declared count and the two per-class arrays.
  r.n = static_cast<std::uint32_t>(std::min<std::size_t>(
      {model.n_classes, model.class_scale.size(), model.class_bias.size()}));
  const std::uint32_t labelled =
      static_cast<std::uint32_t>(std::min<std::size_t>(r.n, model.labels.size()));
  r.by_label.resize(labelled);
  for (std::uint32_t k = 0; k < labelled; ++k) r.by_label[k] = k;
  // Classes are ordered by label text, with equal labels ordered by class index, so the order is
  // deterministic. bind_candidates binary-searches this order.
  std::sort(r.by_label.begin(), r.by_label.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = model.labels[a].compare(model.labels[b]);
    return c < 0 || (c == 0 && a < b);
  });
  r.rows_ascending = rows_ascending(model);
  // FNV-1a over n and the labels, each with its length.
  std::uint64_t h = 0xcbf29ce484222325u;
  const auto mix = [&](std::uint64_t v) {
    // Each value is fed as eight bytes, low byte first, with the standard 64-bit FNV-1a prime.
    for (int b = 0; b < 8; ++b, v >>= 8) h = (h ^ (v & 0xFF)) * 0x100000001b3u;
  };
  mix(r.n);
  for (std::uint32_t k = 0; k < labelled; ++k) {
    // Mixing each label's length keeps the label lists ("ab","c") and ("a","bc") from hashing
    // alike.
    mix(model.labels[k].size());
    for (const char c : model.labels[k]) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  }
  // A computed zero is replaced by 1, so the fingerprint is never zero.
  r.labels_fingerprint = h == 0 ? 1 : h;
  return r;
}

// Whether the matrix is laid out as a loaded model's is: every list at its counted size and
// every row index a class. A hand-built model that is not keeps the class-by-class path.
bool consistent_matrix(const Model& model) {
  if (model.colptr.size() != std::size_t{model.n_features} + 1) return false;
  if (model.rowind.size() != model.weights.size()) return false;
  // back() is safe here because the size check above guarantees at least one offset.
  if (model.colptr.back() != model.rowind.size()) return false;
  if (model.class_scale.size() != model.n_classes || model.class_bias.size() != model.n_classes) {
    return false;
  }
  for (std::size_t j = 0; j + 1 < model.colptr.size(); ++j) {
    if (model.colptr[j] > model.colptr[j + 1]) return false;
  }
  return std::all_of(model.rowind.begin(), model.rowind.end(),
                     [&](std::uint16_t r) { return r < model.n_classes; });
}

// Gives each long column whose per-class sums fit in an int8 its own dense row of stride bytes and
// records the row index in slot[j]. All other columns keep slot -1. The scale and bias arrays are
// padded with NaN from n up to stride, which is n rounded up to a multiple of
// DenseColumns::kLanes.
DenseColumns spread_long_columns(const Model& model) {
  DenseColumns d;
  if (model.n_classes == 0 || !consistent_matrix(model)) return d;
  const std::size_t n = model.n_classes;
  d.n = model.n_classes;
  d.stride = (n + DenseColumns::kLanes - 1) / DenseColumns::kLanes * DenseColumns::kLanes;
  d.slot.assign(model.n_features, -1);
  d.scale.assign(d.stride, NAN);
  d.bias.assign(d.stride, NAN);
  std::copy(model.class_scale.begin(), model.class_scale.end(), d.scale.begin());
  std::copy(model.class_bias.begin(), model.class_bias.end(), d.bias.begin());
  std::vector<std::int32_t> sums(n, 0);
  std::int32_t next = 0;
  for (std::size_t j = 0; j < model.n_features; ++j) {
    const std::size_t begin = model.colptr[j];
    const std::size_t end = model.colptr[j + 1];
    // A column qualifies only with at least n/16 nonzeros. For example, with 100 classes, 6
    // entries (96) are skipped and 7 (112) qualify; empty columns are always skipped.
    if ((end - begin) * 16 < n || end == begin) continue;
    bool fits = true;
    // A row listed twice in one column has its weights added, so the dense row holds the same
    // total the sparse entries give.
    for (std::size_t i = begin; i < end; ++i) sums[model.rowind[i]] += model.weights[i];
    for (std::size_t i = begin; i < end; ++i) {
      const std::int32_t v = sums[model.rowind[i]];
      fits = fits && v >= INT8_MIN && v <= INT8_MAX;
    }
    // If any sum overflows int8, the column stays sparse only.
    if (fits) {
      d.slot[j] = next++;
      d.rows.resize(d.rows.size() + d.stride, 0);
      // The row pointer is taken after resize, since resize may move the buffer.
      std::int8_t* row = d.rows.data() + (d.rows.size() - d.stride);
      for (std::size_t i = begin; i < end; ++i) {
        row[model.rowind[i]] = static_cast<std::int8_t>(sums[model.rowind[i]]);
      }
    }
    // Only the rows this column touched are zeroed, so the next column starts clean without
    // clearing all n sums.
    for (std::size_t i = begin; i < end; ++i) sums[model.rowind[i]] = 0;
  }
  return d;
}

}  // namespace

void Model::build_indexes() {
  // The boundary trees' vocabulary rides in the feature hash: a unit's keys are looked up
  // once for the classifier and the boundary both.
  const auto* trees = std::get_if<TreeEnsemble>(&boundary_model.form);
  // With tree boundaries, the vocabulary becomes the hash's tagged table. Otherwise the hash is
  // built with no tags.
  feature_hash.build(features, trees ? vocabulary_table(*trees) : std::vector<FeatureEntry>{});
  class_ranking = rank_classes(*this);
  dense_columns = spread_long_columns(*this);
  if (trees != nullptr) {
    boundary_trees.build(*trees);
  } else {
    boundary_trees = TreeMasks();
  }
  // Needs the ranking built above, for by_label and the labels fingerprint.
  bind_candidates(single_char_table);
  // The tables a prediction reads at scattered places.
  advise_huge_pages(colptr);
  advise_huge_pages(rowind);
  advise_huge_pages(weights);
  advise_huge_pages(dense_columns.slot);
  advise_huge_pages(dense_columns.rows);
}

void Model::bind_candidates(SingleCharDictionary& dictionary) const {
  // Orders a class by its label against a reading, for the lower_bound below.
  const auto label_before = [&](std::uint32_t k, std::string_view r) {
    return std::string_view(labels[k]) < r;
  };
  const std::vector<std::uint32_t>& by_label = class_ranking.by_label;
  dictionary.bind_classes(class_ranking.labels_fingerprint,
                          [&](const std::vector<std::string>& readings) {
                            std::vector<std::uint32_t> classes;
                            for (const std::string& r : readings) {
                              auto it = std::lower_bound(by_label.begin(), by_label.end(), r,
                                                         label_before);
                              // Collects every class whose label equals the reading, since several
                              // classes may share one label.
                              for (; it != by_label.end() && labels[*it] == r; ++it) {
                                classes.push_back(*it);
                              }
                            }
                            // Sorted and deduplicated, so a class reached by two readings, or by
                            // one reading listed twice, appears once, in ascending order.
                            std::sort(classes.begin(), classes.end());
                            classes.erase(std::unique(classes.begin(), classes.end()),
                                          classes.end());
                            return classes;
                          });
}

// Resets only the derived structures. The loaded tables, and any classes already bound into the
// single-character dictionary, are left as they are.
void Model::clear_indexes() {
  feature_hash = FeatureHash();
  class_ranking = ClassRanking();
  dense_columns = DenseColumns();
  boundary_trees = TreeMasks();
}

std::expected<Model, ModelError> load_model(const std::filesystem::path& path) {
  // A failure to open is returned as is; reading starts only on an opened file.
  auto reader = Reader::open(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return read_model(*reader);
}

}  // namespace kotori::core
