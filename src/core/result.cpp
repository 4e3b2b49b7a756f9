/*
 * Turns a byte-offset prediction into the character-indexed values handed out. SourceToKana stores
 * one kana list per source position in two flat arrays: starts_ holds where each list begins and
 * entries_ holds the list contents. derive and regrouped each fill these arrays in two passes:
 * they count list sizes first and then place the entries. build_result indexes the characters of
 * source and kana with CharIndex and keeps only kana bytes that start a character. It then builds
 * two "/"-joined strings: the kana split at blanks, and the source cut after each unit whose
 * reading is followed by a blank.
 */
#include "core/result.h"

#include <algorithm>
#include <string_view>

#include "common/utf8.h"
#include "core/char_type.h"
#include "core/text_units.h"

namespace kotori::core {

// A counting sort. For kana_to_source {0,0,2} and source_size 3, the counts {0,2,0,1} become
// starts {0,2,2,3} and entries {0,1,2}, so byte 1 gets an empty list.
SourceToKana SourceToKana::derive(std::span<const std::uint32_t> kana_to_source,
                                  std::size_t source_size) {
  SourceToKana out;
  // Each count goes one slot ahead of its byte, so the prefix sum below turns the counts directly
  // into list starts.
  out.starts_.assign(source_size + 1, 0);
  for (std::uint32_t b : kana_to_source) {
    if (b < source_size) ++out.starts_[b + 1];
  }
  for (std::size_t b = 0; b < source_size; ++b) out.starts_[b + 1] += out.starts_[b];
  out.entries_.resize(out.starts_[source_size]);
  // fill[b] is the next free slot in byte b's list; walking k upwards keeps every list in
  // increasing order.
  std::vector<std::uint32_t> fill(out.starts_.begin(), out.starts_.end() - 1);
  for (std::size_t k = 0; k < kana_to_source.size(); ++k) {
    const std::uint32_t b = kana_to_source[k];
    if (b < source_size) out.entries_[fill[b]++] = static_cast<std::uint32_t>(k);
  }
  return out;
}

SourceToKana SourceToKana::regrouped(std::span<const std::uint32_t> map,
                                     std::size_t new_size) const {
  SourceToKana out;
  out.starts_.assign(new_size + 1, 0);
  // Old bytes past the end of `map` have no new offset and are dropped.
  const std::size_t n = std::min(size(), map.size());
  for (std::size_t b = 0; b < n; ++b) {
    if (map[b] < new_size) out.starts_[map[b] + 1] += starts_[b + 1] - starts_[b];
  }
  for (std::size_t b = 0; b < new_size; ++b) out.starts_[b + 1] += out.starts_[b];
  out.entries_.resize(out.starts_[new_size]);
  std::vector<std::uint32_t> fill(out.starts_.begin(), out.starts_.end() - 1);
  for (std::size_t b = 0; b < n; ++b) {
    if (map[b] >= new_size) continue;
    // Lists are appended in increasing old byte order, so a merged list keeps the order of its old
    // lists.
    for (std::uint32_t k : of(b)) out.entries_[fill[map[b]]++] = k;
  }
  return out;
}

// Each inner vector becomes one list, in order; the leading 0 is the start of the first list.
SourceToKana SourceToKana::from_lists(const std::vector<std::vector<std::uint32_t>>& lists) {
  SourceToKana out;
  out.starts_.push_back(0);
  for (const auto& list : lists) {
    for (const std::uint32_t entry : list) out.add(entry);
    out.close();
  }
  return out;
}

namespace {

// Marks a byte inside a multi-byte character, and any offset outside the text.
constexpr std::int32_t kNotAStart = -1;

// The byte offsets at which the characters of `text` start, and for every byte the index of
// the character starting there (kNotAStart inside a character).
struct CharIndex {
  std::vector<std::uint32_t> starts;
  std::vector<std::int32_t> index_of_byte;

  // utf8::decode advances pos past one character, so only the first byte of each character gets an
  // index.
  explicit CharIndex(std::string_view text) : index_of_byte(text.size(), kNotAStart) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      index_of_byte[pos] = static_cast<std::int32_t>(starts.size());
      starts.push_back(static_cast<std::uint32_t>(pos));
      utf8::decode(text, pos);
    }
  }
  std::size_t count() const { return starts.size(); }
  // The last character ends at the end of the text.
  std::uint32_t end_of(std::size_t i, std::size_t text_size) const {
    return i + 1 < starts.size() ? starts[i + 1] : static_cast<std::uint32_t>(text_size);
  }
  std::int32_t at(std::size_t byte) const {
    return byte < index_of_byte.size() ? index_of_byte[byte] : kNotAStart;
  }
};

char32_t char_at(std::string_view text, std::size_t pos) { return utf8::decode(text, pos); }

bool is_blank(std::string_view text, std::size_t pos) {
  return char_type(char_at(text, pos)) == CharType::Whitespace;
}

// A hiragana or katakana letter that can take a following small kana into its unit; a joining
// small kana cannot begin a unit itself.
bool is_unit_head_kana(char32_t c) {
  return ((c >= 0x3041 && c <= 0x3093) || (c >= 0x30A1 && c <= 0x30F6)) &&
         !is_joining_small_kana(c);
}

// The end of the reading unit that starts at byte `d`: after the character there, or after
// the small kana that joins it into one unit.
std::size_t unit_end(std::string_view source, std::size_t d) {
  std::size_t pos = d;
  const char32_t c = utf8::decode(source, pos);
  // At the last character there is nothing after it to join.
  if (pos < source.size() && is_unit_head_kana(c)) {
    std::size_t next = pos;
    if (is_joining_small_kana(utf8::decode(source, next))) return next;
  }
  return pos;
}

void join_segments(std::string& out, std::string_view segment) {
  if (!out.empty()) out.push_back('/');
  out.append(segment);
}

// Follows source characters in order. Within the kana of one character, each blank ends the
// current segment and becomes a segment of its own, so "ハ ツ" gives "ハ/ /ツ".
std::string segmented_kana(const CorePrediction& p, const CharIndex& src, const CharIndex& kana) {
  std::string out;
  out.reserve(p.kana.size() + kana.count());  // a "/" at most before every character
  std::string current;
  for (std::size_t i = 0; i < src.count(); ++i) {
    const auto list = p.source_to_kana.of(src.starts[i]);
    // A source character with no kana adds no segment.
    if (list.empty()) continue;
    current.clear();
    for (std::uint32_t k : list) {
      const std::int32_t ki = kana.at(k);
      // Every byte of a kana character is in the list, so only its first byte is used; each
      // character is appended once.
      if (ki == kNotAStart) continue;
      const std::size_t begin = kana.starts[ki];
      const std::size_t end = kana.end_of(ki, p.kana.size());
      const std::string_view ch = std::string_view(p.kana).substr(begin, end - begin);
      if (is_blank(p.kana, begin)) {
        if (!current.empty()) join_segments(out, current);
        current.clear();
        join_segments(out, ch);
      } else {
        current.append(ch);
      }
    }
    if (!current.empty()) join_segments(out, current);
  }
  return out;
}

std::string segmented_source(const CorePrediction& p, const CharIndex& src,
                             const CharIndex& kana) {
  const std::string_view source = p.source;
  std::string out;
  out.reserve(source.size() + src.count());
  std::size_t cut = 0;
  for (std::size_t ki = 0; ki < kana.count(); ++ki) {
    const std::size_t k = kana.starts[ki];
    // Only kana characters that are blanks, and that have a source offset, can cut the source.
    if (!is_blank(p.kana, k) || k >= p.kana_to_source.size()) continue;
    const std::uint32_t d = p.kana_to_source[k];
    // The offset must be the first byte of a source character.
    if (src.at(d) == kNotAStart) continue;  // not a character of this source
    const std::size_t end = unit_end(source, d);
    // A blank whose unit ends at or before the last cut would give an empty segment, so it is
    // skipped.
    if (end <= cut) continue;
    join_segments(out, source.substr(cut, end - cut));
    cut = end;
  }
  // Whatever follows the last blank's unit forms the final segment.
  if (cut < source.size()) join_segments(out, source.substr(cut));
  return out;
}

}  // namespace

PredictionOutput build_result(const CorePrediction& p) {
  const CharIndex src(p.source);
  const CharIndex kana(p.kana);

  PredictionOutput out;
  out.source = p.source;
  out.kana = p.kana;
  out.confidences.reserve(kana.count());
  out.kana_to_source.reserve(kana.count());
  for (std::uint32_t k : kana.starts) {
    // A kana character without a confidence gets 0; one without a valid source character maps to
    // index 0.
    out.confidences.push_back(k < p.confidence.size() ? p.confidence[k] : 0.0f);
    std::uint32_t index = 0;
    if (k < p.kana_to_source.size()) {
      const std::int32_t si = src.at(p.kana_to_source[k]);
      if (si != kNotAStart) index = static_cast<std::uint32_t>(si);
    }
    out.kana_to_source.push_back(index);
  }
  out.source_to_kana.reserve(src.count(), kana.count());
  for (std::size_t i = 0; i < src.count(); ++i) {
    // A source character takes the list of its first byte, converted to kana character indices;
    // bytes inside kana characters are dropped.
    for (std::uint32_t k : p.source_to_kana.of(src.starts[i])) {
      const std::int32_t ki = kana.at(k);
      if (ki != kNotAStart) out.source_to_kana.add(static_cast<std::uint32_t>(ki));
    }
    out.source_to_kana.close();
  }
  out.segmented = segmented_kana(p, src, kana);
  out.source_segmented = segmented_source(p, src, kana);
  return out;
}

}  // namespace kotori::core
