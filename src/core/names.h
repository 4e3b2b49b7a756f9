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
};

// Greedy scan, left to right, longest name first; matches never overlap.
NameMatches match_names(std::span<const TextUnit> units, const NameDictionary& dictionary);
// The same into `out`, whose buffers are reused; without `with_readings`, out.readings is
// left empty.
void match_names(std::span<const TextUnit> units, const NameDictionary& dictionary,
                 NameMatches& out, bool with_readings = true);

}  // namespace kotori::core
