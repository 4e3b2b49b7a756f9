// One line of kana, digits, Latin text and marks into Japanese braille cells: the line writer
// and its parts (numbers, Latin runs, English phrases, addresses, kana and marks, blanks).
#include <algorithm>
#include <optional>

#include "braille/japanese_translator.h"
#include "braille/ueb/line.h"
#include "braille/width.h"
#include "common/utf8.h"

namespace kotori::braille {
namespace {

using ClassId = JapaneseTranslator::ClassId;
constexpr char32_t kBlank = U'\x2800';

bool is_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool is_letter(char32_t c) { return is_upper(c) || (c >= U'a' && c <= U'z'); }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_alnum(char32_t c) { return is_letter(c) || is_digit(c); }
char32_t to_lower(char32_t c) { return is_upper(c) ? c - U'A' + U'a' : c; }

// Blanks in print: a run of them between words is one braille blank (or what the transition
// rules ask for); at the start of a line each keeps its own cells, an indent.
bool is_space(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\x3000' || c == U'\xA0' ||
         (c >= U'\x2000' && c <= U'\x200A') || c == U'\x202F' || c == U'\x205F';
}

// Characters with no print of their own (zero-width, variation selectors, a stray combining
// accent): written as nothing.
bool is_ignorable(char32_t c) {
  return (c >= U'\x200B' && c <= U'\x200F') || (c >= U'\x2060' && c <= U'\x2064') ||
         (c >= U'\xFE00' && c <= U'\xFE0F') || c == U'\xFEFF' || c == U'\xAD' ||
         (c >= U'\x0300' && c <= U'\x036F') || (c >= U'\xE0100' && c <= U'\xE01EF');
}

// Characters an English phrase may hold besides letters, digits and single blanks.
bool in_phrase(char32_t c) {
  return is_alnum(c) || c == U'\'' || c == U'-' || c == U'.' || c == U',' || c == U'!' ||
         c == U'?' || c == U';' || c == U':';
}

// Characters of a web or e-mail address.
bool in_address(char32_t c) {
  static constexpr std::u32string_view kMarks = U"/:@.-_~?#%&+=";
  return is_alnum(c) || kMarks.find(c) != std::u32string_view::npos;
}

// The state of one line's translation. Each kind of text has its own part: kana and marks
// (non_ascii), numbers (digit, number_mark), Latin runs (letter), English phrases (phrase),
// addresses (address), ASCII punctuation (other_ascii) and blanks (space).
class LineWriter {
 public:
  LineWriter(const JapaneseTranslator& t, std::u32string_view chars,
             const ueb::EnglishTranslator* english)
      : t_(t), c_(chars), english_(english) {
    out_.reserve(chars.size() * 2);
    starts_.reserve(chars.size());
  }

  void run() {
    const std::size_t n = c_.size();
    for (std::size_t i = 0; i < n;) {
      const char32_t c = c_[i];
      if (is_space(c)) {
        space(c);
      } else if (is_ignorable(c)) {
        starts_.push_back(out_.size());
      } else if (const std::size_t end = enclosed_end(i)) {
        i = end;
        continue;
      } else if (is_letter(c)) {
        letter(i);
      } else if (is_digit(c)) {
        digit(c);
      } else if (number_mark(i)) {
        // written
      } else if (c < 0x80) {
        other_ascii(c);
      } else {
        i += non_ascii(i);
        continue;
      }
      ++i;
    }
  }

  const CellString& cells() const { return out_; }
  const std::vector<std::size_t>& starts() const { return starts_; }
  const std::vector<std::size_t>& unwritten() const { return unwritten_; }

 private:
  using Punct = JapaneseTranslator::Punct;

  template <class Map>
  static const typename Map::mapped_type* find(const Map& map, const typename Map::key_type& k) {
    const auto it = map.find(k);
    return it == map.end() ? nullptr : &it->second;
  }

  bool digit_at(std::size_t i) const { return i < c_.size() && is_digit(c_[i]); }

  // Whether the letters from i to the end of their run (before `end`) are two or more
  // capitals. The end of the capitals found is kept, so a long run stays linear.
  bool all_capitals_from(std::size_t i, std::size_t end) {
    if (capitals_end_ <= i) {
      capitals_end_ = i;
      while (capitals_end_ < end && is_upper(c_[capitals_end_])) ++capitals_end_;
    }
    const std::size_t j = std::min(capitals_end_, end);
    return j - i >= 2 && (j == end || !is_letter(c_[j]));
  }

  // The placeholder for the character about to be recorded, which no table covers.
  void append_placeholder() {
    unwritten_.push_back(starts_.size());
    if (t_.placeholder.empty()) {
      out_ += kBlank;
    } else {
      out_ += t_.placeholder;
    }
  }

  // The cells found, or the placeholder when there are none.
  void append_cells(const CellString* cells) {
    if (cells != nullptr && !cells->empty()) {
      out_ += *cells;
    } else {
      append_placeholder();
    }
  }

  void modes_off() {
    foreign_ = false;
    number_ = false;
    capital_run_ = false;
  }

  std::size_t trailing_blanks() const {
    std::size_t k = 0;
    while (k < out_.size() && out_[out_.size() - 1 - k] == kBlank) ++k;
    return k;
  }

  // Tops the blanks before a character of class `next` up to what the rules ask for: the
  // transition from the class before, at least one blank after a blank in print (more when
  // the rules ask more after that class before a blank: ？ ending a sentence), and one blank
  // after an enclosed phrase or address before a word.
  void blanks_before(ClassId next) {
    const bool spaced = space_before_;
    const bool enclosed = after_enclosure_;
    space_before_ = false;
    after_enclosure_ = false;
    if (!previous_) return;
    std::size_t want = t_.blanks_between(*previous_, next);
    if (spaced) want = std::max({want, t_.blanks_between(*previous_, space_class_), std::size_t{1}});
    if (enclosed && (next == JapaneseTranslator::kKana || next == JapaneseTranslator::kLatin ||
                     next == JapaneseTranslator::kDigit)) {
      want = std::max(want, std::size_t{1});
    }
    const std::size_t have = trailing_blanks();
    if (want > have) out_.append(want - have, kBlank);
  }

  void space(char32_t c) {
    modes_off();
    const Punct* own = c < 0x80 ? find(t_.punct_latin, c) : find(t_.punct_jp, c);
    starts_.push_back(out_.size());
    if (!previous_) {  // an indent
      if (own != nullptr && !own->cells.empty()) {
        out_ += own->cells;
      } else {
        out_ += kBlank;
      }
      return;
    }
    if (!space_before_) space_class_ = own != nullptr ? own->class_id : JapaneseTranslator::kNone;
    space_before_ = true;
    if (out_.empty() || out_.back() != kBlank) out_ += kBlank;
  }

  void letter(std::size_t i) {
    const char32_t c = c_[i];
    blanks_before(JapaneseTranslator::kLatin);
    const std::size_t h = out_.size();
    if (!foreign_) out_ += t_.foreign_prefix;
    const bool capital = is_upper(c);
    if (capital && !capital_run_) {
      // The double sign only when every remaining letter of the run is a capital.
      capital_run_ = all_capitals_from(i, c_.size());
      out_ += capital_run_ ? t_.capital_double_prefix : t_.capital_prefix;
    } else if (!capital) {
      capital_run_ = false;
    }
    const CellString* cells = find(t_.letters, c);
    append_cells(cells != nullptr ? cells : find(t_.letters, to_lower(c)));
    previous_ = JapaneseTranslator::kLatin;
    foreign_ = true;
    number_ = false;
    starts_.push_back(h);
  }

  void digit(char32_t c) {
    blanks_before(JapaneseTranslator::kDigit);
    const std::size_t h = out_.size();
    if (!number_) out_ += t_.digit_prefix;
    append_cells(find(t_.digits, c));
    previous_ = JapaneseTranslator::kDigit;
    capital_run_ = false;
    foreign_ = false;
    number_ = true;
    starts_.push_back(h);
  }

  // A mark between two digits: the decimal point and the thousands separator keep the number
  // open; a colon, a range or an operator starts a new number after it; an approximate-number
  // mark (empty cells: 2、3, 7・8) only joins two single digits one apart. Also the year
  // apostrophe ('99). False when the character is none of these here.
  bool number_mark(std::size_t i) {
    const char32_t c = c_[i];
    if (c == U'\'' && (i == 0 || !is_alnum(c_[i - 1])) && digit_at(i + 1) && digit_at(i + 2) &&
        !digit_at(i + 3)) {
      const Punct* apostrophe = find(t_.punct_latin, c);
      if (apostrophe == nullptr || t_.digit_prefix.empty()) return false;
      blanks_before(JapaneseTranslator::kDigit);
      starts_.push_back(out_.size());
      out_ += t_.digit_prefix;
      out_ += apostrophe->cells;
      previous_ = JapaneseTranslator::kDigit;
      modes_off();
      number_ = true;
      return true;
    }
    if (i == 0 || !digit_at(i - 1) || !digit_at(i + 1)) return false;
    const CellString* within = find(t_.number_within, c);
    const CellString* between = within == nullptr ? find(t_.number_between, c) : nullptr;
    if (within == nullptr && between == nullptr) return false;
    if (between != nullptr && between->empty()) {
      const bool single_digits = (i < 2 || !digit_at(i - 2)) && !digit_at(i + 2);
      if (!single_digits || c_[i + 1] != c_[i - 1] + 1) return false;
    }
    starts_.push_back(out_.size());
    out_ += within != nullptr ? *within : *between;
    number_ = within != nullptr;
    previous_ = JapaneseTranslator::kDigit;
    return true;
  }

  void other_ascii(char32_t c) {
    const bool exempt = t_.exempt.test(c);
    const Punct* entry = nullptr;
    if (exempt && !foreign_) entry = find(t_.punct_jp, c);
    if (entry == nullptr) entry = find(t_.punct_latin, c);
    const ClassId cls = entry != nullptr ? entry->class_id : JapaneseTranslator::kNone;
    blanks_before(cls);
    const std::size_t h = out_.size();
    append_cells(entry != nullptr ? &entry->cells : nullptr);
    previous_ = cls;
    capital_run_ = false;
    if (!exempt) modes_off();
    starts_.push_back(h);
  }

  // Returns how many normalised characters were consumed (1 or 2).
  std::size_t non_ascii(std::size_t i) {
    const char32_t c = c_[i];
    const bool has_next = i + 1 < c_.size();
    const CellString* compound =
        has_next ? find(t_.kana_compound, JapaneseTranslator::compound_key(c, c_[i + 1]))
                 : nullptr;
    const CellString* single = compound == nullptr ? find(t_.kana_single, c) : nullptr;
    const Punct* punct = compound == nullptr && single == nullptr ? find(t_.punct_jp, c) : nullptr;
    const CellString* own = compound ? compound : single ? single : punct ? &punct->cells : nullptr;
    if (own != nullptr && own->empty()) own = nullptr;
    // Letters then kana: a particle is a word of its own after a blank; other kana belong to
    // the letters' word and follow the connector, so they are not read as letters.
    if (foreign_ && (compound != nullptr || single != nullptr)) {
      if (particle_at(i)) {
        if (out_.back() != kBlank) out_ += kBlank;
      } else {
        out_ += t_.foreign_exit;
      }
    }
    if (number_) {
      const char32_t first = own != nullptr           ? own->front()
                             : t_.placeholder.empty() ? kBlank
                                                      : t_.placeholder.front();
      if (t_.digit_cells.contains(first)) out_ += t_.digit_explicit_exit;
    }
    modes_off();
    if (own == nullptr) {
      if (const std::size_t used = repetition(i)) return used;
    }
    const ClassId cls = own == nullptr                       ? JapaneseTranslator::kNone
                        : compound != nullptr || single != nullptr ? JapaneseTranslator::kKana
                                                             : punct->class_id;
    // A bullet or attention mark opening a line is the star sign and a blank.
    const bool bullet = !previous_ && cls == t_.bullet_class && !t_.bullet.empty();
    blanks_before(cls);
    const std::size_t h = out_.size();
    if (bullet) {
      out_ += t_.bullet;
      out_ += kBlank;
    } else {
      append_cells(own);
    }
    previous_ = cls;
    starts_.push_back(h);
    if (cls == JapaneseTranslator::kKana) {
      kana_before_[0] = kana_before_[1];
      kana_before_[1] = own;
    }
    if (compound == nullptr) return 1;
    starts_.push_back(h);
    return 2;
  }

  // The repetition marks of kana: ヽ repeats the kana before it, ヾ in its voiced form; the
  // two-character mark of vertical text 〳〵 repeats the two kana before it, 〴〵 with the
  // first voiced. Writes the repeated cells and returns the characters used, or 0.
  std::size_t repetition(std::size_t i) {
    const char32_t c = c_[i];
    const bool one = c == U'ヽ' || c == U'ヾ';
    const bool two = (c == U'\x3033' || c == U'\x3034') && i + 1 < c_.size() &&
                     c_[i + 1] == U'\x3035';
    if ((!one && !two) || kana_before_[1] == nullptr || (two && kana_before_[0] == nullptr)) {
      return 0;
    }
    CellString cells = two ? *kana_before_[0] + *kana_before_[1] : *kana_before_[1];
    if (c == U'ヾ' || c == U'\x3034') {
      const std::size_t first = two ? 0 : 1;
      const CellString* voiced = voiced_form(*kana_before_[first]);
      if (voiced == nullptr) return 0;
      cells = two ? *voiced + *kana_before_[1] : *voiced;
    }
    blanks_before(JapaneseTranslator::kKana);
    const std::size_t h = out_.size();
    out_ += cells;
    previous_ = JapaneseTranslator::kKana;
    starts_.push_back(h);
    if (!two) return 1;
    starts_.push_back(h);
    return 2;
  }

  // The cells of the voiced kana whose plain form has `cells`, or none.
  const CellString* voiced_form(const CellString& cells) const {
    for (const auto& [kana, plain] : t_.kana_single) {
      if (plain != cells) continue;
      if (const char32_t voiced = compose_voicing(kana, U'\x3099')) {
        return find(t_.kana_single, voiced);
      }
    }
    return nullptr;
  }

  // Whether the run of katakana starting at i is one of the table's particles.
  bool particle_at(std::size_t i) const {
    if (t_.particles.empty()) return false;
    std::size_t end = i;
    while (end < c_.size() && c_[end] >= U'\x30A1' && c_[end] <= U'\x30FC') ++end;
    return t_.particles.contains(std::u32string(c_.substr(i, end - i)));
  }

  // An address or an English phrase starting at i: written whole, returning where it ends;
  // 0 when none starts here.
  std::size_t enclosed_end(std::size_t i) {
    // A later start inside a run already scanned in vain finds nothing either; skipping it
    // keeps a long run of short words linear.
    if ((i > 0 && is_alnum(c_[i - 1])) || i < scanned_to_) return 0;
    std::size_t scanned = i;
    if (const std::size_t end = address_end(i, scanned)) {
      address(i, end);
      return end;
    }
    if (const std::size_t end = phrase_end(i, scanned)) {
      phrase(i, end);
      return end;
    }
    scanned_to_ = scanned;
    return 0;
  }

  // A web or e-mail address: a run of address characters holding "://", starting "www.", or
  // holding "@" between letters or digits with a "." after it. Trailing punctuation stays out.
  std::size_t address_end(std::size_t i, std::size_t& scanned) const {
    if (t_.computer_prefix.empty() || !is_alnum(c_[i])) return 0;
    std::size_t end = i;
    while (end < c_.size() && in_address(c_[end])) ++end;
    scanned = std::max(scanned, end);
    while (end > i && std::u32string_view(U".,;:!?").find(c_[end - 1]) != std::u32string_view::npos) {
      --end;
    }
    const std::u32string_view token = c_.substr(i, end - i);
    if (token.find(U"://") != std::u32string_view::npos || token.starts_with(U"www.")) return end;
    const std::size_t at = token.find(U'@');
    if (at == std::u32string_view::npos || at == 0 || at + 1 >= token.size()) return 0;
    if (!is_alnum(token[at + 1])) return 0;
    return token.find(U'.', at) != std::u32string_view::npos ? end : 0;
  }

  void address(std::size_t i, std::size_t end) {
    blanks_before(JapaneseTranslator::kLatin);
    const std::size_t h = out_.size();
    out_ += t_.computer_prefix;
    bool number = false;
    bool after_digits = false;  // a letter a-j here needs the letter flag
    bool capitals = false;
    for (std::size_t k = i; k < end; ++k) {
      const std::size_t start = k == i ? h : out_.size();
      const char32_t c = c_[k];
      if (is_digit(c)) {
        if (!number) out_ += t_.digit_prefix;
        number = true;
        after_digits = true;
        capitals = false;
        append_cells(find(t_.digits, c));
      } else if (is_letter(c)) {
        if (is_upper(c) && !capitals) {
          capitals = all_capitals_from(k, end);
          out_ += capitals ? t_.capital_double_prefix : t_.capital_prefix;
        } else if (!is_upper(c)) {
          capitals = false;
        }
        const char32_t lower = to_lower(c);
        if (after_digits && lower <= U'j') out_ += t_.computer_letter_flag;
        number = false;
        after_digits = false;
        append_cells(find(t_.letters, lower));
      } else {
        number = false;
        capitals = false;
        after_digits = after_digits && c == U'.';
        append_cells(find(t_.computer_symbols, c));
      }
      starts_.push_back(start);
    }
    out_ += t_.computer_suffix;
    close_enclosure();
  }

  // Two or more words of Latin letters separated by single blanks: an English phrase.
  std::size_t phrase_end(std::size_t i, std::size_t& scanned) const {
    if (english_ == nullptr || t_.phrase_prefix.empty() || !is_letter(c_[i])) return 0;
    std::size_t end = 0;  // just after the last character that may end a phrase of 2+ words
    std::size_t words = 0;
    bool word_has_letter = false;
    std::size_t j = i;
    for (; j < c_.size(); ++j) {
      const char32_t c = c_[j];
      if (c == U' ') {
        if (j + 1 >= c_.size() || !in_phrase(c_[j + 1])) break;
        word_has_letter = false;
        continue;
      }
      if (!in_phrase(c)) break;
      if (is_letter(c) && !word_has_letter) {
        word_has_letter = true;
        ++words;
      }
      const bool may_end = is_alnum(c) || c == U'.' || c == U'!' || c == U'?' || c == U'\'';
      if (may_end && words >= 2) end = j + 1;
    }
    scanned = std::max(scanned, j);
    return end;
  }

  void phrase(std::size_t i, std::size_t end) {
    blanks_before(JapaneseTranslator::kLatin);
    const std::size_t h = out_.size();
    const ueb::EnglishLine english =
        ueb::translate_english_line(*english_, c_.substr(i, end - i));
    out_ += t_.phrase_prefix;
    const std::size_t base = out_.size();
    out_ += utf8::to_u32(english.braille);
    for (std::size_t k = 0; k < end - i; ++k) {
      starts_.push_back(k == 0 ? h : base + english.text_to_braille[k]);
    }
    out_ += t_.phrase_suffix;
    close_enclosure();
  }

  void close_enclosure() {
    previous_ = JapaneseTranslator::kLatin;
    modes_off();
    after_enclosure_ = true;
  }

  const JapaneseTranslator& t_;
  std::u32string_view c_;
  const ueb::EnglishTranslator* english_;
  CellString out_;
  std::vector<std::size_t> starts_;  // one per normalised character
  std::vector<std::size_t> unwritten_;  // normalised characters given the placeholder
  std::optional<ClassId> previous_;
  ClassId space_class_ = JapaneseTranslator::kNone;  // the first blank of the run before
  bool space_before_ = false;     // a blank in print since the last character
  bool after_enclosure_ = false;  // the last thing written was an enclosed phrase or address
  bool foreign_ = false;
  bool number_ = false;
  bool capital_run_ = false;
  std::size_t scanned_to_ = 0;     // no address or phrase starts before this
  std::size_t capitals_end_ = 0;   // capitals run up to here from the last letter scanned
  const CellString* kana_before_[2] = {nullptr, nullptr};  // the last two kana written
};

}  // namespace

JapaneseLine translate_japanese(const JapaneseTranslator& translator, std::u32string_view line,
                                const ueb::EnglishTranslator* english) {
  WidthNormalized normalized;
  normalize_width(line, normalized);
  LineWriter writer(translator, normalized.chars, english);
  writer.run();
  JapaneseLine result;
  result.braille = utf8::from_u32(writer.cells());
  result.text_to_braille.reserve(line.size());
  const std::vector<std::size_t>& starts = writer.starts();
  const std::vector<std::size_t>& unwritten = writer.unwritten();
  auto next_unwritten = unwritten.begin();
  for (std::size_t k = 0; k < starts.size(); ++k) {
    if (next_unwritten != unwritten.end() && *next_unwritten == k) {
      result.unwritten.push_back(result.text_to_braille.size());
      ++next_unwritten;
    }
    result.text_to_braille.insert(result.text_to_braille.end(), normalized.counts[k], starts[k]);
  }
  return result;
}

JapaneseLine translate_japanese(const JapaneseTranslator& translator, std::string_view line,
                                const ueb::EnglishTranslator* english) {
  return translate_japanese(translator, utf8::to_u32(line), english);
}

}  // namespace kotori::braille
