// FreeType, a real font reader, loads the written font and renders through its
// Shift_JIS character map exactly the pixels that AddGlyph was given.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace {

using Rows = std::array<std::uint8_t, 24>;

// Reads the expected pixel from the two bytes of row y, high byte first. Pixel 0 of a single-byte
// glyph is bit 7 and pixel 5 is bit 2, so its first byte is never looked at; a 12-dot row runs
// from bit 15 to bit 4.
bool RowPixel(const Rows& rows, bool singleByte, unsigned x, unsigned y) {
  const unsigned value = rows[2 * y] << 8 | rows[2 * y + 1];
  return singleByte ? (value >> (7 - x)) & 1 : (value >> (15 - x)) & 1;
}

// The font is written once for the suite, and s_glyphs keeps the rows it was made from as the
// expected picture. Each test then opens its own library and face on that file, so a charmap or
// size selected in one does not carry over to another.
class FreeTypeClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new ScratchDir;
    s_glyphs = new std::map<std::uint16_t, Rows>;
    std::vector<std::uint16_t> codes = {0x20, 0x41, 0x7E, 0xA0, 0xDF, 0x8140, 0x889F, 0x9FFC, 0xE040, 0xFCFC};
    // The fixed seed gives the same codes and pixels on each run.
    std::mt19937 random(2024);
    // Some codes of the ranges drawn at random as well.
    while (codes.size() < 40) {
      const auto code = static_cast<std::uint16_t>(random());
      // BlankCode is kept out so that the blank-rendering test has a covered code without ink.
      if (code != BlankCode && code >= 0x100 && IsCovered(code)) codes.push_back(code);
    }
    CTtfBuilder builder;
    builder.Prepare();
    for (std::uint16_t code : codes) {
      Rows rows;
      // The bits beyond the glyph's width are random too, so a font that took them for pixels
      // would fail the comparison.
      for (std::uint8_t& byte : rows) byte = static_cast<std::uint8_t>(random());
      ASSERT_TRUE(builder.AddGlyph(code, rows.data())) << std::hex << code;
      (*s_glyphs)[code] = rows;
    }
    ASSERT_TRUE(builder.WriteFile(s_folder->File("zelmio12.ttf")));
  }
  static void TearDownTestSuite() {
    delete s_glyphs;
    delete s_folder;
  }

  void SetUp() override {
    ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
    ASSERT_EQ(FT_New_Face(m_library, s_folder->File("zelmio12.ttf").c_str(), 0, &m_face), 0);
  }
  void TearDown() override {
    // The face goes first, because closing the library also frees its faces. The null checks
    // matter since TearDown runs even after SetUp has failed.
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }

  // States the lead and trail rule on its own instead of consulting the builder's range table.
  static bool IsCovered(std::uint16_t code) {
    const unsigned lead = code >> 8, trail = code & 0xFF;
    const bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    return leadOk && trailOk;
  }

  // A code of the ranges that no glyph was given for.
  static constexpr std::uint16_t BlankCode = 0x8141;

  static ScratchDir* s_folder;
  static std::map<std::uint16_t, Rows>* s_glyphs;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

ScratchDir* FreeTypeClientTest::s_folder = nullptr;
std::map<std::uint16_t, Rows>* FreeTypeClientTest::s_glyphs = nullptr;

TEST_F(FreeTypeClientTest, FaceHasTheGlyphsStrikesAndFamily) {
  EXPECT_EQ(m_face->num_glyphs, FT_Long{FontGlyphCount});
  ASSERT_EQ(m_face->num_fixed_sizes, 2);
  // FreeType gives ppem in 64ths of a pixel, so 768 stands for 12.
  EXPECT_EQ(m_face->available_sizes[0].y_ppem >> 6, 12);
  EXPECT_EQ(m_face->available_sizes[1].y_ppem >> 6, 13);
  ASSERT_NE(m_face->family_name, nullptr);
  EXPECT_STREQ(m_face->family_name, "Zelmio-12");
  EXPECT_EQ(FT_Select_Charmap(m_face, FT_ENCODING_SJIS), 0);
}

struct StrikeCase {
  unsigned ppem;
  int bearingX;           // both kinds of glyph
  int singleByteAdvance;  // pixels
  int doubleByteAdvance;
};

// The 13-ppem strike shows the same images one pixel further right.
const StrikeCase StrikeCases[] = {{12, 0, 6, 12}, {13, 1, 7, 13}};

TEST_F(FreeTypeClientTest, RendersExactlyTheGivenPixels) {
  // Codes passed to FT_Load_Char are read through the selected charmap, so this must come before
  // any load.
  ASSERT_EQ(FT_Select_Charmap(m_face, FT_ENCODING_SJIS), 0);
  for (const StrikeCase& strike : StrikeCases) {
    // A width of 0 means the same as the height.
    ASSERT_EQ(FT_Set_Pixel_Sizes(m_face, 0, strike.ppem), 0);
    for (const auto& [code, rows] : *s_glyphs) {
      SCOPED_TRACE(testing::Message() << strike.ppem << " ppem, code 0x" << std::hex << code);
      ASSERT_EQ(FT_Load_Char(m_face, code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0);
      // The face has one slot that the next load overwrites, so these references hold for this
      // glyph only.
      const FT_GlyphSlot slot = m_face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      const bool singleByte = code < 0x100;
      const unsigned width = singleByte ? 6 : 12;
      ASSERT_EQ(bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
      ASSERT_EQ(bitmap.width, width);
      ASSERT_EQ(bitmap.rows, 12u);
      EXPECT_EQ(slot->bitmap_left, strike.bearingX);
      // The top row is 10 pixels above the baseline in both strikes, leaving 2 of the 12 rows
      // below it.
      EXPECT_EQ(slot->bitmap_top, 10);
      EXPECT_EQ(slot->advance.x >> 6, singleByte ? strike.singleByteAdvance : strike.doubleByteAdvance);
      for (unsigned y = 0; y < 12; ++y) {
        for (unsigned x = 0; x < width; ++x) {
          // Pitch is a signed byte count, so y is made signed before the multiplication.
          const std::uint8_t* line = bitmap.buffer + static_cast<int>(y) * bitmap.pitch;
          // The leftmost pixel is the top bit: x = 9 is bit 6 of byte 1.
          const bool ink = (line[x / 8] >> (7 - x % 8)) & 1;
          ASSERT_EQ(ink, RowPixel(rows, singleByte, x, y)) << "x " << x << " y " << y;
        }
      }
    }
  }
}

TEST_F(FreeTypeClientTest, CodeWithoutGlyphRendersBlank) {
  ASSERT_EQ(FT_Select_Charmap(m_face, FT_ENCODING_SJIS), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(m_face, 0, 12), 0);
  for (std::uint16_t code : {BlankCode, std::uint16_t{0x42}}) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    // Makes sure that neither code was given ink.
    ASSERT_EQ(s_glyphs->count(code), 0u);
    // A nonzero index shows that the code has a glyph of its own, blank rather than missing.
    ASSERT_NE(FT_Get_Char_Index(m_face, code), 0u);
    ASSERT_EQ(FT_Load_Char(m_face, code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0);
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      for (int i = 0; i < bitmap.pitch; ++i) {
        ASSERT_EQ(bitmap.buffer[static_cast<int>(y) * bitmap.pitch + i], 0) << "row " << y;
      }
    }
  }
}

}  // namespace
