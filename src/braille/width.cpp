/*
 * Normalises a decoded line for Japanese table lookup in one pass, writing each output character
 * with the count of input characters it covers. A half-width kana followed by a half-width voicing
 * mark is first looked up in a sorted pair table and composed into one character. Otherwise the
 * character is mapped alone, by range: through the half-width table, the full-width offset, the
 * spacing-mark offset or the accented-letter table. A combining voicing mark or Latin accent then
 * folds into the previous output character instead of starting a new one, raising its count.
 */
#include "braille/width.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "common/utf8.h"

namespace kotori::braille {
namespace {

// The range holds 0xFF9F - 0xFF61 + 1 = 63 code points, one per kSingles entry, indexed by c -
// kHalfWidthFirst.
constexpr char32_t kHalfWidthFirst = U'\xFF61';
constexpr char32_t kHalfWidthLast = U'\xFF9F';

// U+FF61..U+FF9F in order: the compatibility form of each, except that the half-width voicing
// marks become the spacing marks U+309B and U+309C.
constexpr std::array<char32_t, 63> kSingles = {
    U'\x3002', U'\x300C', U'\x300D', U'\x3001', U'\x30FB', U'\x30F2', U'\x30A1', U'\x30A3',
    U'\x30A5', U'\x30A7', U'\x30A9', U'\x30E3', U'\x30E5', U'\x30E7', U'\x30C3', U'\x30FC',
    U'\x30A2', U'\x30A4', U'\x30A6', U'\x30A8', U'\x30AA', U'\x30AB', U'\x30AD', U'\x30AF',
    U'\x30B1', U'\x30B3', U'\x30B5', U'\x30B7', U'\x30B9', U'\x30BB', U'\x30BD', U'\x30BF',
    U'\x30C1', U'\x30C4', U'\x30C6', U'\x30C8', U'\x30CA', U'\x30CB', U'\x30CC', U'\x30CD',
    U'\x30CE', U'\x30CF', U'\x30D2', U'\x30D5', U'\x30D8', U'\x30DB', U'\x30DE', U'\x30DF',
    U'\x30E0', U'\x30E1', U'\x30E2', U'\x30E4', U'\x30E6', U'\x30E8', U'\x30E9', U'\x30EA',
    U'\x30EB', U'\x30EC', U'\x30ED', U'\x30EF', U'\x30F3', U'\x309B', U'\x309C',
};

struct Pair {
  char32_t kana;
  char32_t mark;
  char32_t composed;
};

// Every half-width kana + half-width voicing mark that composes, sorted by (kana, mark).
constexpr std::array<Pair, 28> kPairs = {{
    {U'\xFF66', U'\xFF9E', U'\x30FA'}, {U'\xFF73', U'\xFF9E', U'\x30F4'},
    {U'\xFF76', U'\xFF9E', U'\x30AC'}, {U'\xFF77', U'\xFF9E', U'\x30AE'},
    {U'\xFF78', U'\xFF9E', U'\x30B0'}, {U'\xFF79', U'\xFF9E', U'\x30B2'},
    {U'\xFF7A', U'\xFF9E', U'\x30B4'}, {U'\xFF7B', U'\xFF9E', U'\x30B6'},
    {U'\xFF7C', U'\xFF9E', U'\x30B8'}, {U'\xFF7D', U'\xFF9E', U'\x30BA'},
    {U'\xFF7E', U'\xFF9E', U'\x30BC'}, {U'\xFF7F', U'\xFF9E', U'\x30BE'},
    {U'\xFF80', U'\xFF9E', U'\x30C0'}, {U'\xFF81', U'\xFF9E', U'\x30C2'},
    {U'\xFF82', U'\xFF9E', U'\x30C5'}, {U'\xFF83', U'\xFF9E', U'\x30C7'},
    {U'\xFF84', U'\xFF9E', U'\x30C9'}, {U'\xFF8A', U'\xFF9E', U'\x30D0'},
    {U'\xFF8A', U'\xFF9F', U'\x30D1'}, {U'\xFF8B', U'\xFF9E', U'\x30D3'},
    {U'\xFF8B', U'\xFF9F', U'\x30D4'}, {U'\xFF8C', U'\xFF9E', U'\x30D6'},
    {U'\xFF8C', U'\xFF9F', U'\x30D7'}, {U'\xFF8D', U'\xFF9E', U'\x30D9'},
    {U'\xFF8D', U'\xFF9F', U'\x30DA'}, {U'\xFF8E', U'\xFF9E', U'\x30DC'},
    {U'\xFF8E', U'\xFF9F', U'\x30DD'}, {U'\xFF9C', U'\xFF9E', U'\x30F7'},
}};

// Checked at compile time because compose binary-searches kPairs. The test is strict, so no (kana,
// mark) pair can appear twice.
constexpr bool pairs_sorted() {
  for (std::size_t i = 1; i < kPairs.size(); ++i) {
    const Pair& a = kPairs[i - 1];
    const Pair& b = kPairs[i];
    if (a.kana > b.kana || (a.kana == b.kana && a.mark >= b.mark)) return false;
  }
  return true;
}
static_assert(pairs_sorted());

// The composed character of (kana, mark), or 0.
char32_t compose(char32_t kana, char32_t mark) {
  // Only the two half-width voicing marks can compose, so any other second character returns 0
  // without a search.
  if (mark != U'\xFF9E' && mark != U'\xFF9F') return 0;
  const auto before = [](const Pair& a, const Pair& b) {
    return a.kana < b.kana || (a.kana == b.kana && a.mark < b.mark);
  };
  // Example from the table: (U+FF8A, U+FF9F) is found and gives U+30D1. A kana missing from the
  // table lands on some other entry, and the equality test rejects it.
  const auto it = std::lower_bound(kPairs.begin(), kPairs.end(), Pair{kana, mark, 0}, before);
  return it != kPairs.end() && it->kana == kana && it->mark == mark ? it->composed : 0;
}

// U+00C0..U+024F: the base letter of each Latin letter that decomposes into an ASCII letter
// and combining marks ("." for the others).
constexpr std::string_view kAccentedBase =
    "AAAAAA.CEEEEIIII.NOOOOO..UUUUY..aaaaaa.ceeeeiiii.nooooo..uuuuy.y"
    "AaAaAaCcCcCcCcDd..EeEeEeEeEeGgGgGgGgHh..IiIiIiIiI...JjKk.LlLlLl."
    "...NnNnNn...OoOoOo..RrRrRrSsSsSsSsTtTt..UuUuUuUuUuUuWwYyYZzZzZz."
    "................................Oo.............Uu..............."
    ".............AaIiOoUuUuUuUuUu.AaAa....GgKkOoOo..j...Gg..NnAa...."
    "AaAaEeEeIiIiOoOoRrRrUuUuSsTt..Hh......AaEeOoOoOoOoYy............"
    "................";
// One character per code point from U+00C0 to U+024F, 0x190 = 400 in all, so c - 0xC0 indexes it
// directly.
static_assert(kAccentedBase.size() == 0x250 - 0xC0);

constexpr char32_t kCombiningVoiced = U'\x3099';
constexpr char32_t kCombiningSemiVoiced = U'\x309A';

bool is_combining_latin_mark(char32_t c) { return c >= U'\x0300' && c <= U'\x036F'; }

// Hiragana as katakana (the tables hold katakana only); other characters unchanged.
char32_t to_katakana(char32_t c) {
  // Shifts by the distance between the blocks: U+3042 becomes U+30A2, and U+309D and U+309E become
  // U+30FD and U+30FE.
  if ((c >= U'\x3041' && c <= U'\x3096') || c == U'\x309D' || c == U'\x309E') return c + 0x60;
  return c;
}

bool is_full_width_alnum(char32_t c) {
  return (c >= U'\xFF10' && c <= U'\xFF19') || (c >= U'\xFF21' && c <= U'\xFF3A') ||
         (c >= U'\xFF41' && c <= U'\xFF5A');
}

}  // namespace

char32_t compose_voicing(char32_t kana, char32_t mark) {
  static constexpr char32_t kHaRow[] = {U'ハ', U'ヒ', U'フ', U'ヘ', U'ホ'};
  const bool ha_row = std::find(std::begin(kHaRow), std::end(kHaRow), kana) != std::end(kHaRow);
  // The semi-voiced form sits two code points after the plain kana, so U+30CF becomes U+30D1. A
  // kana outside the ha row gives 0.
  if (mark == kCombiningSemiVoiced) return ha_row ? kana + 2 : 0;
  if (mark != kCombiningVoiced) return 0;
  switch (kana) {
    case U'ウ': return U'ヴ';
    case U'ワ': return U'ヷ';
    case U'ヰ': return U'ヸ';
    case U'ヱ': return U'ヹ';
    case U'ヲ': return U'ヺ';
    case U'ヽ': return U'ヾ';
    default: break;
  }
  // カ to ト: the voiced form follows each plain one (ッ sits between チ and ツ).
  static constexpr char32_t kVoiceable[] = {U'カ', U'キ', U'ク', U'ケ', U'コ', U'サ', U'シ',
                                            U'ス', U'セ', U'ソ', U'タ', U'チ', U'ツ', U'テ', U'ト'};
  const bool voiceable =
      std::find(std::begin(kVoiceable), std::end(kVoiceable), kana) != std::end(kVoiceable);
  // Example: カ U+30AB with the voiced mark gives U+30AC.
  return voiceable || ha_row ? kana + 1 : 0;
}

void normalize_width(std::u32string_view line, WidthNormalized& out) {
  out.chars.clear();
  out.counts.clear();
  out.chars.reserve(line.size());
  out.counts.reserve(line.size());
  std::size_t pos = 0;
  while (pos < line.size()) {
    const char32_t c = line[pos++];
    if (pos < line.size()) {
      // A composed pair consumes both characters and gets count 2, skipping the single mapping and
      // the combining step below.
      if (const char32_t composed = compose(c, line[pos])) {
        out.chars.push_back(composed);
        out.counts.push_back(2);
        ++pos;
        continue;
      }
    }
    char32_t mapped = to_katakana(c);
    if (c >= kHalfWidthFirst && c <= kHalfWidthLast) {
      mapped = kSingles[c - kHalfWidthFirst];
    } else if (is_full_width_alnum(c)) {
      // Full-width forms sit 0xFEE0 above ASCII, so U+FF21 becomes U+0041.
      mapped = c - 0xFEE0;
    } else if (c == kCombiningVoiced || c == kCombiningSemiVoiced) {
      mapped = c + 2;  // standing alone: the spacing marks U+309B, U+309C
    } else if (c >= 0xC0 && c < 0x250 && kAccentedBase[c - 0xC0] != '.') {
      mapped = static_cast<char32_t>(kAccentedBase[c - 0xC0]);
    }
    // A combining mark joins the character before it: a voicing mark composes with its kana,
    // an accent on a Latin letter is dropped with the letter kept.
    if (!out.chars.empty() && out.counts.back() < 255) {
      char32_t& last = out.chars.back();
      // compose_voicing is given the raw input character and returns 0 for anything but U+3099 or
      // U+309A, so only those two can voice.
      const char32_t voiced = compose_voicing(last, c);
      // Case is folded by setting bit 0x20, so an accent after 'E' or 'e' is absorbed. An accented
      // letter already mapped to its base also absorbs the marks that follow it.
      const bool accent = is_combining_latin_mark(c) && last < 0x80 &&
                          ((last | 0x20) >= U'a' && (last | 0x20) <= U'z');
      if (voiced != 0 || accent) {
        // An accent leaves the letter unchanged and only raises its count: "e" plus U+0301 gives
        // 'e' with count 2.
        if (voiced != 0) last = voiced;
        ++out.counts.back();
        continue;
      }
    }
    out.chars.push_back(mapped);
    out.counts.push_back(1);
  }
}

void normalize_width(std::string_view line, WidthNormalized& out) {
  normalize_width(utf8::to_u32(line), out);
}

WidthNormalized normalize_width(std::string_view line) {
  WidthNormalized out;
  normalize_width(line, out);
  return out;
}

}  // namespace kotori::braille
