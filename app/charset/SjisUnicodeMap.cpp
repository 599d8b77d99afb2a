#include "SjisUnicodeMap.h"

namespace {

// Written by sjis-unicode-table when the program is built: the converter's
// readings and the added ones, ascending by code point.
constexpr UnicodeCharacter Characters[] = {
#include "app/SjisUnicodeCharacters.inc"
};

}  // namespace

std::span<const UnicodeCharacter> SjisX0213UnicodeCharacters() {
  return Characters;
}
