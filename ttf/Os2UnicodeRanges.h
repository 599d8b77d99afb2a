// OS/2 of the Unicode edition: the fields that describe the characters, in
// the version-1 table the default font carries (it has the Unicode ranges
// and the code page ranges, nothing later).
#pragma once

#include <cstdint>
#include <span>

#include "HeaderTables.h"
#include "UnicodeCmap.h"

struct UnicodeRangeBlock {
  char32_t first;  // inclusive
  char32_t last;
  std::uint8_t bit;  // of ulUnicodeRange1..4 taken as one 128-bit field
};

// The blocks of the OpenType ulUnicodeRange assignments, ascending.
extern const std::span<const UnicodeRangeBlock> UnicodeRangeBlocks;

// Bit 57: the font maps a code point beyond the Basic Multilingual Plane.
constexpr std::uint8_t NonPlane0Bit = 57;
// Bit 17 of ulCodePageRange1: code page 932, JIS/Japan.
constexpr std::uint32_t CodePage932 = std::uint32_t{1} << 17;

// The default font's OS/2 with the ranges of the mapped code points (the
// character map, ascending), and its first and last character indices taken
// from them.
Os2Table UnicodeEditionOs2(const Os2Table& defaultOs2, std::span<const CodePointGlyph> characterMap);
