// Where predict spends its time on a trained model, stage by stage, and the peak memory of
// one long line. Build: cmake -DKOTORI_BUILD_BENCH=ON, target predict_stages.
// Usage: predict_stages MODEL LINES_FILE [--repeat N] [--line-mb A,B,...]
// Times predict over the lines of LINES_FILE (one text per line), once plain and once with the
// stage clock attached, which shares the time out among the named stages of a prediction
// (core/stage_clock.h: normalisation, brackets, units, names, features, the classifier on
// restricted and on open units, boundaries, the walk's rules and label writing, the result).
// The stages add up to the timed pass; the timed pass minus the plain one is what the clock
// costs. With --line-mb, predicts one line of that many megabytes (the file's lines joined)
// and reports the growth of the peak resident set per input byte. Prints one JSON object; CPU
// time of this process, best of N passes.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "core/classifier_kernels.h"
#include "core/model/model.h"
#include "core/predict.h"
#include "core/stage_clock.h"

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

struct Pass {
  double predict_seconds = 0;  // the plain prediction of every line
  double timed_seconds = 0;    // the same with the stage clock attached
  StageClock clock;
};

// One pass of plain predictions, then one with the stage clock attached. The clock's ticks
// share the timed pass's CPU time out among the stages.
Pass time_stages(const Model& model, const std::vector<std::string>& lines) {
  Pass pass;
  volatile std::size_t sink = 0;
  double t = cpu_seconds();
  for (const std::string& line : lines) {
    sink = sink + predict(model, model.single_char_table, 0.5f, line).kana.size();
  }
  pass.predict_seconds = cpu_seconds() - t;
  t = cpu_seconds();
  attach_stage_clock(&pass.clock);
  for (const std::string& line : lines) {
    sink = sink + predict(model, model.single_char_table, 0.5f, line).kana.size();
  }
  attach_stage_clock(nullptr);
  pass.timed_seconds = cpu_seconds() - t;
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
  // Best of the passes: the fastest plain pass, and the fastest timed pass with its ticks.
  Pass best;
  for (int r = 0; r < repeat; ++r) {
    const Pass p = time_stages(*model, lines);
    if (r == 0 || p.predict_seconds < best.predict_seconds) best.predict_seconds = p.predict_seconds;
    if (r == 0 || p.timed_seconds < best.timed_seconds) {
      best.timed_seconds = p.timed_seconds;
      best.clock = p.clock;
    }
  }
  double ticks = 0;
  for (const std::uint64_t t : best.clock.ticks) ticks += static_cast<double>(t);
  std::printf(", \"stage_us_per_char\": {");
  for (std::size_t s = 0; s < kStageNames.size(); ++s) {
    const double share = ticks > 0 ? static_cast<double>(best.clock.ticks[s]) / ticks : 0.0;
    std::printf("%s\"%s\": %.4f", s ? ", " : "", kStageNames[s],
                1e6 * share * best.timed_seconds / chars);
  }
  std::printf("}, \"timed_us_per_char\": %.4f, \"predict_us_per_char\": %.4f, "
              "\"predict_chars_per_s\": %.0f",
              1e6 * best.timed_seconds / chars, 1e6 * best.predict_seconds / chars,
              chars / best.predict_seconds);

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
