// The lookup aids and vector loops that load_model sets up change no result value: every
// prediction, and every classifier choice, equals that of the same model without them (plain
// searches, every class scored one by one). Checked on the shipped models over a committed
// text set (and, where the development data sits beside the repository, KWDLC dev sentences
// and Aozora paragraphs), and on random models built to hit ties, NaN and the restriction.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "core/classifier.h"
#include "core/features.h"
#include "core/model/model.h"
#include "core/names.h"
#include "core/predict.h"
#include "core/text_units.h"

namespace kotori::core {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KOTORI_SOURCE_DIR;

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The "text" string of each JSON line (the development data's record form), at most `limit`.
std::vector<std::string> jsonl_texts(const fs::path& path, std::size_t limit) {
  std::vector<std::string> texts;
  std::ifstream in(path);
  for (std::string line; texts.size() < limit && std::getline(in, line);) {
    std::size_t at = line.find("\"text\": \"");
    if (at == std::string::npos) continue;
    std::string text;
    for (at += 9; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] != '\\') {
        text += line[at];
        continue;
      }
      const char e = line[++at];
      if (e == 'u') {
        char32_t c = static_cast<char32_t>(std::stoul(line.substr(at + 1, 4), nullptr, 16));
        at += 4;
        if (c >= 0xD800 && c < 0xDC00 && line.compare(at + 1, 2, "\\u") == 0) {
          const auto low = static_cast<char32_t>(std::stoul(line.substr(at + 3, 4), nullptr, 16));
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          at += 6;
        }
        utf8::append(text, c);
      } else {
        text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
      }
    }
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> text_set() {
  std::vector<std::string> texts = read_lines(kSource / "tests/cpp/core/data/identity_texts.txt");
  // Whole lines joined, so that long texts and brackets across sentences occur too.
  std::string joined;
  for (const std::string& t : texts) joined += t;
  texts.push_back(joined);
  const fs::path data = kSource.parent_path() / "shared" / "data";
  for (const std::string& t : jsonl_texts(data / "kwdlc" / "dev.jsonl", 400)) texts.push_back(t);
  for (const std::string& t : jsonl_texts(data / "aozora" / "corpus-07.jsonl", 40)) {
    texts.push_back(t);
  }
  return texts;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void expect_same_prediction(const PredictionOutput& fast, const PredictionOutput& plain,
                            const std::string& text) {
  ASSERT_EQ(fast.kana, plain.kana) << text;
  ASSERT_EQ(fast.segmented, plain.segmented) << text;
  ASSERT_EQ(fast.source_segmented, plain.source_segmented) << text;
  ASSERT_EQ(fast.kana_to_source, plain.kana_to_source) << text;
  ASSERT_EQ(fast.source_to_kana, plain.source_to_kana) << text;
  ASSERT_EQ(fast.confidences.size(), plain.confidences.size()) << text;
  for (std::size_t i = 0; i < fast.confidences.size(); ++i) {
    ASSERT_EQ(bits(fast.confidences[i]), bits(plain.confidences[i])) << text << " at " << i;
  }
}

// Every unit of `text` classified by both models (as a kanji and as hiragana, so that the
// restriction and the open choice both run whatever the unit's own type): the same class and
// the same score bits.
void expect_same_choices(const Model& fast, const Model& plain, const SingleCharDictionary& dict,
                         const std::string& text) {
  const std::vector<TextUnit> units = text_units(text);
  const NameMatches names = match_names(units, plain.name_dictionary);
  const FeatureLists lists = unit_features(units, names.marks);
  ClassifierBuffers fast_buffers, plain_buffers;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::vector<std::uint32_t> columns = feature_columns(lists.unit(i), plain);
    ASSERT_EQ(feature_columns(lists.unit(i), fast), columns) << text << " unit " << i;
    for (const CharType type : {units[i].type, CharType::Kanji, CharType::Hiragana}) {
      const Classification a =
          classify(fast, dict, units[i].first, type, columns, fast_buffers);
      const Classification b =
          classify(plain, dict, units[i].first, type, columns, plain_buffers);
      ASSERT_EQ(a.class_index, b.class_index) << text << " unit " << i;
      ASSERT_EQ(bits(a.score), bits(b.score)) << text << " unit " << i;
    }
  }
}

void expect_identical(const Model& fast, const Model& plain, const SingleCharDictionary& dict,
                      const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    expect_same_prediction(predict(fast, dict, 0.5f, text), predict(plain, dict, 0.5f, text),
                           text);
    expect_same_choices(fast, plain, dict, text);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(PredictionIdentity, ShippedModelsReadAsTheirPlainTables) {
  const std::vector<std::string> texts = text_set();
  for (const int window : {4, 5, 7}) {
    const fs::path path = kSource / "models" / ("basic_data_" + std::to_string(window) + ".kbm");
    if (!fs::exists(path)) continue;
    auto fast = load_model(path);
    auto plain = load_model(path);
    ASSERT_TRUE(fast && plain) << path;
    plain->clear_indexes();
    SCOPED_TRACE("window " + std::to_string(window));
    expect_identical(*fast, *plain, fast->single_char_table, texts);
  }
}

// A random model over the keys that the text set produces: long columns (made dense) and
// short ones, scales and biases drawn from few values so that scores tie, some NaN, duplicate
// labels among them "_", "---" and digits, and a single-character table whose readings are
// labels of the model.
Model random_model(std::mt19937& rng, const std::vector<std::string>& texts) {
  std::vector<FeatureKey> keys;
  for (const std::string& text : texts) {
    const std::vector<TextUnit> units = text_units(text);
    const FeatureLists lists = unit_features(units, {});
    for (const FeatureKey& k : lists.all_keys()) {
      if (rng() % 8 == 0) keys.push_back(k);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const std::vector<std::string> pool = {"_", "---", "1", "ア", "イ", "カン", "ヤマ", "ワ", ""};
  Model m;
  m.n_classes = 1 + rng() % 300;
  m.n_features = static_cast<std::uint32_t>(keys.size());
  for (std::uint32_t k = 0; k < m.n_classes; ++k) {
    m.labels.push_back(rng() % 3 == 0 ? pool[rng() % pool.size()] : "ラ" + std::to_string(k));
    const std::uint32_t r = rng() % 40;
    m.class_scale.push_back(r == 0 ? NAN : r < 20 ? 0.5f : 0.25f);
    m.class_bias.push_back(r == 1 ? NAN : static_cast<float>(rng() % 3) - 1.0f);
  }
  for (std::size_t j = 0; j < keys.size(); ++j) {
    m.features.push_back({keys[j], static_cast<std::uint32_t>((j * 7919) % keys.size())});
  }
  std::sort(m.features.begin(), m.features.end(),
            [](const FeatureEntry& a, const FeatureEntry& b) { return a.key < b.key; });
  m.colptr.push_back(0);
  for (std::size_t j = 0; j < keys.size(); ++j) {
    // A few columns hold most classes (dense), some a class twice (sums), the rest a few.
    const std::uint32_t kind = rng() % 16;
    std::vector<std::uint16_t> rows;
    if (kind < 3) {
      for (std::uint32_t k = 0; k < m.n_classes; ++k) {
        if (rng() % 4 != 0) rows.push_back(static_cast<std::uint16_t>(k));
      }
    } else {
      for (std::size_t e = rng() % 6; e-- > 0;) rows.push_back(rng() % m.n_classes);
      std::sort(rows.begin(), rows.end());
      if (kind != 3) rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    for (const std::uint16_t r : rows) {
      m.rowind.push_back(r);
      m.weights.push_back(static_cast<std::int8_t>(
          kind == 4 ? (rng() % 2 ? 127 : -128) : static_cast<int>(rng() % 7) - 3));
    }
    m.colptr.push_back(static_cast<std::uint32_t>(m.rowind.size()));
  }
  LinearBoundary boundary{.weight_scale = 0.25f, .weights = {}, .spare = 0.0f, .bias = -0.5f};
  for (std::size_t j = 0; j < keys.size(); ++j) {
    boundary.weights.push_back(static_cast<std::int8_t>(static_cast<int>(rng() % 9) - 4));
  }
  m.boundary_model.form = std::move(boundary);
  std::vector<SingleCharEntry> singles;
  for (const char32_t c : {U'山', U'日', U'一', U'人', U'1', U'2', U'中', U'十'}) {
    singles.push_back({c, {m.labels[rng() % m.n_classes], m.labels[rng() % m.n_classes],
                           pool[rng() % pool.size()]}});
  }
  m.single_char_table = SingleCharDictionary(std::move(singles));
  return m;
}

TEST(PredictionIdentity, RandomModelsReadAsTheirPlainTables) {
  const std::vector<std::string> texts =
      read_lines(kSource / "tests/cpp/core/data/identity_texts.txt");
  std::mt19937 seeds(2718);
  for (int round = 0; round < 12; ++round) {
    // The same seed builds the same tables twice (models hold owned trees and are not copied).
    const std::uint32_t seed = seeds();
    std::mt19937 rng_fast(seed), rng_plain(seed);
    Model fast = random_model(rng_fast, texts);
    Model plain = random_model(rng_plain, texts);
    fast.build_indexes();
    ASSERT_TRUE(fast.dense_columns.covers(fast.n_classes));
    SCOPED_TRACE("round " + std::to_string(round));
    expect_identical(fast, plain, fast.single_char_table, texts);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kotori::core
