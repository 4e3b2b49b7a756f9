/*
 * Checks one prediction in two stages. First it checks the byte-level CorePrediction after
 * normalising and mapping back onto the caller's text. Then it checks the character-level
 * PredictionOutput that build_result derives from it. Each invariant goes through check, which
 * aborts, so libFuzzer keeps the input that broke it.
 */
#pragma once
// One prediction the way Predictor.predict runs it (normalise, predict_text, map back,
// build_result), with the invariants every result must keep.
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "core/brackets.h"
#include "core/normalise.h"
#include "core/result.h"
#include "fuzz/fuzz_support.h"

namespace kotori::fuzz {

inline core::PredictionOutput predict_checked(const core::PredictorRef& predictor,
                                              std::string_view text) {
  core::NormalisedText normalised = core::normalise(text);
  core::CorePrediction prediction = core::predict_text(predictor, normalised.text);
  // The prediction's offsets are moved back onto the caller's text only when normalise returned a
  // map; the source check below holds the result to the caller's text in both cases.
  if (normalised.map) map_onto(prediction, text, *normalised.map);
  check(prediction.source == text, "the prediction describes the caller's text");
  check(prediction.confidence.size() == prediction.kana.size(), "a confidence per kana byte");
  check(prediction.kana_to_source.size() == prediction.kana.size(), "a source per kana byte");
  for (std::uint32_t b : prediction.kana_to_source) {
    // An empty text has no valid byte index, so any value passes there.
    check(b < text.size() || text.empty(), "kana_to_source within the source");
  }

  core::PredictionOutput out = core::build_result(prediction);
  // The output's arrays count characters, not bytes, so kana and source are counted in code
  // points: kana of two 3-byte characters needs 2 confidences, not 6.
  const std::size_t kana_chars = utf8::count_chars(out.kana);
  const std::size_t source_chars = utf8::count_chars(out.source);
  check(out.confidences.size() == kana_chars, "a confidence per kana character");
  check(out.kana_to_source.size() == kana_chars, "a source index per kana character");
  check(out.source_to_kana.size() == source_chars, "a list per source character");
  for (float c : out.confidences) check(c >= 0.0f && c <= 1.0f, "confidence in 0..1");
  for (std::uint32_t i : out.kana_to_source) check(i < source_chars, "source index in range");
  // all_entries walks every kana index held in the per-character lists of source_to_kana.
  for (std::uint32_t k : out.source_to_kana.all_entries()) {
    check(k < kana_chars, "kana index in range");
  }
  return out;
}

}  // namespace kotori::fuzz
