#pragma once
// The sparse linear reading classifier over one unit's feature columns.
#include <cmath>
#include <cstdint>
#include <limits>
#include <algorithm>
#include <span>
#include <vector>

#include "core/char_type.h"
#include "core/model/model.h"
#include "core/model/single_char_dictionary.h"

namespace kotori::core {

// 1 / (1 + e^(-s)) in single precision: scores become confidences and probabilities.
inline float logistic(float s) { return 1.0f / (1.0f + std::exp(-s)); }

// Working buffers of one text, reused for every unit: the integer sums of the sparse columns
// (`accumulator`) and the per-class scores, both padded to the model's dense stride, the dense
// rows of a unit's long columns, and the candidate classes of a restricted unit. Between calls
// the sums are all zero and nothing is marked.
struct ClassifierBuffers {
  ClassifierBuffers() = default;
  explicit ClassifierBuffers(const Model& model) { size_for(model); }

  void size_for(const Model& model) {
    const std::size_t n = std::min({static_cast<std::size_t>(model.n_classes),
                                    model.class_scale.size(), model.class_bias.size()});
    size_for(n, std::max(n, model.dense_columns.stride));
  }
  void size_for(std::size_t n, std::size_t padded) {
    accumulator.assign(padded, 0);
    scores.assign(padded, 0.0f);
    marked.assign(n, 0);
    voted.clear();
    voted.reserve(n);
  }
  bool fits(std::size_t n, std::size_t padded) const {
    return marked.size() == n && accumulator.size() == padded && scores.size() == padded;
  }

  std::vector<std::int32_t> accumulator;
  std::vector<const std::int8_t*> dense_rows;
  std::vector<float> scores;
  std::vector<std::uint8_t> marked;   // 1 for the classes in `voted`
  std::vector<std::uint32_t> voted;   // a restricted unit's candidate classes
};

struct Classification {
  std::uint32_t class_index = 0;
  float score = 0.0f;  // raw linear score of that class
  // The best score of the other classes the choice was made among (the candidates of a
  // restricted unit, else every class); -inf when there is none or none is a number.
  float rival = -std::numeric_limits<float>::infinity();

  friend bool operator==(const Classification&, const Classification&) = default;
};

// Starts fetching the first places that classify reads for these columns (each column's
// dense slot and start), for a caller that knows a unit's columns well before it classifies.
void prefetch_columns(const Model& model, std::span<const std::uint32_t> columns);

// Chooses the class of a unit whose first character is `c` and whose type is `type`, from its
// feature columns. Kanji and digit units listed in `dictionary` are restricted to classes
// whose label is one of the listed readings (ties: lowest index); otherwise the best class
// over all (ties: highest index); a class whose score is NaN loses to any number. A loaded
// model adds its long columns as dense rows and picks the best class with vector loops, and a
// restricted unit of a model whose columns are in row order scores only its candidate
// classes; a model without indexes is scored class by class, the reference the fast paths
// match bit for bit. Allocates nothing once the buffers fit the model. The model needs
// n_classes >= 1, as every loaded model has.
Classification classify(const Model& model, const SingleCharDictionary& dictionary, char32_t c,
                        CharType type, std::span<const std::uint32_t> columns,
                        ClassifierBuffers& buffers);

}  // namespace kotori::core
