#include "core/normalise.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/utf8.h"
#include "core/result.h"

namespace kotori::core {
namespace tables {

#include "core/fold_table.inc"

}  // namespace tables
namespace {

constexpr bool is_voicing_mark(char32_t c) { return c == U'ゞ' || c == U'ヾ'; }
constexpr bool is_repeat_mark(char32_t c) { return c == U'ゝ' || c == U'ヽ'; }

// The two-character repetition mark of vertical text: 〳〵 (voiced: 〴〵, the first repeated
// character voiced) repeats the two characters before it: いよ〳〵 いよいよ, しみ〴〵 しみじみ.
// 〱 and 〲 are the same marks as one character.
constexpr char32_t kLongMarkTop = U'〳';
constexpr char32_t kVoicedLongMarkTop = U'〴';
constexpr char32_t kLongMarkBottom = U'〵';
constexpr bool is_long_mark(char32_t c) { return c == U'〱' || c == U'〲'; }
constexpr bool is_long_mark_top(char32_t c) {
  return c == kLongMarkTop || c == kVoicedLongMarkTop;
}

// The voiced form of the kana before a voiced iteration mark; other characters stay as they are.
char32_t voiced(char32_t c) {
  static constexpr std::u32string_view kVoiceable =
      U"かきくけこさしすせそたちつてとはひふへほ"
      U"カキクケコサシスセソタチツテトハヒフヘホ";
  if (c == U'う') return U'ゔ';
  if (c == U'ウ') return U'ヴ';
  if (kVoiceable.find(c) != std::u32string_view::npos) return c + 1;
  return c;
}

// The letters a Latin ligature stands for, or an empty view.
std::string_view ligature(char32_t c) {
  switch (c) {
    case 0xFB00: return "ff";
    case 0xFB01: return "fi";
    case 0xFB02: return "fl";
    case 0xFB03: return "ffi";
    case 0xFB04: return "ffl";
    case 0xFB05: return "st";
    case 0xFB06: return "st";
    default: return {};
  }
}

}  // namespace

std::span<const FoldPair> ideograph_fold_table() { return tables::kIdeographFold; }

std::optional<char32_t> fold_char(char32_t c) {
  const auto& table = tables::kIdeographFold;
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const FoldPair& p, char32_t v) { return p.from < v; });
  if (it == table.end() || it->from != c) return std::nullopt;
  return it->to;
}

NormalisedText normalise(std::string_view text) {
  NormalisedText out;
  out.text.reserve(text.size());
  ByteMap map;
  map.reserve(text.size());
  bool changed = false;
  // The last two characters written, the last one in `previous`.
  std::optional<char32_t> earlier;
  std::optional<char32_t> previous;
  const auto wrote = [&](char32_t c) {
    earlier = previous;
    previous = c;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    auto offset = static_cast<std::uint32_t>(pos);
    const char32_t c = utf8::decode(text, pos);
    std::size_t written_from = out.text.size();
    std::size_t after_bottom = pos;
    const bool pair = is_long_mark_top(c) && pos < text.size() &&
                      utf8::decode(text, after_bottom) == kLongMarkBottom;
    if (earlier && (pair || is_long_mark(c))) {
      const bool voiced_mark = c == kVoicedLongMarkTop || c == U'〲';
      const char32_t first = voiced_mark ? voiced(*earlier) : *earlier;
      const char32_t second = *previous;
      utf8::append(out.text, first);
      if (pair) {
        // Each half of the mark maps to its own character.
        map.resize(map.size() + (out.text.size() - written_from), offset);
        written_from = out.text.size();
        offset = static_cast<std::uint32_t>(pos);
        pos = after_bottom;
      }
      utf8::append(out.text, second);
      wrote(first);
      wrote(second);
      changed = true;
    } else if (previous && is_voicing_mark(c)) {
      wrote(voiced(*previous));
      utf8::append(out.text, *previous);
      changed = true;
    } else if (previous && is_repeat_mark(c)) {
      utf8::append(out.text, *previous);
      wrote(*previous);
      changed = true;
    } else if (const std::string_view letters = ligature(c); !letters.empty()) {
      out.text += letters;
      wrote(static_cast<char32_t>(letters[letters.size() - 2]));  // every expansion has two
      wrote(static_cast<char32_t>(letters.back()));
      changed = true;
    } else if (const auto folded = fold_char(c)) {
      utf8::append(out.text, *folded);
      wrote(*folded);
      changed = true;
    } else {
      // Copied byte for byte, so an unchanged text comes back exactly as it was given.
      out.text.append(text.substr(offset, pos - offset));
      wrote(c);
    }
    map.resize(map.size() + (out.text.size() - written_from), offset);
  }
  if (changed) out.map = std::move(map);
  return out;
}

void map_onto(CorePrediction& prediction, std::string_view new_source,
              std::span<const std::uint32_t> map) {
  // A value past the old source (no source byte) stays past the end of the new one.
  const auto end = static_cast<std::uint32_t>(new_source.size());
  for (std::uint32_t& v : prediction.kana_to_source) v = v < map.size() ? map[v] : end;
  prediction.source_to_kana = prediction.source_to_kana.regrouped(map, new_source.size());
  prediction.source.assign(new_source);
}

}  // namespace kotori::core
