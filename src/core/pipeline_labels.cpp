// The walk's label stages: a classified unit's label turned into its reading.
#include "core/numerals.h"
#include "core/pipeline_kana.h"
#include "core/pipeline_walk.h"

namespace kotori::core {

void UnitWalk::classifier_path(std::size_t i) {
  const TextUnit& u = units_[i];
  const Classification cls = classify_unit(i);
  const float y = reported_confidence(cls);
  const std::string_view label = label_of(cls);
  if (in_dictionary_word(i, label, y)) {
    labelled(i, label, y);
    return;
  }
  // The numeral rule weighs the label's own confidence against the model's threshold.
  if (is_numeral_unit(u) && numeral_rule(i, confidence_of(cls.score))) {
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

// A unit the dictionary's word reads against the label and the numeral rule: a numeral of a
// word, not a number (一石二鳥 イッセキニチョー, 三日月 ミカヅキ; the dictionary holds numerals
// only in such words, numbers and counts stay out of it), or any unit of a word read whole.
bool UnitWalk::in_dictionary_word(std::size_t i, std::string_view label, float y) {
  if (i >= s_.names.readings.size() || s_.names.readings[i] == nullptr) return false;
  return (is_numeral_unit(units_[i]) || word_reading(i) == WordReading::Whole ||
          continues_label(label)) &&
         name_reading(i, label, y) != nullptr;
}

// The dictionary's reading of unit i where it wins over a label `y` sure: below 0.5, as a name's
// reading does, unless word_reading decides for the whole word; and however sure the label,
// where the word sounds the label as a compound does (see joins_in_word: 学級 ガッキュー where
// 学 reads ガク): the classifier reads the character, the word knows how it joins. An empty
// reading (the unit's part of the word is read on the unit before it) wins where that unit
// was read by the dictionary, whatever the label, and only there: else the unit would be read
// twice (苛々 イライラ, not イライライライラ by the iteration mark) or vanish from the reading
// (一寸 チョット with 一 read by its label).
const std::string_view* UnitWalk::name_reading(std::size_t i, std::string_view label, float y) {
  if (i >= s_.names.readings.size() || s_.names.readings[i] == nullptr) return nullptr;
  const std::string_view* name = s_.names.readings[i];
  const bool after_word_part = i > 0 && name_followed_at_ == i - 1 && s_.names.marks[i] == kNameInner;
  if (name->empty() || continues_label(label)) return after_word_part ? name : nullptr;
  const WordReading word = word_reading(i);
  const bool wins = word == WordReading::Whole ||
                    (is_numeral_unit(units_[i]) ? word == WordReading::NumbersAsWord
                                                : y < 0.5f || joins_in_word(i, label, *name));
  return wins ? name : nullptr;
}

// Whether the dictionary word holding unit i reads the unit's label as it sounds in the word
// (see is_compound_form): voiced after the word's first unit, or doubling into a kanji of the
// word; and every other unit of the word reads as the word does, by its label, so sounded, or
// by the word where the label is unsure (山田 with 山 surely サン is no 山田 ヤマダ, nor its 田
// ダ). Only for a word whose first kanji begins its run of kanji (学級 in 学級委員長, 夜汽車
// after 明日の): one that begins inside a run may be the tail of one word and the head of the
// next (帯地 in 熱帯地方, 日食 in 毎日食う, 者共 in 両者共に).
bool UnitWalk::joins_in_word(std::size_t i, std::string_view label, std::string_view reading) {
  word_reading(i);
  if (!word_begins_run_) return false;
  const auto sounds = [&](std::size_t j, std::string_view l, std::string_view r) {
    const bool may_voice = j > word_start_;
    const bool may_double = j + 1 < word_end_ && units_[j + 1].type == CharType::Kanji;
    return is_compound_form(l, r, may_voice, may_double);
  };
  if (!sounds(i, label, reading)) return false;
  for (std::size_t j = word_start_; j < word_end_; ++j) {
    if (j == i) continue;
    const std::string_view* r = s_.names.readings[j];
    if (r == nullptr || r->empty()) return false;
    const Classification c = classify_unit(j);
    const std::string_view l = label_of(c);
    if (l != *r && confidence_of(c.score) >= 0.5f && !sounds(j, l, *r)) return false;
  }
  return true;
}

// How the dictionary word holding unit i reads; one decision for the whole word, made at its
// first question and kept.
// - Its numerals read all as the word or all as numbers (四十雀 is シジューカラ or 40カラ,
//   never シ0カラ): as the word where the classifier is 0.5 sure of none of them, or, for a
//   word standing alone, kWordNumberBound sure of none (六本木, 一石二鳥だ).
// - A word of kanji standing alone reads whole by the dictionary, sure labels of its units
//   too, where its numerals read as the word or where it has none and the classifier is on
//   average less than kWholeWordBound sure of its units (渋滞 ジュータイ, not シブ + タイ):
//   a word's reading is the dictionary's as a whole, its parts are only right together
//   (口三味線 ク|チジャ|ミ|セン, 蕎麦畑 ソバ|バタケ|"").
// A word stands alone where no kanji or digit is before or after it, or another dictionary
// word is (基礎|代謝): elsewhere in a run of kanji the match may be the tail or head of a word
// the dictionary lacks (the 中二 of 連中二、三人, 八幡神 in 八幡神社), so there the name
// reading's 0.5 holds unit by unit. Nor is a word read whole where the kana after it repeat
// the end of its reading (see kana_repeat_word_end).
UnitWalk::WordReading UnitWalk::word_reading(std::size_t i) {
  const std::vector<std::uint8_t>& marks = s_.names.marks;
  std::size_t start = i;
  while (start > 0 && marks[start] == kNameInner) --start;
  if (start == word_start_) return word_reading_;
  std::size_t end = start + 1;
  while (end < marks.size() && marks[end] == kNameInner) ++end;
  word_start_ = start;
  word_end_ = end;
  word_reading_ = judge_word(start, end);
  return word_reading_;
}

UnitWalk::WordReading UnitWalk::judge_word(std::size_t start, std::size_t end) {
  const auto joins = [&](std::size_t j) {
    const CharType t = units_[j].type;
    if (t == CharType::Kanji || t == CharType::KanjiNumeral || t == CharType::Digit) return true;
    // ヶ and カ between a number and its counter (3ヶ月, 6カ月間)
    const char32_t c = units_[j].first;
    return (c == U'ヶ' || c == U'ヵ' || c == U'ケ' || c == U'カ') && j > 0 &&
           (units_[j - 1].type == CharType::Digit || is_numeral_unit(units_[j - 1]));
  };
  const std::vector<std::uint8_t>& marks = s_.names.marks;
  const bool free_before = start == 0 || !joins(start - 1) || marks[start - 1] != kNameNone;
  const bool free_after = end == units_.size() || !joins(end) || marks[end] == kNameStart;
  const bool alone = free_before && free_after;
  bool numerals = false;
  bool kanji_only = true;
  for (std::size_t j = start; j < end; ++j) {
    numerals = numerals || is_numeral_unit(units_[j]);
    kanji_only = kanji_only && (units_[j].type == CharType::Kanji || is_numeral_unit(units_[j]));
  }
  word_begins_run_ =
      free_before && (units_[start].type == CharType::Kanji || is_numeral_unit(units_[start]));
  const bool may_be_whole = alone && kanji_only && end - start >= 2 && !kana_repeat_word_end(end);
  if (!numerals && !may_be_whole) return WordReading::ByUnit;
  float sureness = 0.0f;
  for (std::size_t j = start; j < end; ++j) {
    const float y = confidence_of(classify_unit(j).score);
    if (is_numeral_unit(units_[j]) && !(y < (alone ? kWordNumberBound : 0.5f))) {
      return WordReading::NumbersAsNumbers;
    }
    sureness += y;
  }
  if (may_be_whole &&
      (numerals || sureness / static_cast<float>(end - start) < kWholeWordBound)) {
    return WordReading::Whole;
  }
  return numerals ? WordReading::NumbersAsWord : WordReading::ByUnit;
}

// Whether the kana after the word repeat the end of its reading (元町通 モトマチドオリ before
// り): the dictionary took a word with its ending for one without.
bool UnitWalk::kana_repeat_word_end(std::size_t end) const {
  if (end == units_.size() || units_[end].type != CharType::Hiragana ||
      s_.names.readings[end - 1] == nullptr) {
    return false;
  }
  std::string next;  // one kana: no allocation
  to_katakana(first_char(end), next);
  return s_.names.readings[end - 1]->ends_with(next);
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
    const std::string_view* name = name_reading(i, label, y);
    if (name && (name->empty() || continues_label(label) ||
                 word_reading(i) == WordReading::Whole)) {
      reading = *name;
    } else if (u.first == U'々' && has_previous_kanji_) {
      const std::string& previous = s_.previous_kanji;
      reading = label == previous || is_voiced_repeat(previous, label) ? label : previous;
    } else if (u.type == CharType::Hiragana) {
      to_katakana(unit_text(i), reading);
      if (label == reading || (u.length == 1 && is_hiragana_reading_variant(u.first, label))) {
        reading = label;
      }
    } else if (name && *name != label) {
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
