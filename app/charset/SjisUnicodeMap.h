// Which Unicode text each Shift_JIS X0213 code of the font stands for, as the
// system's converter reads it: the same converter (glibc's SHIFT_JISX0213)
// through which the text renderer and the font test turn text into codes, so
// that what a program asks the Unicode edition for is what they would draw.
//
// The readings are kept with the source (SjisUnicodeCharacters.inc, which
// scripts/unicode-readings takes from the converter) and built in: neither
// building nor converting loads the converter or needs its modules, and the
// font does not change with the machine that builds it. A test compares the
// table with the converter wherever the converter is installed.
#pragma once

#include <span>

#include "ttf/UnicodeCharacter.h"

// Every code of the font's ranges that the converter knows, one or two code
// points each; then the code points U+005C and U+007E for the single-byte
// codes 0x5C and 0x7E, which the converter reads as YEN SIGN and OVERLINE,
// because a Japanese terminal font is expected to draw the backslash and the
// tilde there too; and the combining semi-voiced mark U+309A for the spacing
// one (0x814B), as JIS X0213 has no code of its own for it. Ascending by
// (first) code point.
std::span<const UnicodeCharacter> SjisX0213UnicodeCharacters();
