/*
 * Reads one text from start to end. It normalises the text, reads the normalised text with
 * predict_text, moves that reading back onto the caller's text when normalisation produced a map,
 * and converts the result to character indices. Each of these phases is charged to its own stage
 * on the thread's stage clock.
 */
#include "core/predict.h"

#include "core/brackets.h"
#include "core/normalise.h"
#include "core/pipeline.h"
#include "core/stage_clock.h"

namespace kotori::core {

PredictionOutput predict(const Model& model, const SingleCharDictionary& dictionary,
                         float numeric_threshold, std::string_view text) {
  const StageScope whole(Stage::Other);
  NormalisedText normalised;
  {
    const StageScope stage(Stage::Normalise);
    normalised = normalise(text);
  }
  CorePrediction prediction =
      predict_text(PredictorRef{model, dictionary, numeric_threshold}, normalised.text);
  if (normalised.map) {
    const StageScope stage(Stage::Normalise);
    map_onto(prediction, text, *normalised.map);
  }
  const StageScope stage(Stage::Result);
  return build_result(prediction);
}

}  // namespace kotori::core
