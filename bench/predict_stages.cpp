// Where predict spends its time on a trained model, stage by stage, and the peak memory of
// one long line. Build: cmake -DKOTORI_BUILD_BENCH=ON, target predict_stages.
// Usage: predict_stages MODEL LINES_FILE [--repeat N] [--line-mb A,B,...]
// Times, over the lines of LINES_FILE (one text per line), the stages of a prediction:
// normalisation, units, name matching, feature keys and columns,
// classifier (the units the walk classifies), boundary model, and the whole predict (whose
// remainder is the walk, brackets and the result values). With --line-mb, predicts one line of
// that many megabytes (the file's lines joined) and reports the growth of the peak resident
// set per input byte. Prints one JSON object; CPU time of this process, best of N passes.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "core/boundary.h"
#include "core/classifier.h"
#include "core/classifier_kernels.h"
#include "core/features.h"
#include "core/model/model.h"
#include "core/names.h"
#include "core/normalise.h"
#include "core/predict.h"
#include "core/text_units.h"

namespace {

using namespace kotori::core;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double peak_rss_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) * 1024.0;
}

// Units the walk hands to the classifier (the others are copied or read by rules).
bool classified(const TextUnit& u) {
  switch (u.type) {
    case CharType::Hiragana:
    case CharType::Kanji:
    case CharType::KanjiNumeral:
    case CharType::Digit:
      return true;
    case CharType::Katakana:
      return u.first == U'ヵ' || u.first == U'ヶ';
    default:
      return false;
  }
}

constexpr const char* kStages[] = {"normalise", "units",      "names",   "features",
                                   "classifier", "boundary", "predict"};
constexpr int kStageCount = 7;

struct Pass {
  double seconds[kStageCount] = {};
};

// Each stage runs over every line before the next stage starts, so that each is timed with
// the caches as a whole prediction leaves them for it, not warmed by the stage before.
Pass time_stages(const Model& model, const std::vector<std::string>& lines) {
  Pass pass;
  const std::size_t n = lines.size();
  std::vector<NormalisedText> normalised(n);
  std::vector<std::vector<TextUnit>> units(n);
  std::vector<NameMatches> names(n);
  std::vector<std::vector<std::uint32_t>> columns(n), starts(n);
  ClassifierBuffers buffers;
  std::array<FeatureKey, kMaxKeysPerUnit> keys;
  volatile float sink = 0;
  double t = cpu_seconds();
  const auto lap = [&](int stage) {
    const double now = cpu_seconds();
    pass.seconds[stage] += now - t;
    t = now;
  };
  for (std::size_t l = 0; l < n; ++l) normalised[l] = normalise(lines[l]);
  lap(0);
  for (std::size_t l = 0; l < n; ++l) text_units(normalised[l].text, units[l]);
  lap(1);
  for (std::size_t l = 0; l < n; ++l) names[l] = match_names(units[l], model.name_dictionary);
  lap(2);
  for (std::size_t l = 0; l < n; ++l) {
    starts[l].push_back(0);
    for (std::size_t i = 0; i < units[l].size(); ++i) {
      const std::size_t k = unit_keys(units[l], names[l].marks, i, keys);
      feature_columns(std::span<const FeatureKey>(keys.data(), k), model, columns[l]);
      starts[l].push_back(static_cast<std::uint32_t>(columns[l].size()));
    }
  }
  lap(3);
  const auto unit_columns = [&](std::size_t l, std::size_t i) {
    return std::span<const std::uint32_t>(columns[l]).subspan(starts[l][i],
                                                               starts[l][i + 1] - starts[l][i]);
  };
  for (std::size_t l = 0; l < n; ++l) {
    for (std::size_t i = 0; i < units[l].size(); ++i) {
      const TextUnit& u = units[l][i];
      if (!classified(u)) continue;
      sink = sink + classify(model, model.single_char_table, u.first, u.type, unit_columns(l, i),
                             buffers)
                        .score;
    }
  }
  lap(4);
  for (std::size_t l = 0; l < n; ++l) {
    for (std::size_t i = 0; i < units[l].size(); ++i) {
      const std::size_t k = unit_keys(units[l], names[l].marks, i, keys);
      sink = sink + boundary_probability(model, std::span<const FeatureKey>(keys.data(), k),
                                         unit_columns(l, i));
    }
  }
  lap(5);
  for (const std::string& line : lines) {
    const PredictionOutput out = predict(model, model.single_char_table, 0.5f, line);
    sink = sink + static_cast<float>(out.kana.size());
  }
  lap(6);
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: predict_stages MODEL LINES_FILE [--repeat N] [--line-mb A,B]\n");
    return 2;
  }
  int repeat = 3;
  std::vector<double> line_mb;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--repeat") repeat = std::max(1, std::stoi(argv[i + 1]));
    if (a == "--line-mb") {
      std::string list = argv[i + 1];
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        line_mb.push_back(std::stod(list.substr(at, comma - at)));
        at = comma + 1;
      }
    }
  }
  const double load_start = cpu_seconds();
  auto model = load_model(argv[1]);
  const double load_seconds = cpu_seconds() - load_start;
  if (!model) {
    std::fprintf(stderr, "%s\n", model.error().display().c_str());
    return 1;
  }
  std::vector<std::string> lines;
  std::ifstream in(argv[2]);
  std::size_t chars = 0;
  for (std::string line; std::getline(in, line);) {
    chars += kotori::utf8::to_u32(line).size();
    lines.push_back(line);
  }

  std::printf("{\"model\": \"%s\", \"kernels\": \"%s\", \"load_cpu_s\": %.4f, \"lines\": %zu, "
              "\"chars\": %zu, \"peak_rss_after_load_mb\": %.1f",
              argv[1], kernels::variant(), load_seconds, lines.size(), chars,
              peak_rss_bytes() / 1048576.0);
  Pass best;
  for (int r = 0; r < repeat; ++r) {
    const Pass p = time_stages(*model, lines);
    for (int s = 0; s < kStageCount; ++s) {
      if (r == 0 || p.seconds[s] < best.seconds[s]) best.seconds[s] = p.seconds[s];
    }
  }
  std::printf(", \"stage_us_per_char\": {");
  for (int s = 0; s < kStageCount; ++s) {
    std::printf("%s\"%s\": %.4f", s ? ", " : "", kStages[s], 1e6 * best.seconds[s] / chars);
  }
  std::printf("}, \"predict_chars_per_s\": %.0f", chars / best.seconds[kStageCount - 1]);

  if (!line_mb.empty()) {
    std::string joined;
    for (const std::string& l : lines) joined += l;
    std::printf(", \"long_lines\": [");
    for (std::size_t k = 0; k < line_mb.size(); ++k) {
      std::string text;
      const auto want = static_cast<std::size_t>(line_mb[k] * 1048576.0);
      while (text.size() < want && !joined.empty()) text += joined;
      std::size_t cut = std::min(want, text.size());
      while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
      text.resize(cut);
      const double before = peak_rss_bytes();
      const double t0 = cpu_seconds();
      const PredictionOutput out = predict(*model, model->single_char_table, 0.5f, text);
      const double seconds = cpu_seconds() - t0;
      const double grew = peak_rss_bytes() - before;
      std::printf("%s{\"bytes\": %zu, \"cpu_s\": %.2f, \"peak_growth_bytes_per_input_byte\": %.1f, "
                  "\"kana_bytes\": %zu}",
                  k ? ", " : "", text.size(), seconds, grew / static_cast<double>(text.size()),
                  out.kana.size());
    }
    std::printf("]");
  }
  std::printf("}\n");
  return 0;
}
