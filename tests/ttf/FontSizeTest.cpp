// The rules that make every size's strikes, scaled sizes and em from its
// pixels and ascent: at 12 the font the converter has always written (the
// golden bytes pin that), elsewhere the same rules.
#include <gtest/gtest.h>

#include <vector>

#include "ttf/BitmapTables.h"
#include "ttf/FontMetrics.h"
#include "ttf/FontSize.h"

namespace {

TEST(FontSizeTest, ScaledSizesFollowTheTwelveDotOnesAndLeaveOutTheStrikes) {
  struct Case {
    unsigned pixels;
    std::vector<unsigned> sizes;
  };
  const Case cases[] = {
      {12, {11, 14, 15, 16, 19, 21, 24, 27, 29, 32, 35, 36, 37, 48, 64, 80, 96}},
      // 15 x 10/12 and 16 x 10/12 both round to 13: once.
      {10, {9, 12, 13, 16, 18, 20, 23, 24, 27, 29, 30, 31, 40, 53, 67, 80}},
      // 16 x 14/12 rounds to 19, 14 x 14/12 to 16: neither is a strike (14, 15).
      {14, {13, 16, 18, 19, 22, 25, 28, 32, 34, 37, 41, 42, 43, 56, 75, 93, 112}},
      {16, {15, 19, 20, 21, 25, 28, 32, 36, 39, 43, 47, 48, 49, 64, 85, 107, 128}},
      // 11 x 24/12 is 22, 96 x 24/12 is 192.
      {24, {22, 28, 30, 32, 38, 42, 48, 54, 58, 64, 70, 72, 74, 96, 128, 160, 192}},
      // 96 x 32/12 is 256, past a byte.
      {32, {29, 37, 40, 43, 51, 56, 64, 72, 77, 85, 93, 96, 99, 128, 171, 213}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    std::uint8_t sizes[ScaledSizeCount];
    const unsigned count = ScaledSizesFor(MakeFontSize(c.pixels), sizes);
    EXPECT_EQ(std::vector<unsigned>(sizes, sizes + count), c.sizes);
  }
}

TEST(FontSizeTest, TheAscentComesFromTheFontOrTheRuleAndTwelveKeepsItsOwn) {
  struct Case {
    unsigned pixels;
    long fontAscent;
    unsigned ascent;
  };
  const Case cases[] = {
      {12, 11, 10}, {12, -1, 10},  // 12 keeps 10 rows whatever its files say
      {16, 14, 14}, {16, -1, 13},  // N - N/6 rounded without FONT_ASCENT
      {10, -1, 8},  {14, -1, 12}, {24, -1, 20},
      {32, -1, 27}, {16, 0, 13},  {16, 17, 13},  // outside the cell: the rule's
      {16, 16, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixels) + " pixels, FONT_ASCENT " + std::to_string(c.fontAscent));
    const FontSize size = MakeFontSize(c.pixels, c.fontAscent);
    EXPECT_EQ(size.Pixels(), c.pixels);
    EXPECT_EQ(size.Ascent(), c.ascent);
  }
}

TEST(FontSizeTest, EveryEmSpansItsCell) {
  for (unsigned pixels = MinFontPixels; pixels <= MaxFontPixels; pixels += 2) {
    for (unsigned ascent = pixels / 2; ascent <= pixels; ++ascent) {
      SCOPED_TRACE(std::to_string(pixels) + " pixels, ascent " + std::to_string(ascent));
      const FontSize size = MakeFontSize(pixels, static_cast<long>(ascent));
      const EmMetrics bitmap = BitmapEmFor(size);
      EXPECT_EQ(bitmap.ascender + bitmap.descender, bitmap.unitsPerEm);
      EXPECT_LE(bitmap.glyphBox.yMin, 0);
      const EmMetrics pixel = PixelEm(OutlineUnitsPerPixel, size);
      EXPECT_EQ(pixel.unitsPerEm, pixels * OutlineUnitsPerPixel);
      EXPECT_EQ(pixel.ascender, static_cast<int>(size.Ascent() * OutlineUnitsPerPixel));
      EXPECT_EQ(pixel.ascender + pixel.descender, pixel.unitsPerEm);
      EXPECT_EQ(pixel.halfWidthAdvance * 2, pixel.fullWidthAdvance);
      EXPECT_GE(pixel.underlineThickness, OutlineUnitsPerPixel);
    }
  }
  EXPECT_EQ(PixelEm(OutlineUnitsPerPixel), OutlineEm);
  EXPECT_EQ(BitmapEmFor(TwelveDots), BitmapEm);
}

}  // namespace
