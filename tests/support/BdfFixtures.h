// BDF files for the tests, written by the product's own BdfFileText (which
// split writes its files with and whose text its tests pin down): glyphs of
// known pixels in the fixed 12-row cell, as the converter's inputs or as a
// Unicode source for split. Files that must break the rules of the format
// are spelled out by the tests that need them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"

namespace bdf_fixture {

struct Glyph {
  std::uint16_t code;  // the ENCODING (a Unicode font's code point)
  unsigned width;      // dots: 6 or 12
  // Top row first; the leftmost dot is bit 15.
  std::array<std::uint16_t, GlyphRowCount> rows;

  // The row as the converter's glyph store keeps it: the number the file
  // spells, so a 6-dot row sits in the low byte.
  std::uint16_t StoredRow(unsigned y) const {
    return static_cast<std::uint16_t>(width <= 8 ? rows[y] >> 8 : rows[y]);
  }
  bool Ink(unsigned x, unsigned y) const { return (rows[y] >> (15 - x)) & 1; }
};

// A picture that differs from seed to seed and from row to row, so that a
// glyph in the wrong cell or a row out of place shows. The leftmost dot of
// every row is ink: no picture is blank, and one drawn a dot off shows.
// The seed is the code unless given; a width other than 6 or 12 throws.
Glyph PatternGlyph(std::uint16_t code, unsigned width, std::uint32_t seed);
inline Glyph PatternGlyph(std::uint16_t code, unsigned width) {
  return PatternGlyph(code, width, code);
}

// The CHARSET_REGISTRY and CHARSET_ENCODING that a font says it has.
struct Charset {
  std::string registry;
  std::string encoding;
};

// What a font made for the input of `role` says: JIS X0201 for Roman and
// Katakana, JIS X0213 plane 1 and plane 2 for the planes, so that the
// command line's check of the inputs finds nothing to say.
Charset InputCharset(InputRole role);

// What a Unicode font says: the fonts that split takes.
Charset UnicodeCharset();

// A 12-pixel font of these glyphs, in this order, whose cells lie 10 rows
// above the baseline and 2 below. All glyphs share one width (12 when there
// are none); glyphs of two widths throw, as no BDF cell font holds them.
std::string Text(const std::vector<Glyph>& glyphs, const Charset& charset);

// Text(glyphs, InputCharset(role)).
std::string InputText(InputRole role, const std::vector<Glyph>& glyphs);

// A small Unicode font for split, 12 dots wide: the letter A, whose ink
// fits the half-width cell it goes to, and the hiragana あ for a full-width
// one.
std::string SmallUnicodeSourceText();

}  // namespace bdf_fixture
