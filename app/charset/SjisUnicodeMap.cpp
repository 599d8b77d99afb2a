#include "SjisUnicodeMap.h"

namespace {

// Written by scripts/unicode-readings from glibc's converter: its readings
// and the added ones, ascending by code point.
constexpr UnicodeCharacter Characters[] = {
#include "SjisUnicodeCharacters.inc"
};

}  // namespace

std::span<const UnicodeCharacter> SjisX0213UnicodeCharacters() {
  return Characters;
}
