// Which Unicode text each Shift_JIS X0213 code of the font stands for, as the
// system's converter reads it: the same converter (glibc's SHIFT_JISX0213)
// through which the text renderer and the font test turn text into codes, so
// that what a program asks the Unicode edition for is what they would draw.
//
// The readings are taken from the converter when the program is built (by
// sjis-unicode-table) and built in: a conversion then neither loads the
// converter nor depends on the converter's modules being installed.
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
