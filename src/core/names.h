#pragma once
// Marks and readings of the dictionary names found in a text's units.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/name_dictionary.h"
#include "core/text_units.h"

namespace kotori::core {

inline constexpr std::uint8_t kNameNone = 0;   // not part of a matched name
inline constexpr std::uint8_t kNameStart = 1;  // a matched name starts here
inline constexpr std::uint8_t kNameInner = 2;  // continues the name started before

// One item per unit of the text.
struct NameMatches {
  std::vector<std::uint8_t> marks;
  // Per unit, the reading of the matched name that carries readings (in the dictionary, which
  // outlives the matches), or nullptr.
  std::vector<const std::string_view*> readings;
  // 1 where a personal name ends a braille word (name_word_ends); filled with the readings.
  std::vector<std::uint8_t> word_ends;
};

// Greedy scan, left to right, longest name first; matches never overlap.
NameMatches match_names(std::span<const TextUnit> units, const NameDictionary& dictionary);
// The same into `out`, whose buffers are reused; without `with_readings`, out.readings and
// out.word_ends are left empty.
void match_names(std::span<const TextUnit> units, const NameDictionary& dictionary,
                 NameMatches& out, bool with_readings = true);

// Where the braille rules end a word inside a run of kanji names, from the name marks: a blank
// goes between a family and a given name, and between a name and the honorific or title after
// it (ヤマダ タロー サン). One item per unit, 1 when a blank follows the unit:
//   - a match of kanji only directly followed by another one (山田|花子; two dictionary words
//     of kanji, 基礎|代謝, are apart by the compound rule as well);
//   - a match of kanji only directly followed by an honorific (山田|さん, 田中|先生);
//   - a match of kanji only and one to three unmatched kanji directly followed by an
//     honorific, after each (田中|一郎|君); two kanji at least before an honorific of one
//     kanji, which one kanji may make a word with (染色 模様: 模様).
// The match must start its run of kanji or follow another match: inside a run it is taken for
// the tail of a word (色模 in 染色模様, 下御 in 天下御法度).
// An honorific is さん さま 様 くん 君 ちゃん 氏 殿 どの 先生 not followed by a kanji (様子 and
// 君主 are words). The dictionary holds words as well as names, so a dictionary word before an
// honorific (患者さん, joined by the rules) is taken for a name too.
void name_word_ends(std::span<const TextUnit> units, std::span<const std::uint8_t> marks,
                    std::vector<std::uint8_t>& out);

}  // namespace kotori::core
