// The em of an edition and the lengths in font units that the header and
// metrics tables take from it.
//
// An edition names its em by one of these (FontEdition.h); the steps of head,
// hhea, vhea, OS/2, post, hmtx and vmtx read every font-unit value they write
// from it, so that an edition on another em changes no step.
#pragma once

#include <algorithm>
#include <cstdint>

#include "FontSize.h"

// head's box around every glyph, in font units.
struct GlyphBox {
  std::int16_t xMin;
  std::int16_t yMin;
  std::int16_t xMax;
  std::int16_t yMax;
  friend constexpr bool operator==(const GlyphBox&, const GlyphBox&) = default;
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
  friend constexpr bool operator==(const EmMetrics&, const EmMetrics&) = default;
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

// The bitmap em of another size: 256 units still, with the ascender in the
// same proportion to the font's ascent as at 12 pixels (220 units for 10 of
// 12 rows: 264 x ascent / pixels, rounded, at most the em), the descender
// the rest of the em, and the box's bottom one unit short of it, as at 12.
// Every other length is a share of the em, and stays.
constexpr EmMetrics BitmapEmFor(const FontSize& size) {
  EmMetrics em = BitmapEm;
  const int ascender =
      std::min<int>(em.unitsPerEm, (264 * size.Ascent() + size.Pixels() / 2) / size.Pixels());
  em.ascender = static_cast<std::int16_t>(ascender);
  em.descender = static_cast<std::int16_t>(em.unitsPerEm - ascender);
  em.glyphBox.yMin = static_cast<std::int16_t>(em.descender > 0 ? 1 - em.descender : 0);
  em.glyphBox.yMax = static_cast<std::int16_t>(ascender);
  return em;
}
static_assert(BitmapEmFor(TwelveDots) == BitmapEm);

// The outline edition's em: whole pixels of the font's cell, each
// unitsPerPixel units square, so that at every multiple of the pixel size
// a pixel of the outlines covers whole device pixels. The cell's ascent and
// descent are the strikes'; the bitmap em's other lengths, scaled to the
// pixel size, become the nearest whole pixel, one at least for a line (at
// 12 pixels the subscript offset 92/256 of 12 is 4.3, the strikeout 0.6 and
// 3.1, the underline -0.8 and 0.9). The box is the cell's until the
// outlines give their own.
constexpr EmMetrics PixelEm(std::int16_t unitsPerPixel, const FontSize& size = TwelveDots) {
  const auto pixels = [unitsPerPixel](int count) { return static_cast<std::int16_t>(count * unitsPerPixel); };
  // A length of the bitmap em in whole pixels of this size.
  const auto share = [&size](int bitmapUnits) {
    return (bitmapUnits * static_cast<int>(size.Pixels()) + BitmapEm.unitsPerEm / 2) / BitmapEm.unitsPerEm;
  };
  const auto line = [&share](int bitmapUnits) { return std::max(1, share(bitmapUnits)); };
  const int n = static_cast<int>(size.Pixels());
  const int ascent = static_cast<int>(size.Ascent());
  const int descent = static_cast<int>(size.Descent());
  return {
      .unitsPerEm = static_cast<std::uint16_t>(pixels(n)),
      .ascender = pixels(ascent),
      .descender = pixels(descent),
      .fullWidthAdvance = static_cast<std::uint16_t>(pixels(n)),
      .halfWidthAdvance = static_cast<std::uint16_t>(pixels(n / 2)),
      .verticalAdvance = static_cast<std::uint16_t>(pixels(n)),
      .glyphBox = {.xMin = 0, .yMin = pixels(-descent), .xMax = pixels(n), .yMax = pixels(ascent)},
      .scriptSize = pixels(n / 2),
      .subscriptYOffset = pixels(share(BitmapEm.subscriptYOffset)),
      .strikeoutSize = pixels(line(BitmapEm.strikeoutSize)),
      .strikeoutPosition = pixels(share(BitmapEm.strikeoutPosition)),
      .underlinePosition = pixels(-line(-BitmapEm.underlinePosition)),
      .underlineThickness = pixels(line(BitmapEm.underlineThickness)),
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
