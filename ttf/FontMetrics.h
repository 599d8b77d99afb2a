// The em of an edition and the lengths in font units that the header and
// metrics tables take from it.
//
// An edition names its em by one of these (FontEdition.h); the steps of head,
// hhea, vhea, OS/2, post, hmtx and vmtx read every font-unit value they write
// from it, so that an edition on another em changes no step.
#pragma once

#include <cstdint>

// head's box around every glyph, in font units.
struct GlyphBox {
  std::int16_t xMin;
  std::int16_t yMin;
  std::int16_t xMax;
  std::int16_t yMax;
};

struct EmMetrics {
  std::uint16_t unitsPerEm;
  std::int16_t ascender;
  // Below the baseline, as a distance: hhea and OS/2's typo field negate it.
  std::int16_t descender;
  std::uint16_t fullWidthAdvance;
  std::uint16_t halfWidthAdvance;
  std::uint16_t verticalAdvance;
  GlyphBox glyphBox;
  // OS/2's sub- and superscript sizes (x and y alike), its subscript
  // offset and its strikeout; post's underline.
  std::int16_t scriptSize;
  std::int16_t subscriptYOffset;
  std::int16_t strikeoutSize;
  std::int16_t strikeoutPosition;
  std::int16_t underlinePosition;
  std::int16_t underlineThickness;
};

// The bitmap editions' em: a 12-pixel font on 256 units. The ascender and
// the descender span the em, a full-width glyph advances one em and a
// half-width one half of it, and vertical text advances one em per glyph.
constexpr EmMetrics BitmapEm = {
    .unitsPerEm = 256,
    .ascender = 220,
    .descender = 36,
    .fullWidthAdvance = 256,
    .halfWidthAdvance = 128,
    .verticalAdvance = 256,
    // yMin is one unit short of the descender (-36): fonts already installed
    // carry -35, and the file stays byte for byte what they are.
    .glyphBox = {.xMin = 0, .yMin = -35, .xMax = 255, .yMax = 220},
    .scriptSize = 128,
    .subscriptYOffset = 92,
    .strikeoutSize = 13,
    .strikeoutPosition = 66,
    .underlinePosition = -17,
    .underlineThickness = 19,
};
static_assert(BitmapEm.ascender + BitmapEm.descender == BitmapEm.unitsPerEm);
static_assert(BitmapEm.halfWidthAdvance * 2 == BitmapEm.fullWidthAdvance);

// The outline edition's em: whole pixels of the 12-pixel cell, each
// unitsPerPixel units square, so that at every multiple of 12 ppem a pixel
// of the outlines covers whole device pixels. The cell's ascent and descent
// are the strikes' (10 and 2 pixels); the bitmap em's other lengths, scaled
// to 12 pixels, become the nearest whole pixel (the subscript offset 92/256
// of 12 is 4.3, the strikeout 0.6 and 3.1, the underline -0.8 and 0.9). The
// box is the cell's until the outlines give their own.
constexpr EmMetrics PixelEm(std::int16_t unitsPerPixel) {
  const auto pixels = [unitsPerPixel](int count) { return static_cast<std::int16_t>(count * unitsPerPixel); };
  return {
      .unitsPerEm = static_cast<std::uint16_t>(pixels(12)),
      .ascender = pixels(10),
      .descender = pixels(2),
      .fullWidthAdvance = static_cast<std::uint16_t>(pixels(12)),
      .halfWidthAdvance = static_cast<std::uint16_t>(pixels(6)),
      .verticalAdvance = static_cast<std::uint16_t>(pixels(12)),
      .glyphBox = {.xMin = 0, .yMin = pixels(-2), .xMax = pixels(12), .yMax = pixels(10)},
      .scriptSize = pixels(6),
      .subscriptYOffset = pixels(4),
      .strikeoutSize = pixels(1),
      .strikeoutPosition = pixels(3),
      .underlinePosition = pixels(-1),
      .underlineThickness = pixels(1),
  };
}

// Font units per pixel of the outline edition. 100 is the pixel-font
// convention; fewer units make smaller coordinates, and a smaller WOFF2.
constexpr std::int16_t OutlineUnitsPerPixel = 64;
constexpr EmMetrics OutlineEm = PixelEm(OutlineUnitsPerPixel);

// The default font as a whole: what tests, fuzz targets, benchmarks and the
// installer check a written font against.
constexpr std::uint32_t FontFileLength = 299124;
constexpr std::uint32_t FontGlyphCount = 11440;
