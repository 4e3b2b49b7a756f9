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

// A numeral inside a word of the dictionary whose reading wins over the label: a word, not a
// number (一石二鳥 イッセキニチョー, 三日月 ミカヅキ). The dictionary holds numerals only in
// such words; numbers and counts stay out of it.
bool UnitWalk::in_dictionary_word(std::size_t i, float y) {
  return is_numeral_unit(units_[i]) && name_reading(i, y) != nullptr;
}

// The dictionary's reading of unit i where it wins over a label `y` sure: below 0.5, as a name's
// reading does; in a word holding numerals, as word_numbers decides for the word. An empty
// reading (the unit's part of the word is read on the unit before it) only where that unit was
// read by the dictionary too: else the unit would vanish from the reading (一寸 チョット with 一
// read by its label).
const std::string_view* UnitWalk::name_reading(std::size_t i, float y) {
  if (i >= s_.names.readings.size() || s_.names.readings[i] == nullptr) return nullptr;
  const WordNumbers numbers = word_numbers(i);
  const bool wins = numbers == WordNumbers::Whole ||
                    (is_numeral_unit(units_[i]) ? numbers == WordNumbers::AsWord : y < 0.5f);
  if (!wins) return nullptr;
  const std::string_view* name = s_.names.readings[i];
  if (name->empty() && (i == 0 || name_followed_at_ != i - 1)) return nullptr;
  return name;
}

// How the numerals of the dictionary word holding unit i read: one decision for all of them
// (四十雀 is シジューカラ or 40カラ, never シ0カラ). They read as the word where the classifier
// reads none of them 0.5 sure. A word that stands alone, no kanji or digit before or after it
// (六本木, 一石二鳥だ; not the 中二 of 連中二、三人 nor the 八幡神 of 八幡神社), reads as the
// word unless a numeral is kWordNumberBound sure, and then reads whole by the dictionary: a
// word's reading is the dictionary's as a whole, its parts only as they fall on the units
// (口三味線 ク|チジャ|ミ|セン).
UnitWalk::WordNumbers UnitWalk::word_numbers(std::size_t i) {
  const std::vector<std::uint8_t>& marks = s_.names.marks;
  std::size_t start = i;
  while (start > 0 && marks[start] == kNameInner) --start;
  if (start == word_numbers_start_) return word_numbers_;
  std::size_t end = start + 1;
  while (end < marks.size() && marks[end] == kNameInner) ++end;
  const auto joins = [&](std::size_t j) {
    const CharType t = units_[j].type;
    return t == CharType::Kanji || t == CharType::KanjiNumeral || t == CharType::Digit;
  };
  const bool alone = (start == 0 || !joins(start - 1)) && (end == units_.size() || !joins(end));
  const float bound = alone ? kWordNumberBound : 0.5f;
  WordNumbers numbers = WordNumbers::None;
  for (std::size_t j = start; j < end && numbers != WordNumbers::AsNumbers; ++j) {
    if (!is_numeral_unit(units_[j])) continue;
    numbers = confidence_of(classify_unit(j).score) < bound ? WordNumbers::AsWord
                                                            : WordNumbers::AsNumbers;
  }
  if (numbers == WordNumbers::AsWord && alone) numbers = WordNumbers::Whole;
  word_numbers_start_ = start;
  word_numbers_ = numbers;
  return numbers;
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
