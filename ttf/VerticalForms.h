// Vertical forms: the glyphs that vertical text takes in place of a
// character's own, made from its full-width image.
//
// Unicode's vertical orientation property marks the characters that a
// vertical line must not simply stand upright: Tr ones (brackets, the long
// vowel mark, the wave dash, ...) are turned a quarter turn clockwise, and of
// the Tu ones the small kana and the punctuation move towards the upper right
// of their cell, where vertical text expects them. The edition names them by
// Shift_JIS code (FontEdition.h); each gets a glyph id after the last
// double-byte code's, in the order given, whatever the inputs, so that every
// font of the edition numbers its glyphs alike. GSUB's vert and vrt2 features
// lead from each character's glyph to its vertical form.
//
// The one rule for the moves, in whole pixels: with the ink box's centre
// (cx, cy) measured from the cell's top left corner, the ink moves d pixels
// right and d pixels up, d = cy - cx rounded up (none when that is below 0:
// the ink already lies up and right of the cell's diagonal); then back just
// enough to keep the box inside its bound, the whole cell for small kana and
// the upper right quadrant for punctuation (a box larger than the quadrant
// keeps to its right and top edges). The move reflects the box's centre in
// the cell's diagonal from the top left to the bottom right corner: a
// small kana that sits low in its horizontal cell sits as far to the right in
// the vertical one.
#pragma once

#include <array>
#include <cstdint>

#include "BitmapTables.h"

enum class VerticalTransform : std::uint8_t {
  QuarterTurn,            // Tr: the image turned a quarter turn clockwise
  ShiftedInCell,          // small kana: the rule above, bound by the cell
  ShiftedToUpperQuadrant  // 、。，． and the spacing sound marks: bound by the upper right quadrant
};

// A character that has a vertical form: its Shift_JIS code, which is a
// double-byte one (a half-width character is set sideways by the layout
// engine, not given a form), and how the form is made.
struct VerticalForm {
  std::uint16_t sjisCode;
  VerticalTransform transform;
};

// A full-width image of any size as rows, top to bottom: `side` rows of
// `side` pixels, pixel x of a row at bit 31 - x. The other bits are not
// pixels and are always 0 in what these functions return.
struct CellImage {
  unsigned side = 0;
  std::array<std::uint32_t, MaxFontPixels> rows{};
};

// A 12-dot full-width image as rows, top to bottom: pixel x of a row at bit
// 15 - x, as the glyph store's 16-bit rows hold a 12-dot glyph. Bits 3 to 0
// are not pixels and are always 0 in what these functions return.
using CellRows = std::array<std::uint16_t, ImageHeight>;

// The image of the vertical form made from a character's image.
CellImage VerticalFormImage(const CellImage& image, VerticalTransform transform);
CellRows VerticalFormImage(const CellRows& image, VerticalTransform transform);
