// The em and the extents that several tables share, in font units.
//
// The font is a 12-pixel bitmap font on an em of 256 units: the ascender and
// the descender span the em, a full-width glyph advances one em and a
// half-width one half of it, and vertical text advances one em per glyph.
#pragma once

#include <cstdint>

constexpr std::uint16_t UnitsPerEm = 256;
constexpr std::int16_t Ascender = 220;
// Below the baseline, as a distance: hhea and OS/2's typo field negate it.
constexpr std::int16_t Descender = 36;
static_assert(Ascender + Descender == UnitsPerEm);

constexpr std::uint16_t FullWidthAdvance = UnitsPerEm;
constexpr std::uint16_t HalfWidthAdvance = UnitsPerEm / 2;
constexpr std::uint16_t VerticalAdvance = UnitsPerEm;

// The default font as a whole: what tests, fuzz targets and benchmarks check
// a written font against.
constexpr std::uint32_t FontFileLength = 299124;
constexpr std::uint32_t FontGlyphCount = 11440;
