// The walk's label stages: a classified unit's label turned into its reading.
#include "core/numerals.h"
#include "core/pipeline_kana.h"
#include "core/pipeline_walk.h"

namespace kotori::core {

void UnitWalk::classifier_path(std::size_t i) {
  const TextUnit& u = units_[i];
  const Classification cls = classify_unit(i);
  const float y = confidence_of(cls.score);
  const std::string_view label = label_of(cls);
  if (in_dictionary_word(i, y)) {
    labelled(i, label, y);
    return;
  }
  if (is_numeral_unit(u) && numeral_rule(i, y)) {
    return;
  }
  if (u.type == CharType::Digit && label != "---") {
    digit_label(i, label, y);
    return;
  }
  if (label == "_") return;  // a silent unit; the walk's state stays as it was
  if (label == "---") {
    continuation(i, y);
    return;
  }
  labelled(i, label, y);
}

// A digit kanji inside a word of the dictionary whose reading wins over the label, as a name's
// reading does (below 0.5): a word, not a number (一石二鳥 イッセキニチョー, 三日月 ミカヅキ). The
// dictionary holds digit kanji only in such words; numbers and counts stay out of it.
bool UnitWalk::in_dictionary_word(std::size_t i, float y) const {
  return is_digit_kanji(units_[i].first) && name_reading(i, y) != nullptr;
}

// The dictionary's reading of unit i where it wins over a label `y` sure: below 0.5. An empty
// reading (the unit's part of the word is read on the unit before it) only where that unit
// was read by the dictionary too: else the unit would vanish from the reading (一寸 チョット
// with 一 read by its label).
const std::string_view* UnitWalk::name_reading(std::size_t i, float y) const {
  if (i >= s_.names.readings.size() || s_.names.readings[i] == nullptr || !(y < 0.5f)) {
    return nullptr;
  }
  const std::string_view* name = s_.names.readings[i];
  if (name->empty() && (i == 0 || name_followed_at_ != i - 1)) return nullptr;
  return name;
}

// A digit the rules left to its label: the label is taken when it spells the digit itself or
// when the next unit makes the digit part of a word (1つ); otherwise the digit is copied.
void UnitWalk::digit_label(std::size_t i, std::string_view label, float y) {
  const TextUnit& u = units_[i];
  if (label == "_") {  // copied, and like every "_" unit it leaves the walk's state alone
    const StageScope stage(Stage::Labels);
    emit(unit_text(i), u.source_offset, y);
    return;
  }
  const bool use_label =
      is_digit_text(label) ? label == unit_text(i) : next_is_counter_suffix(i);
  if (use_label) {
    labelled(i, label, y);
    return;
  }
  {
    const StageScope stage(Stage::Labels);
    copy(i, unit_text(i), y);
  }
  separator_if_rule(i, y);
}

// A unit whose reading is part of the previous kanji's label.
void UnitWalk::continuation(std::size_t i, float y) {
  const TextUnit& u = units_[i];
  {
    const StageScope stage(Stage::Labels);
    has_previous_kanji_ = false;
    if (previous_was_kanji_) {
      if (u.type == CharType::Digit) {
        emit(unit_text(i), u.source_offset, y);
        previous_end_ = out_.kana.size();
        return;
      }
      if (is_small_kana(u.first) && !previous_has_small_) {
        std::string& small = s_.reading;
        to_katakana(unit_text(i), small);
        const std::size_t at = previous_end_;
        out_.kana.insert(at, small);
        out_.kana_to_source.insert(out_.kana_to_source.begin() + at, small.size(),
                                   u.source_offset);
        out_.confidence.insert(out_.confidence.begin() + at, small.size(), y);
        previous_end_ += small.size();
        previous_has_small_ = true;
        return;
      }
    } else {
      emit(first_char(i), u.source_offset, y);
      previous_end_ = out_.kana.size();
      previous_was_kanji_ = u.type == CharType::Kanji;
    }
  }
  separator_if_rule(i, y);
}

// A unit read by its label, by the rules that correct labels, or by a name reading.
void UnitWalk::labelled(std::size_t i, std::string_view label, float y) {
  const TextUnit& u = units_[i];
  {
    const StageScope stage(Stage::Labels);
    std::string& reading = s_.reading;
    if (u.first == U'々' && has_previous_kanji_) {
      const std::string& previous = s_.previous_kanji;
      reading = label == previous || is_voiced_repeat(previous, label) ? label : previous;
    } else if (u.type == CharType::Hiragana) {
      to_katakana(unit_text(i), reading);
      if (label == reading || (u.length == 1 && is_hiragana_reading_variant(u.first, label))) {
        reading = label;
      }
    } else if (const std::string_view* name = name_reading(i, y); name && *name != label) {
      reading = *name;
    } else {
      reading = label;
    }
    if (i < s_.names.readings.size() && s_.names.readings[i] &&
        *s_.names.readings[i] == reading) {
      name_followed_at_ = i;
    }
    emit(reading, u.source_offset, y);
    previous_has_small_ = contains_small_kana(reading);
    previous_end_ = out_.kana.size();
    if (u.type == CharType::Kanji) {
      s_.previous_kanji = reading;
      has_previous_kanji_ = true;
      previous_was_kanji_ = true;
    } else {
      has_previous_kanji_ = false;
      previous_was_kanji_ = false;
    }
  }
  separator_if_rule(i, y);
}

}  // namespace kotori::core
