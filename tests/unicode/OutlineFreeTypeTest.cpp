// FreeType draws the outline edition's outlines alone (no embedded bitmaps,
// no hinting): at 12 pixels exactly the strike's bitmap of every glyph, and
// at 24, 36 and 48 pixels the bitmap with each pixel a solid square, even
// with antialiasing on, since every edge lies on a device pixel's edge.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "UnicodeFonts.h"
#include "app/charset/SjisVerticalForms.h"
#include "ttf/FontMetrics.h"

namespace unicode_test {
namespace {

// The default font's glyphs and the vertical forms after them.
constexpr unsigned GlyphCount = FontGlyphCount + SjisX0213VerticalFormCount;

// A pixel by its column and its row counted up from the baseline: the
// square [x, x + 1) x [y, y + 1) of the glyph's device space.
using Pixel = std::pair<int, int>;

struct Drawn {
  std::set<Pixel> ink;
  unsigned greyPixels = 0;
};

Drawn Read(const FT_GlyphSlot slot) {
  Drawn drawn;
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      bool ink = false;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        ink = (line[column / 8] >> (7 - column % 8)) & 1;
      } else {
        const unsigned char value = line[column];
        drawn.greyPixels += value != 0 && value != 255;
        ink = value >= 128;
      }
      if (ink)
        drawn.ink.emplace(slot->bitmap_left + static_cast<int>(column),
                          slot->bitmap_top - 1 - static_cast<int>(row));
    }
  }
  return drawn;
}

class OutlineFreeType : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
    ASSERT_EQ(FT_New_Face(m_library, Fonts().patternOutlineFont.c_str(), 0, &m_face), 0);
    ASSERT_TRUE(FT_IS_SCALABLE(m_face)) << "no outlines";
    ASSERT_TRUE(FT_HAS_FIXED_SIZES(m_face)) << "the strikes are gone";
  }
  void TearDown() override {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }

  // The 12-ppem strike's picture of the glyph.
  std::set<Pixel> Strike(FT_UInt glyph) {
    EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, 0, 12), 0);
    EXPECT_EQ(FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO), 0);
    EXPECT_EQ(m_face->glyph->format, FT_GLYPH_FORMAT_BITMAP) << "glyph " << glyph;
    return Read(m_face->glyph).ink;
  }

  Drawn Outline(FT_UInt glyph, unsigned pixelSize, bool antialias) {
    EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, 0, pixelSize), 0);
    const FT_Int32 load = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING |
                          (antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    EXPECT_EQ(FT_Load_Glyph(m_face, glyph, load), 0);
    EXPECT_EQ(m_face->glyph->format, FT_GLYPH_FORMAT_OUTLINE) << "glyph " << glyph;
    EXPECT_EQ(FT_Render_Glyph(m_face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO), 0);
    return Read(m_face->glyph);
  }

  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

TEST_F(OutlineFreeType, EveryGlyphAtTwelvePixelsIsItsBitmap) {
  ASSERT_EQ(m_face->num_glyphs, FT_Long{GlyphCount});
  unsigned same = 0;
  for (FT_UInt glyph = 0; glyph < static_cast<FT_UInt>(m_face->num_glyphs); ++glyph) {
    const std::set<Pixel> strike = Strike(glyph);
    const Drawn outline = Outline(glyph, 12, false);
    if (outline.ink == strike) {
      ++same;
    } else {
      ADD_FAILURE() << "glyph " << glyph << ": " << outline.ink.size() << " ink pixels, the strike "
                    << strike.size();
    }
  }
  EXPECT_EQ(same, GlyphCount);
}

TEST_F(OutlineFreeType, AtEveryMultipleEachPixelBecomesASolidSquare) {
  for (unsigned k : {2u, 3u, 4u}) {
    unsigned same = 0;
    for (FT_UInt glyph = 0; glyph < static_cast<FT_UInt>(m_face->num_glyphs); ++glyph) {
      std::set<Pixel> enlarged;
      for (const auto& [x, y] : Strike(glyph)) {
        for (unsigned dy = 0; dy < k; ++dy) {
          for (unsigned dx = 0; dx < k; ++dx) enlarged.emplace(x * int(k) + int(dx), y * int(k) + int(dy));
        }
      }
      const Drawn outline = Outline(glyph, 12 * k, true);
      EXPECT_EQ(outline.greyPixels, 0u) << "glyph " << glyph << " at " << 12 * k << " px";
      same += outline.ink == enlarged;
    }
    EXPECT_EQ(same, GlyphCount) << "at " << 12 * k << " px";
  }
}

// Inputs that give no glyph still give a font FreeType reads, with its
// strikes. Since no glyph has a contour, FreeType takes it for the
// bitmap-only font it then is.
TEST_F(OutlineFreeType, AFontWithoutInkIsReadAsItsStrikes) {
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(m_library, Fonts().emptyOutlineFont.c_str(), 0, &face), 0);
  EXPECT_EQ(face->num_glyphs, FT_Long{GlyphCount});
  EXPECT_TRUE(FT_HAS_FIXED_SIZES(face));
  EXPECT_FALSE(FT_IS_SCALABLE(face));
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 12), 0);
  for (FT_UInt glyph = 0; glyph < static_cast<FT_UInt>(face->num_glyphs); glyph += 97) {
    ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO), 0);
    EXPECT_TRUE(Read(face->glyph).ink.empty()) << "glyph " << glyph;
  }
  FT_Done_Face(face);
}

}  // namespace
}  // namespace unicode_test
