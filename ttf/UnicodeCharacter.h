// What the Unicode edition of the font is told about its characters: which
// Unicode text each Shift_JIS code stands for. The driver hands over the
// readings of the system's converter as plain data, so the builder itself
// knows nothing of character sets.
#pragma once

#include <cstdint>
#include <vector>

struct UnicodeCharacter {
  std::uint16_t sjisCode;
  char32_t first;
  // 0, unless Unicode writes the character as a base and a mark (a kana with
  // the semi-voiced mark, a letter with a tone mark, ...): the font then
  // reaches its glyph through a ligature instead of the character map.
  char32_t second;
};

using UnicodeCharacters = std::vector<UnicodeCharacter>;
