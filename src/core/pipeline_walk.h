#pragma once
// The walk over the units of one text (see predict_units), shared by its stages: the reading
// being written, the state one unit leaves for the next, and the classifier and feature
// lookups of a unit. Each stage is a member defined in the file of its kind:
//   pipeline.cpp          the walk itself, pass-through units (symbols, Latin, katakana),
//                         boundaries and the trailing blanks;
//   pipeline_numbers.cpp  the day and counter rules at Arabic digits, the numeral rule and
//                         the day rule after a kanji number;
//   pipeline_labels.cpp   the classifier's label turned into the reading.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/brackets_merge.h"
#include "core/classifier.h"
#include "core/counters.h"
#include "core/pipeline.h"
#include "core/result.h"
#include "core/stage_clock.h"
#include "core/text_units.h"

namespace kotori::core {

inline constexpr float kCertain = 1.0f;
// How sure the classifier must be of a numeral in a dictionary word standing alone for the word
// to read it as a number (see UnitWalk::word_reading).
inline constexpr float kWordNumberBound = 0.9f;
// Below this average sureness of its units' labels a dictionary word of kanji standing alone
// reads whole by the dictionary (see UnitWalk::word_reading).
inline constexpr float kWholeWordBound = 0.6f;

// A classifier score as a confidence; a score that is not a number gives 0.
inline float confidence_of(float score) {
  const float y = logistic(score);
  return std::isnan(y) ? 0.0f : y;
}

// The confidence a reading reports for a classifier choice: its own confidence, but no more
// than its odds against the best other class, logistic(score - rival). Each class's score is
// judged alone, so two readings of a unit may both score sure (家 イエ and ケ); then the
// choice between them is no surer than its margin. Below 0.5 exactly where confidence_of is,
// since the choice scores at least its rival: decisions taken at 0.5 do not change.
inline float reported_confidence(const Classification& c) {
  return confidence_of(std::min(c.score, c.score - c.rival));
}

class UnitWalk {
 public:
  UnitWalk(const PredictorRef& p, std::string_view text, PipelineScratch& s, Reading& out)
      : p_(p), text_(text), s_(s), units_(s.units), out_(out) {}

  void run();

 private:
  // --- the walk (pipeline.cpp) ------------------------------------------------------------
  void step(std::size_t i);
  void fetch_ahead(std::size_t i);
  void pass_through(std::size_t i);
  void katakana(std::size_t i);
  void separator_if_rule(std::size_t i, float confidence);
  void remove_trailing_separators();

  // --- numbers (pipeline_numbers.cpp) -------------------------------------------------------
  // Day and counter rules at the first digit of a run; false when neither settles the run.
  bool digit_rules(std::size_t i);
  // The day rule at the first unit of a run of kanji numerals read as a number.
  bool numeral_day_rule(std::size_t i);
  bool day_rules(std::size_t i, std::size_t e, std::uint32_t value, std::size_t digits);
  bool day_rule(std::size_t i, std::size_t e, std::uint32_t value);
  bool one_digit_day_rule(std::size_t i, std::size_t e, std::uint32_t digit);
  bool bound_to_previous(std::size_t i) const;
  // Writes the day or person reading of units [i, e) and counter unit e; always true.
  bool emit_day(std::size_t i, std::size_t e, const DayReading& day);
  void emit_number(std::size_t i, std::size_t e);
  void finish_counter_rule(std::size_t c);
  // The numeral rule for kanji numeral or place value i whose label is `y` sure; false when
  // the label reads the unit instead.
  bool numeral_rule(std::size_t i, float y);

  // --- labels (pipeline_labels.cpp) ---------------------------------------------------------
  void classifier_path(std::size_t i);
  bool in_dictionary_word(std::size_t i, std::string_view label, float y);
  void digit_label(std::size_t i, std::string_view label, float y);
  void continuation(std::size_t i, float y);
  void labelled(std::size_t i, std::string_view label, float y);
  const std::string_view* name_reading(std::size_t i, std::string_view label, float y);
  // A label whose reading is on the unit before ("---", "_").
  static bool continues_label(std::string_view label) { return label == "---" || label == "_"; }
  // How the units of a dictionary word read (see word_reading): each by the name reading's
  // rule; so, with its numerals read as numbers; so, with its numerals read as the word; all
  // by the dictionary.
  enum class WordReading : std::uint8_t { ByUnit, NumbersAsNumbers, NumbersAsWord, Whole };
  WordReading word_reading(std::size_t i);
  WordReading judge_word(std::size_t start, std::size_t end);
  bool joins_in_word(std::size_t i, std::string_view label, std::string_view reading);
  bool kana_repeat_word_end(std::size_t end) const;

  // --- emission -----------------------------------------------------------------------------
  void emit(std::string_view reading, std::uint32_t offset, float confidence) {
    out_.kana.append(reading);
    out_.kana_to_source.insert(out_.kana_to_source.end(), reading.size(), offset);
    out_.confidence.insert(out_.confidence.end(), reading.size(), confidence);
  }
  // A blank after the unit at `offset`. Where the walk's blank ends the reading already (the
  // unit was read as nothing, its part of a dictionary word's reading being on the unit
  // before), that blank moves here instead: one blank, after the word's last unit.
  void emit_separator(std::uint32_t offset, float confidence) {
    if (!out_.kana.empty() && out_.kana.back() == ' ' &&
        text_[out_.kana_to_source.back()] != ' ') {
      out_.kana_to_source.back() = offset;
      out_.confidence.back() = confidence;
      return;
    }
    emit(" ", offset, confidence);
  }
  // Copies `chars` of unit i; the unit reads as itself.
  void copy(std::size_t i, std::string_view chars, float confidence) {
    emit(chars, units_[i].source_offset, confidence);
    plain_reading_done();
  }
  // State after any reading that is neither a kanji reading nor a continuation.
  void plain_reading_done() {
    has_previous_kanji_ = false;
    previous_was_kanji_ = false;
    previous_has_small_ = false;
    previous_end_ = out_.kana.size();
  }

  std::string_view unit_text(std::size_t i) const;
  std::string_view first_char(std::size_t i) const;

  // --- classifier ---------------------------------------------------------------------------
  // Unit i's class; each unit is classified once however often the rules ask (they look back
  // and ahead at most kNumeralRunReach + 1 units, fewer than the memo holds).
  Classification classify_unit(std::size_t i);
  std::string_view label_of(const Classification& c) const {
    return c.class_index < p_.model.labels.size() ? std::string_view(p_.model.labels[c.class_index])
                                                  : std::string_view();
  }
  std::string_view label_at(std::size_t i) { return label_of(classify_unit(i)); }
  // Whether the next unit and its label make unit i part of a word reading (1日, 1つ).
  bool next_is_counter_suffix(std::size_t i);

  const PredictorRef& p_;
  std::string_view text_;
  PipelineScratch& s_;
  const std::vector<TextUnit>& units_;
  Reading& out_;

  std::size_t consumed_ = 0;
  bool has_previous_kanji_ = false;  // s_.previous_kanji holds the reading
  bool previous_was_kanji_ = false;
  bool previous_has_small_ = false;
  std::size_t previous_end_ = 0;  // kana length after the previous reading, before its blank
  std::size_t name_followed_at_ = SIZE_MAX;  // the last unit read as the dictionary reads it
  std::size_t word_start_ = SIZE_MAX;  // the first unit of the word word_reading judged last
  std::size_t word_end_ = SIZE_MAX;
  WordReading word_reading_ = WordReading::ByUnit;
  bool word_begins_run_ = false;  // a word of kanji that begins its run (see joins_in_word)
};

}  // namespace kotori::core
