// Arbitrary bytes through one braille route; KOTORI_FUZZ_ROUTE picks it:
// 0 = translate_line (language decision), 1 = Japanese, 2 = English.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "braille/dispatch.h"
#include "braille/registry.h"
#include "fuzz/fuzz_support.h"

namespace {

using kotori::braille::BrailleOutput;
using kotori::fuzz::check;

// The two translators that every route uses, built once per process.
struct Translators {
  kotori::braille::JapaneseTranslator japanese;
  kotori::braille::ueb::EnglishTranslator english;
};

const Translators& translators() {
  // Built on first use through new and never deleted, so every later input reuses them; a table
  // that fails to build aborts through check on that first input.
  static const Translators* t = [] {
    const auto& registry = kotori::braille::TableRegistry::instance();
    auto japanese = kotori::braille::build_japanese_translator(registry.first_table());
    auto table = registry.load_embedded("english_ueb_grade2");
    check(japanese.has_value() && table.has_value(), "embedded tables build");
    // Built only after both embedded tables were checked to load.
    auto english = kotori::braille::ueb::build_english_translator(*table, "english_ueb_grade2");
    check(english.has_value(), "embedded UEB table builds");
    return new Translators{std::move(*japanese), std::move(*english)};
  }();
  return *t;
}

BrailleOutput run(std::string_view line) {
  const Translators& t = translators();
#if KOTORI_FUZZ_ROUTE == 1
  return kotori::braille::translate_line_japanese(t.japanese, line, &t.english);
#elif KOTORI_FUZZ_ROUTE == 2
  return kotori::braille::translate_line_english(t.english, line);
#else
  // Route 0 takes this branch, and so do any other value and an undefined macro, which #if reads
  // as 0; the English translator also writes the phrases found inside Japanese text.
  return kotori::braille::translate_line(t.japanese, t.english, line, &t.english);
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const BrailleOutput out = run(line);

  check(out.text == line, "text is the line as received");
  std::size_t cells = 0;
  // Cells are counted by decoding the braille string, and each decoded code point must lie in the
  // braille patterns block U+2800..U+28FF.
  for (std::size_t pos = 0; pos < out.braille.size(); ++cells) {
    const char32_t c = kotori::utf8::decode(out.braille, pos);
    check(c >= 0x2800 && c <= 0x28FF, "every cell is a braille pattern");
  }
  check(out.braille_to_text.size() == cells, "one braille_to_text entry per cell");
  // Characters are counted as the decoder reads them, so a malformed byte counts as one character.
  const std::size_t chars = kotori::fuzz::decoded_length(line);
  check(out.text_to_braille.size() == chars, "one text_to_braille entry per character");
  for (std::size_t first : out.text_to_braille) {
    // Equality is allowed, so a character with no cells of its own may point one past the last
    // cell.
    check(first <= cells, "text_to_braille within the cells");
  }
  for (std::size_t c : out.braille_to_text) check(c < chars, "braille_to_text within the text");
  // The non-decreasing order is required only when is_english is false.
  for (std::size_t i = 1; !out.is_english && i < out.text_to_braille.size(); ++i) {
    check(out.text_to_braille[i - 1] <= out.text_to_braille[i], "text_to_braille never decreases");
  }
  // Strictly increasing, so no character is listed twice.
  for (std::size_t i = 0; i < out.unwritten.size(); ++i) {
    check(out.unwritten[i] < chars && (i == 0 || out.unwritten[i - 1] < out.unwritten[i]),
          "unwritten characters in order, inside the text");
  }
  return 0;
}
