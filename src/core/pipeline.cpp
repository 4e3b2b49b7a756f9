#include "core/pipeline.h"

#include <algorithm>

#include "common/utf8.h"
#include "core/boundary.h"
#include "core/pipeline_kana.h"
#include "core/pipeline_walk.h"

namespace kotori::core {
namespace {

bool is_invisible(CharType t) {
  const auto code = static_cast<std::uint8_t>(t);
  return code >= 0x50 && code <= 0x5F;
}

// Whether a unit of type `t` is read without its features: invisible, or copied as it is
// with no boundary asked after it.
bool reads_as_itself(CharType t) {
  switch (t) {
    case CharType::Whitespace:
    case CharType::Symbol:
    case CharType::Closing:
    case CharType::Opening:
    case CharType::SentenceEnd:
    case CharType::Comma:
    case CharType::Other:
      return true;
    default:
      return is_invisible(t);
  }
}

// Points the feature cache at the units the features come from: the text's own, or the
// context's, each text unit taking the context unit that starts where it stands.
void prepare_features(const Model& model, std::string_view text, std::string_view context,
                      std::span<const std::uint32_t> text_to_context, PipelineScratch& s) {
  const bool own = context.empty() || context == text || text_to_context.size() != text.size();
  if (own) {
    s.features.use_own(s.units, s.names.marks);
    return;
  }
  const StageScope stage(Stage::Context);
  text_units(context, s.context_units);
  // Only the context's marks feed features; its name readings are never read.
  match_names(s.context_units, model.name_dictionary, s.context_names, false);
  std::vector<std::uint32_t>& index = s.features.context_index();
  index.clear();
  for (const TextUnit& u : s.units) {
    const std::uint32_t at = text_to_context[u.source_offset];
    // The context unit that starts at `at`, or the last one starting before it.
    const auto it = std::upper_bound(
        s.context_units.begin(), s.context_units.end(), at,
        [](std::uint32_t pos, const TextUnit& c) { return pos < c.source_offset; });
    index.push_back(it == s.context_units.begin()
                        ? UnitFeatureCache::kNone
                        : static_cast<std::uint32_t>(it - s.context_units.begin() - 1));
  }
  s.features.use_context(s.context_units, s.context_names.marks);
}

}  // namespace

void UnitWalk::run() {
  for (std::size_t i = 0; i < units_.size(); ++i) {
    if (i < consumed_) continue;
    step(i);
  }
  remove_trailing_separators();
}

// Sends unit i to the stage that reads it.
void UnitWalk::step(std::size_t i) {
  const TextUnit& u = units_[i];
  const CharType t = u.type;
  if (is_invisible(t)) return;
  fetch_ahead(i);
  if (reads_as_itself(t) || t == CharType::Latin) {
    pass_through(i);
    return;
  }
  switch (t) {
    case CharType::Digit:
      if ((i == 0 || units_[i - 1].type != CharType::Digit) && digit_rules(i)) return;
      break;
    case CharType::Katakana:
      if (u.first != U'ヵ' && u.first != U'ヶ') {
        katakana(i);
        return;
      }
      break;
    default:
      break;
  }
  classifier_path(i);
}

// The tables of a unit lie far apart in megabytes, each read leading to the next: each step
// starts the reads of the units ahead one link further, so that they arrive while this unit
// is read. The unit after next has its keys' hash slots fetched; the next unit is looked up
// (its slots fetched a step ago) and its columns' and tree entries' places fetched; this
// unit's tree masks (their places fetched a step ago) are fetched for its boundary.
void UnitWalk::fetch_ahead(std::size_t i) {
  const auto reads_features = [&](std::size_t j) {
    return j < units_.size() && !reads_as_itself(units_[j].type);
  };
  const Model& model = p_.model;
  if (reads_features(i + 2)) s_.features.prefetch(model, i + 2);
  if (reads_features(i + 1)) prefetch_columns(model, s_.features.unit(model, i + 1).columns);
  if (reads_features(i)) {
    const UnitFeatureCache::Unit f = s_.features.unit(model, i);
    if (f.has_vocabulary_entries) model.boundary_trees.prefetch_own_masks(f.vocabulary_entries);
  }
}

// A unit that reads as its first character; a Latin letter may end a word.
void UnitWalk::pass_through(std::size_t i) {
  {
    const StageScope stage(Stage::PassThrough);
    copy(i, first_char(i), kCertain);
  }
  if (units_[i].type == CharType::Latin) separator_if_rule(i, kCertain);
}

// A katakana unit reads as itself; the boundary model alone decides the blank after it.
void UnitWalk::katakana(std::size_t i) {
  const TextUnit& u = units_[i];
  {
    const StageScope stage(Stage::PassThrough);
    copy(i, unit_text(i), kCertain);
    previous_has_small_ = u.length >= 2 && is_small_kana(u.second);
  }
  const UnitFeatureCache::Unit f = s_.features.unit(p_.model, i);
  const StageScope stage(Stage::Boundary);
  if (boundary_probability(p_.model, f) >= 0.5f) {
    emit_separator(u.source_offset, kCertain);
  }
}

// A blank after unit i where the boundary model or the name rule (a personal name ending
// before the other half of the name or an honorific, see name_word_ends) says a word ends.
void UnitWalk::separator_if_rule(std::size_t i, float confidence) {
  const std::vector<std::uint8_t>& name_ends = s_.names.word_ends;
  if (i < name_ends.size() && name_ends[i] != 0) {
    emit_separator(units_[i].source_offset, confidence);
    return;
  }
  const UnitFeatureCache::Unit f = s_.features.unit(p_.model, i);
  const StageScope stage(Stage::Boundary);
  if (needs_separator(p_.model, units_, f, i)) {
    emit_separator(units_[i].source_offset, confidence);
  }
}

std::string_view UnitWalk::unit_text(std::size_t i) const {
  const std::size_t begin = units_[i].source_offset;
  const std::size_t end = i + 1 < units_.size() ? units_[i + 1].source_offset : text_.size();
  return text_.substr(begin, end - begin);
}

std::string_view UnitWalk::first_char(std::size_t i) const {
  std::size_t pos = units_[i].source_offset;
  const std::size_t begin = pos;
  utf8::decode(text_, pos);
  return text_.substr(begin, pos - begin);
}

Classification UnitWalk::classify_unit(std::size_t i) {
  PipelineScratch::ClassMemo& memo = s_.classes[i % s_.classes.size()];
  if (memo.unit != i) {
    const std::span<const std::uint32_t> columns = s_.features.unit(p_.model, i).columns;
    memo.unit = i;
    memo.chosen = classify(p_.model, p_.dictionary, units_[i].first, units_[i].type, columns,
                           s_.classifier);
  }
  return memo.chosen;
}

// Drops the blanks the walk wrote at the end; blanks copied from the text stay.
void UnitWalk::remove_trailing_separators() {
  const StageScope stage(Stage::Result);
  std::string& kana = out_.kana;
  std::size_t pos = kana.size();
  while (pos > 0) {
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(kana[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    if (char_type(utf8::decode(kana, next)) != CharType::Whitespace) break;
    const std::uint32_t src = out_.kana_to_source[start];
    std::size_t src_pos = src;
    const bool copied = src < text_.size() &&
                        char_type(utf8::decode(text_, src_pos)) == CharType::Whitespace;
    if (!copied) {
      kana.erase(start, pos - start);
      out_.kana_to_source.erase(out_.kana_to_source.begin() + start,
                                out_.kana_to_source.begin() + pos);
      out_.confidence.erase(out_.confidence.begin() + start, out_.confidence.begin() + pos);
    }
    pos = start;
  }
}

void read_units(const PredictorRef& predictor, std::string_view text, std::string_view context,
                std::span<const std::uint32_t> text_to_context, PipelineScratch& scratch,
                Reading& out) {
  const StageScope walk(Stage::Walk);
  {
    const StageScope stage(Stage::Units);
    text_units(text, scratch.units);
  }
  {
    const StageScope stage(Stage::Names);
    match_names(scratch.units, predictor.model.name_dictionary, scratch.names);
  }
  prepare_features(predictor.model, text, context, text_to_context, scratch);
  for (PipelineScratch::ClassMemo& memo : scratch.classes) memo.unit = SIZE_MAX;
  out.kana.clear();
  out.confidence.clear();
  out.kana_to_source.clear();
  out.children.clear();
  out.kana.reserve(text.size() + text.size() / 2);
  out.confidence.reserve(out.kana.capacity());
  out.kana_to_source.reserve(out.kana.capacity());
  UnitWalk(predictor, text, scratch, out).run();
}

CorePrediction predict_units(const PredictorRef& predictor, std::string_view text,
                             std::string_view context,
                             std::span<const std::uint32_t> text_to_context,
                             PipelineScratch& scratch) {
  Reading reading;
  read_units(predictor, text, context, text_to_context, scratch, reading);
  CorePrediction out;
  out.source = std::string(text);
  out.kana = std::move(reading.kana);
  out.confidence = std::move(reading.confidence);
  out.kana_to_source = std::move(reading.kana_to_source);
  out.derive_source_to_kana();
  return out;
}

CorePrediction predict_units(const PredictorRef& predictor, std::string_view text) {
  PipelineScratch scratch;
  return predict_units(predictor, text, {}, {}, scratch);
}

}  // namespace kotori::core
