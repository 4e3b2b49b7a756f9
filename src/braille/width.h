#pragma once
// Normalisation before Japanese table lookup: half-width katakana to full width, half-width
// kana + voicing mark composed, full-width digits and letters to ASCII, hiragana to katakana,
// a kana + combining voicing mark composed, accented Latin letters to their base letter.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kotori::braille {

struct WidthNormalized {
  std::u32string chars;               // the normalised characters
  std::vector<std::uint8_t> counts;  // per character: input characters it stands for (1 or more)
};

// A katakana followed by a combining voicing mark (U+3099 voiced, U+309A semi-voiced), as
// one character, or 0 when they do not compose.
char32_t compose_voicing(char32_t kana, char32_t mark);

// One pass over the UTF-8 line; the counts add up to the number of input characters.
WidthNormalized normalize_width(std::string_view line);

// The same, written into `out` (its previous content is replaced), for callers that keep
// their buffers.
void normalize_width(std::string_view line, WidthNormalized& out);
void normalize_width(std::u32string_view line, WidthNormalized& out);  // already decoded

}  // namespace kotori::braille
