#include "core/classifier.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/classifier_kernels.h"
#include "core/stage_clock.h"

namespace kotori::core {
namespace {

// Calls `vote(row, weight)` for every stored entry of every known column; a column listed
// twice votes twice. Ranges are clamped to the stored entries so a hand-built model cannot be
// overread, and rows past `n` are ignored.
template <class Vote>
void for_each_vote(const Model& model, std::span<const std::uint32_t> columns, std::size_t n,
                   Vote&& vote) {
  const std::size_t stored = std::min(model.rowind.size(), model.weights.size());
  const std::size_t n_columns = model.colptr.empty() ? 0 : model.colptr.size() - 1;
  const std::size_t limit = std::min<std::size_t>(model.n_features, n_columns);
  const std::uint16_t* rows = model.rowind.data();
  const std::int8_t* weights = model.weights.data();
  for (std::uint32_t j : columns) {
    if (j >= limit) continue;
    const std::size_t end = std::min<std::size_t>(model.colptr[j + 1], stored);
    for (std::size_t i = model.colptr[j]; i < end; ++i) {
      if (rows[i] < n) vote(rows[i], weights[i]);
    }
  }
}

// Whether (k, s) beats the best so far, `best` (nullptr: nothing yet). A number beats NaN;
// equal scores go to the lower index when `lower_wins`, else to the higher.
bool beats(std::uint32_t k, float s, const Classification* best, bool lower_wins) {
  if (best == nullptr) return true;
  const bool nan = std::isnan(s);
  const bool best_nan = std::isnan(best->score);
  if (nan != best_nan) return best_nan;
  if (!nan && s != best->score) return s > best->score;
  return lower_wins ? k < best->class_index : k > best->class_index;
}

// Raises c.rival to (k, s) when k is another class than c's and s a higher number.
void meet_rival(Classification& c, std::uint32_t k, float s) {
  if (k != c.class_index && s > c.rival) c.rival = s;
}

// The best number among `scores` but the one of class k; -inf when there is none.
float best_other(std::span<const float> scores, std::uint32_t k) {
  const std::size_t before = std::min<std::size_t>(k, scores.size());
  const std::size_t after = before < scores.size() ? before + 1 : scores.size();
  return std::max(kernels::max_score(scores.data(), before),
                  kernels::max_score(scores.data() + after, scores.size() - after));
}

// Called for every label of the model, so most labels must be dismissed without a memcmp:
// the length and then the last byte (the distinctive one of a UTF-8 kana) go first.
bool is_reading_of(const std::string& label, const std::vector<std::string>& readings) {
  for (const std::string& r : readings) {
    if (r.size() != label.size()) continue;
    if (r.empty() || (r.back() == label.back() && r == label)) return true;
  }
  return false;
}

// --- every class scored ---------------------------------------------------------------------

// The accumulator is all zero on entry (see ClassifierBuffers) and is left so.
void score_all(const Model& model, ClassifierBuffers& b, std::span<const std::uint32_t> columns) {
  for_each_vote(model, columns, b.accumulator.size(),
                [&](std::uint16_t row, std::int8_t w) { b.accumulator[row] += w; });
  for (std::size_t k = 0; k < b.scores.size(); ++k) {
    b.scores[k] = class_score(b.accumulator[k], model.class_scale[k], model.class_bias[k]);
  }
  std::fill(b.accumulator.begin(), b.accumulator.end(), 0);
}

// Best class whose label is one of `readings`; the first of equal scores. Returns false when
// no label qualifies.
bool restricted_choice_all(const Model& model, std::span<const float> scores,
                           const std::vector<std::string>& readings, Classification& out) {
  const std::size_t n = std::min(scores.size(), model.labels.size());
  bool found = false;
  for (std::size_t k = 0; k < n; ++k) {
    if (!is_reading_of(model.labels[k], readings)) continue;
    if (beats(static_cast<std::uint32_t>(k), scores[k], found ? &out : nullptr, true)) {
      out = {static_cast<std::uint32_t>(k), scores[k]};
      found = true;
    }
  }
  for (std::size_t k = 0; found && k < n; ++k) {
    if (is_reading_of(model.labels[k], readings)) {
      meet_rival(out, static_cast<std::uint32_t>(k), scores[k]);
    }
  }
  return found;
}

// Best class over all; the last of equal scores; the last class when no score is a number.
Classification open_choice_all(std::span<const float> scores) {
  Classification best{static_cast<std::uint32_t>(scores.size() - 1), scores.back()};
  for (std::size_t k = scores.size(); k-- > 0;) {
    if (beats(static_cast<std::uint32_t>(k), scores[k], &best, false)) {
      best = {static_cast<std::uint32_t>(k), scores[k]};
    }
  }
  best.rival = best_other(scores, best.class_index);
  return best;
}

// --- a loaded model: long columns dense, every class scored by the vector loops ------------

// A unit's columns lie far apart in tables of megabytes: each pass fetches what the next
// reads for every column (a column's dense slot and start, then a sparse column's first rows
// and weights), so that the cache misses of all columns overlap.
void prefetch_column_data(const Model& model, std::span<const std::uint32_t> columns) {
  const DenseColumns& d = model.dense_columns;
  prefetch_columns(model, columns);
  for (const std::uint32_t j : columns) {
    if (j >= model.n_features || d.slot[j] >= 0) continue;
    __builtin_prefetch(model.rowind.data() + model.colptr[j]);
    __builtin_prefetch(model.weights.data() + model.colptr[j]);
  }
}

// Scores every class into b.scores (exactly as score_all) and returns the best over all (the
// highest index of equal scores; the last class when no score is a number). The sums are
// left zero.
Classification score_every_class(const Model& model, ClassifierBuffers& b,
                                 std::span<const std::uint32_t> columns) {
  const DenseColumns& d = model.dense_columns;
  const std::uint32_t* colptr = model.colptr.data();
  const std::uint16_t* rows = model.rowind.data();
  const std::int8_t* weights = model.weights.data();
  prefetch_column_data(model, columns);
  // The sparse columns are summed here, the dense rows by the vector loop that scores.
  b.dense_rows.clear();
  std::int32_t* sums = b.accumulator.data();
  for (const std::uint32_t j : columns) {
    if (j >= model.n_features) continue;
    if (const std::int32_t slot = d.slot[j]; slot >= 0) {
      b.dense_rows.push_back(d.row(slot));
      continue;
    }
    for (std::size_t i = colptr[j], end = colptr[j + 1]; i < end; ++i) sums[rows[i]] += weights[i];
  }
  const std::uint32_t best = kernels::score_and_pick(
      b.dense_rows.data(), b.dense_rows.size(), sums, d.scale.data(), d.bias.data(),
      b.scores.data(), d.stride);
  const std::uint32_t k = best < d.n ? best : d.n - 1;
  return {k, b.scores[k], best_other(std::span<const float>(b.scores).first(d.n), k)};
}

// Calls `visit(k)` for every class k whose label is one of `readings`, found in the ranking.
template <class Visit>
void for_each_labelled(const Model& model, const std::vector<std::string>& readings,
                       Visit&& visit) {
  const ClassRanking& ranking = model.class_ranking;
  const auto label_before = [&](std::uint32_t k, std::string_view r) {
    return std::string_view(model.labels[k]) < r;
  };
  for (const std::string& r : readings) {
    auto it = std::lower_bound(ranking.by_label.begin(), ranking.by_label.end(), r, label_before);
    for (; it != ranking.by_label.end() && model.labels[*it] == r; ++it) visit(*it);
  }
}

// Calls `visit(k)` for every class k whose label is one of the entry's readings: the list
// bound to the entry when the dictionary is bound to this model's labels, else found in the
// ranking (a class may then be visited more than once).
template <class Visit>
void for_each_candidate(const Model& model, const SingleCharDictionary& dictionary,
                        const SingleCharEntry& entry, Visit&& visit) {
  if (dictionary.bound_to(model.class_ranking.labels_fingerprint)) {
    for (const std::uint32_t k : dictionary.classes(entry)) visit(k);
  } else {
    for_each_labelled(model, entry.readings, visit);
  }
}

// Best class whose label is one of the entry's readings, from scores of every class; the
// first of equal scores. Returns false when no label qualifies.
bool restricted_choice_ranked(const Model& model, const SingleCharDictionary& dictionary,
                              const SingleCharEntry& entry, std::span<const float> scores,
                              Classification& out) {
  bool found = false;
  for_each_candidate(model, dictionary, entry, [&](std::uint32_t k) {
    if (beats(k, scores[k], found ? &out : nullptr, true)) {
      out = {k, scores[k]};
      found = true;
    }
  });
  if (found) {
    for_each_candidate(model, dictionary, entry,
                       [&](std::uint32_t k) { meet_rival(out, k, scores[k]); });
  }
  return found;
}

// --- only a restricted unit's candidate classes ----------------------------------------------

// Lists in b.voted (and marks) the classes whose label is one of the entry's readings.
void mark_candidates(const Model& model, const SingleCharDictionary& dictionary,
                     const SingleCharEntry& entry, ClassifierBuffers& b) {
  for_each_candidate(model, dictionary, entry, [&](std::uint32_t k) {
    if (!b.marked[k]) {
      b.marked[k] = 1;
      b.voted.push_back(k);
    }
  });
}

void clear_voted(ClassifierBuffers& b) {
  for (const std::uint32_t k : b.voted) {
    b.accumulator[k] = 0;
    b.marked[k] = 0;
  }
  b.voted.clear();
}

// Sums the candidates' weights over the columns (rows ascending in each): a dense column is
// read at each candidate, a sparse one not much longer than the candidate list is walked, a
// longer one searched for each candidate.
void score_candidates(const Model& model, ClassifierBuffers& b,
                      std::span<const std::uint32_t> columns) {
  const DenseColumns& d = model.dense_columns;
  const std::size_t walk_up_to = 8 * b.voted.size();
  const std::uint16_t* rows = model.rowind.data();
  const std::int8_t* weights = model.weights.data();
  prefetch_column_data(model, columns);
  for (std::uint32_t j : columns) {
    if (j >= model.n_features) continue;
    if (const std::int32_t slot = d.slot[j]; slot >= 0) {
      const std::int8_t* row = d.row(slot);
      for (const std::uint32_t k : b.voted) b.accumulator[k] += row[k];
      continue;
    }
    const std::size_t begin = model.colptr[j];
    const std::size_t end = model.colptr[j + 1];
    if (begin >= end) continue;
    if (end - begin <= walk_up_to) {
      for (std::size_t i = begin; i < end; ++i) {
        if (b.marked[rows[i]]) b.accumulator[rows[i]] += weights[i];
      }
      continue;
    }
    for (const std::uint32_t k : b.voted) {
      const std::uint16_t* at = std::lower_bound(rows + begin, rows + end, k);
      if (at != rows + end && *at == k) b.accumulator[k] += weights[at - rows];
    }
  }
  for (const std::uint32_t k : b.voted) {
    b.scores[k] = class_score(b.accumulator[k], model.class_scale[k], model.class_bias[k]);
  }
}

// Best candidate; the first of equal scores.
Classification candidate_choice(const ClassifierBuffers& b) {
  Classification best;
  bool found = false;
  for (const std::uint32_t k : b.voted) {
    if (beats(k, b.scores[k], found ? &best : nullptr, true)) {
      best = {k, b.scores[k]};
      found = true;
    }
  }
  for (const std::uint32_t k : b.voted) meet_rival(best, k, b.scores[k]);
  return best;
}

}  // namespace

void prefetch_columns(const Model& model, std::span<const std::uint32_t> columns) {
  if (!model.dense_columns.covers(model.class_ranking.n)) return;
  for (const std::uint32_t j : columns) {
    if (j >= model.n_features) continue;
    __builtin_prefetch(&model.dense_columns.slot[j]);
    __builtin_prefetch(&model.colptr[j]);
  }
}

Classification classify(const Model& model, const SingleCharDictionary& dictionary, char32_t c,
                        CharType type, std::span<const std::uint32_t> columns,
                        ClassifierBuffers& buffers) {
  const std::size_t n = std::min({static_cast<std::size_t>(model.n_classes),
                                  model.class_scale.size(), model.class_bias.size()});
  if (n == 0) return {};
  const bool indexed = model.class_ranking.covers(static_cast<std::uint32_t>(n)) &&
                       model.dense_columns.covers(static_cast<std::uint32_t>(n));
  const std::size_t padded = indexed ? model.dense_columns.stride : n;
  if (!buffers.fits(n, padded)) buffers.size_for(n, padded);
  const SingleCharEntry* entry = nullptr;
  if ((type == CharType::Kanji || type == CharType::Digit) && !dictionary.empty()) {
    entry = dictionary.find(c);
  }
  const StageScope stage(entry ? Stage::ClassifierRestricted : Stage::ClassifierOpen);

  if (!indexed) {
    score_all(model, buffers, columns);
    Classification chosen;
    if (entry && restricted_choice_all(model, buffers.scores, entry->readings, chosen)) {
      return chosen;
    }
    return open_choice_all(std::span<const float>(buffers.scores).first(n));
  }

  if (entry && model.class_ranking.rows_ascending) {
    mark_candidates(model, dictionary, *entry, buffers);
    if (!buffers.voted.empty()) {
      score_candidates(model, buffers, columns);
      const Classification chosen = candidate_choice(buffers);
      clear_voted(buffers);
      return chosen;
    }
  }

  const Classification best = score_every_class(model, buffers, columns);
  Classification chosen;
  if (entry && restricted_choice_ranked(model, dictionary, *entry, buffers.scores, chosen)) {
    return chosen;
  }
  return best;
}

}  // namespace kotori::core
