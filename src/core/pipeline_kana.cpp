/*
 * Small-kana and katakana helpers plus the label checks of the unit walk, all without state.
 * kUnvoiced and kVoiced are parallel tables: the character at index k of one voices to index k of
 * the other. So a find in kUnvoiced gives the index to read in kVoiced, both in is_voiced_repeat
 * and in is_compound_form.
 */
#include "core/pipeline_kana.h"

#include <array>

#include "common/utf8.h"

namespace kotori::core {
namespace {

constexpr std::u32string_view kUnvoiced = U"カキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view kVoiced = U"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";

}  // namespace

bool is_small_kana(char32_t c) {
  constexpr std::u32string_view kSmall = U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ";
  return kSmall.find(c) != std::u32string_view::npos;
}

bool contains_small_kana(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (is_small_kana(utf8::decode(text, pos))) return true;
  }
  return false;
}

void to_katakana(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::decode(text, pos);
    // Adding 0x60 moves each hiragana of U+3041..U+3096 onto its katakana, e.g. あ U+3042 to ア
    // U+30A2; any other character is appended unchanged.
    utf8::append(out, c >= 0x3041 && c <= 0x3096 ? c + 0x60 : c);
  }
}

bool is_hiragana_reading_variant(char32_t c, std::string_view label) {
  return (c == U'は' && label == "ワ") || (c == U'へ' && label == "エ") ||
         (c == U'う' && label == "ー");
}

bool is_voiced_repeat(std::string_view previous, std::string_view label) {
  if (previous.empty()) return false;
  std::size_t pos = 0;
  const char32_t first = utf8::decode(previous, pos);
  const std::size_t k = kUnvoiced.find(first);
  // A repeat can only voice a first character that is unvoiced, and only when no character of
  // `previous` is voiced yet.
  if (k == std::u32string_view::npos) return false;
  for (std::size_t p = 0; p < previous.size();) {
    if (kVoiced.find(utf8::decode(previous, p)) != std::u32string_view::npos) return false;
  }
  // The voiced form of each listed character is the next code point, 3 bytes in UTF-8 as the
  // unvoiced one, so the rest of the text follows unchanged.
  std::string voiced;
  utf8::append(voiced, kVoiced[k]);
  // E.g. previous カミ, label ガミ: the byte sizes match, the first 3 bytes are ガ, the rest ミ equals
  // ミ, so true.
  return label.size() == previous.size() && label.substr(0, pos) == voiced &&
         label.substr(pos) == previous.substr(pos);
}

bool is_compound_form(std::string_view label, std::string_view reading, bool may_voice,
                      bool may_double) {
  // A unit's reading is a few kana; longer texts are no unit's and are not compared.
  constexpr std::size_t kLongest = 16;
  const auto decode = [](std::string_view text, std::array<char32_t, kLongest>& out) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) {
      // Returning kLongest + 1 marks a text too long; the n > kLongest test below rejects it.
      if (n == kLongest) return kLongest + 1;
      out[n] = utf8::decode(text, pos);
    }
    return n;
  };
  std::array<char32_t, kLongest> a{};
  std::array<char32_t, kLongest> b{};
  const std::size_t n = decode(label, a);
  // The two must match in character count, and an unchanged reading is no compound form.
  if (n == 0 || n > kLongest || decode(reading, b) != n || label == reading) return false;
  const auto voiced = [](char32_t plain, char32_t c) {
    const std::size_t k = kUnvoiced.find(plain);
    if (k == std::u32string_view::npos) return false;
    // Only ハヒフヘホ lie at or past ハ; for them the code point after the voiced form is the
    // semi-voiced one, e.g. バ U+30D0 + 1 = パ.
    return c == kVoiced[k] || (plain >= U'ハ' && c == kVoiced[k] + 1) ||
           (plain == U'チ' && c == U'ジ') || (plain == U'ツ' && c == U'ズ');
  };
  const std::size_t last = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const bool first_voiced = may_voice && i == 0 && voiced(a[i], b[i]);
    // E.g. ガク to ガッ: only the last of at least two characters may double.
    const bool doubled = may_double && i == last && last > 0 && b[i] == U'ッ' &&
                         std::u32string_view(U"クキツチ").find(a[i]) != std::u32string_view::npos;
    if (!first_voiced && !doubled) return false;
  }
  return true;
}

}  // namespace kotori::core
