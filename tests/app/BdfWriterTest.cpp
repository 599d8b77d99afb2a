// The BDF writer: its text to the byte for a small font, its rows read back
// by LoadBdf, and its cells as FreeType's BDF driver draws them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/split/BdfWriter.h"
#include "bdf/GlyphStore.h"
#include "tests/support/ScratchDir.h"

namespace {

// Rows given as 12-dot rows are (leftmost pixel at bit 15) in the top bits.
CellRowBits Rows16(std::initializer_list<std::uint16_t> rows) {
  CellRowBits bits{};
  std::size_t y = 0;
  for (std::uint16_t row : rows) bits[y++] = std::uint32_t{row} << 16;
  return bits;
}

// The cells of every size the writer is asked for: width and height.
struct CellShape {
  unsigned width, height;
};
constexpr CellShape CellShapes[] = {{6, 12},  {12, 12}, {4, 8},   {5, 10}, {8, 16},
                                    {16, 16}, {12, 24}, {24, 24}, {32, 32}};

// The rows of a pattern that a lost, doubled or shifted row would change.
CellRowBits PatternRows(CellShape cell, unsigned seed) {
  std::mt19937 random(seed);
  const std::uint32_t cellMask = static_cast<std::uint32_t>(0xFFFFFFFF00000000ull >> cell.width);
  CellRowBits rows{};
  for (unsigned y = 0; y < cell.height; ++y) rows[y] = static_cast<std::uint32_t>(random()) & cellMask;
  rows[0] = cellMask;                                                  // every pixel of the cell
  rows[1] = 0x80000000u;                                               // the leftmost pixel alone
  rows[2] = static_cast<std::uint32_t>(0x100000000ull >> cell.width);  // the rightmost pixel alone
  rows[cell.height - 1] = 0;
  return rows;
}
CellRowBits PatternRows(unsigned cellWidth, unsigned seed) {
  return PatternRows({cellWidth, GlyphRowCount}, seed);
}

BdfCellFont SmallFont(unsigned cellWidth) {
  BdfCellFont font;
  font.comment = "made for the writer's test";
  font.foundry = "Pellorin";
  font.family = "Test";
  font.cellWidth = cellWidth;
  font.ascent = 10;
  font.charsetRegistry = "JISX0213.2004";
  font.charsetEncoding = "1";
  return font;
}

TEST(BdfWriterTest, WritesTheCellFontText) {
  BdfCellFont font = SmallFont(6);
  font.comment = "from a font\r\nwith a line end";
  font.family = "Bi-width \"Test\"";
  font.foundry = "";
  font.AddGlyph(0x41, U'A',
                Rows16({0x0000, 0x2000, 0x5000, 0x8800, 0xF800, 0x8800, 0x8800, 0, 0, 0, 0, 0xFC00}));
  font.AddGlyph(0xB1, U'\uFF71', Rows16({0xF800, 0x0800, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  font.AddGlyph(0x7E, U'\U0002A6A5', {});
  // One line per field: what the converter's reader, FreeType and bdftopcf take.
  const std::string expected =
      "STARTFONT 2.1\n"
      "COMMENT from a fontwith a line end\n"
      "FONT -Unknown-Biwidth Test-Medium-R-Normal--12-120-75-75-C-60-JISX0213.2004-1\n"
      "SIZE 12 75 75\n"
      "FONTBOUNDINGBOX 6 12 0 -2\n"
      "STARTPROPERTIES 9\n"
      "FAMILY_NAME \"Biwidth Test\"\n"
      "PIXEL_SIZE 12\n"
      "POINT_SIZE 120\n"
      "RESOLUTION_X 75\n"
      "RESOLUTION_Y 75\n"
      "FONT_ASCENT 10\n"
      "FONT_DESCENT 2\n"
      "CHARSET_REGISTRY \"JISX0213.2004\"\n"
      "CHARSET_ENCODING \"1\"\n"
      "ENDPROPERTIES\n"
      "CHARS 3\n"
      "STARTCHAR uni0041\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 6 12 0 -2\nBITMAP\n"
      "00\n20\n50\n88\nF8\n88\n88\n00\n00\n00\n00\nFC\nENDCHAR\n"
      "STARTCHAR uniFF71\nENCODING 177\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 6 12 0 -2\nBITMAP\n"
      "F8\n08\n00\n00\n00\n00\n00\n00\n00\n00\n00\n00\nENDCHAR\n"
      "STARTCHAR u2A6A5\nENCODING 126\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 6 12 0 -2\nBITMAP\n"
      "00\n00\n00\n00\n00\n00\n00\n00\n00\n00\n00\n00\nENDCHAR\n"
      "ENDFONT\n";
  EXPECT_EQ(BdfFileText(font), expected);
  // Made in the room of another text, larger or smaller, it is the same.
  for (std::size_t roomBytes : {std::size_t{20}, expected.size(), 3 * expected.size()}) {
    SCOPED_TRACE(roomBytes);
    EXPECT_EQ(BdfFileText(font, std::string(roomBytes, 'x')), expected);
  }
}

TEST(BdfWriterTest, FullWidthRowsAndOtherAscentsChangeOnlyTheirFields) {
  BdfCellFont font = SmallFont(12);
  font.comment = "";
  font.ascent = 11;
  font.AddGlyph(0x2422, U'\u3042', Rows16({0xFFF0, 0x8010, 0x0420, 0, 0, 0, 0, 0, 0, 0, 0, 0x0010}));
  const std::string text = BdfFileText(font);
  EXPECT_EQ(text.find("COMMENT"), std::string::npos) << "no comment line without a comment";
  for (const char* line : {"\nFONT -Pellorin-Test-Medium-R-Normal--12-120-75-75-C-120-JISX0213.2004-1\n",
                           "\nFONTBOUNDINGBOX 12 12 0 -1\n", "\nFONT_ASCENT 11\nFONT_DESCENT 1\n",
                           "\nSTARTCHAR uni3042\nENCODING 9250\nSWIDTH 1000 0\nDWIDTH 12 0\n",
                           "\nBBX 12 12 0 -1\nBITMAP\nFFF0\n8010\n0420\n0000\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Another size changes the size fields and the rows' digits, two for every
// started byte of the cell's width.
TEST(BdfWriterTest, OtherSizesChangeTheSizeFieldsAndTheRowDigits) {
  BdfCellFont font = SmallFont(12);
  font.comment = "";
  font.cellHeight = 24;
  font.ascent = 21;
  CellRowBits rows{};
  rows[0] = 0xFFF00000u;
  rows[23] = 0x00100000u;
  font.AddGlyph(0x41, U'A', rows);
  std::string text = BdfFileText(font);
  for (const char* line :
       {"\nFONT -Pellorin-Test-Medium-R-Normal--24-240-75-75-C-120-JISX0213.2004-1\n",
        "\nSIZE 24 75 75\nFONTBOUNDINGBOX 12 24 0 -3\n", "\nPIXEL_SIZE 24\nPOINT_SIZE 240\n",
        "\nFONT_ASCENT 21\nFONT_DESCENT 3\n",
        "\nSWIDTH 500 0\nDWIDTH 12 0\nBBX 12 24 0 -3\nBITMAP\nFFF0\n0000\n", "\n0000\n0010\nENDCHAR\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  font.cellWidth = 24;
  rows[0] = 0xFFFFFF00u;
  font.glyphs.clear();
  font.rowBytes.clear();
  font.AddGlyph(0x2121, U'\u3000', rows);
  text = BdfFileText(font);
  EXPECT_NE(text.find("\nBITMAP\nFFFFFF\n000000\n"), std::string::npos);
  EXPECT_NE(text.find("\n000000\n001000\nENDCHAR\n"), std::string::npos);
}

// Names from a source font can be of any length; a line past 255 bytes is
// cut by LoadBdf into a second line (here a record of its own) and refused
// by FreeType. Each long field is shortened, the rest of the file is not.
TEST(BdfWriterTest, LongNamesKeepEveryLineReadable) {
  const std::string longName = std::string(300, 'N') + "BITMAP";
  // "\xC3\xA9" is one letter: a cut must not split it.
  const std::string utf8Name = std::string(1, 'x') + [] {
    std::string letters;
    for (unsigned i = 0; i < 200; ++i) letters += "\xC3\xA9";
    return letters;
  }();
  struct Case {
    const char* what;
    std::string BdfCellFont::*field;
    std::string value;
  };
  const Case cases[] = {
      {"family", &BdfCellFont::family, longName},
      {"family in UTF-8", &BdfCellFont::family, utf8Name},
      {"foundry", &BdfCellFont::foundry, longName},
      {"comment", &BdfCellFont::comment, longName},
      {"comment in UTF-8", &BdfCellFont::comment, utf8Name},
      {"registry", &BdfCellFont::charsetRegistry, longName},
      {"encoding", &BdfCellFont::charsetEncoding, longName},
  };
  ScratchDir dir;
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const Case& c : cases) {
    for (unsigned cellWidth : {6u, 12u}) {
      SCOPED_TRACE(std::string(c.what) + ", cell width " + std::to_string(cellWidth));
      BdfCellFont font = SmallFont(cellWidth);
      font.*c.field = c.value;
      font.AddGlyph(0x2121, U'\u3000', PatternRows(cellWidth, 1));
      const std::string text = BdfFileText(font);
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 255u) << text.substr(at, 40);
        const std::string line = text.substr(at, end - at);
        // No cut inside a sequence: the line is whole UTF-8 letters.
        if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80)) {
          EXPECT_EQ(line.substr(line.size() - 2), "\xC3\xA9") << line;
        }
        at = end + 1;
      }
      const std::string fileName = dir.Write("long.bdf", text);
      CGlyphStore store;
      ASSERT_TRUE(store.LoadBdf(fileName));
      EXPECT_EQ(store.size(), 1u);
      const std::uint8_t* rows = store.Find(0x2121);
      ASSERT_NE(rows, nullptr);
      const unsigned firstRow = PatternRows(cellWidth, 1)[0] >> 16;
      EXPECT_EQ(rows[0] << 8 | rows[1], cellWidth <= 8 ? firstRow >> 8 : firstRow);
      FT_Face face = nullptr;
      ASSERT_EQ(FT_New_Face(library, fileName.c_str(), 0, &face), 0);
      ASSERT_EQ(FT_Set_Charmap(face, face->charmaps[0]), 0);
      EXPECT_NE(FT_Get_Char_Index(face, 0x2121), 0u);
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(library);
}

// What LoadBdf keeps of each written glyph is its rows, a 6-dot row in the
// low byte and a 12-dot row in both, for every code the writer was given.
TEST(BdfWriterTest, LoadBdfReadsBackTheRows) {
  ScratchDir dir;
  for (const CellShape cell : CellShapes) {
    SCOPED_TRACE("cell " + std::to_string(cell.width) + " x " + std::to_string(cell.height));
    BdfCellFont font = SmallFont(cell.width);
    font.cellHeight = cell.height;
    for (unsigned i = 0; i < 300; ++i) {
      auto code = static_cast<std::uint16_t>(0x2121 + i * 37);
      font.AddGlyph(code, static_cast<char32_t>(0x4E00 + i), PatternRows(cell, i));
    }
    const std::string fileName = dir.Write("written.bdf", BdfFileText(font));
    CGlyphStore store(cell.height);
    ASSERT_TRUE(store.LoadBdf(fileName));
    ASSERT_EQ(store.size(), font.glyphs.size());
    const unsigned rowBytes = store.RowBytes();
    // The number a row's digits spell: its started bytes of pixels.
    const unsigned spelledBits = 8 * ((cell.width + 7) / 8);
    for (std::size_t index = 0; index < font.glyphs.size(); ++index) {
      const BdfCellGlyph& glyph = font.glyphs[index];
      const CellRowBits written = PatternRows(cell, static_cast<unsigned>(index));
      const std::uint8_t* rows = store.Find(glyph.code);
      ASSERT_NE(rows, nullptr) << glyph.code;
      for (unsigned y = 0; y < cell.height; ++y) {
        std::uint32_t stored = 0;
        for (unsigned at = 0; at < rowBytes; ++at) stored = stored << 8 | rows[rowBytes * y + at];
        const std::uint32_t expected = static_cast<std::uint32_t>(written[y] >> (32 - spelledBits));
        EXPECT_EQ(stored, expected) << "code " << glyph.code << " row " << y;
      }
    }
  }
}

// FreeType's BDF driver, which honours the boxes and advances the converter
// skips, draws each written glyph as the rows say, in a cell whose top row
// is the ascent above the baseline.
TEST(BdfWriterTest, FreeTypeDrawsTheCells) {
  ScratchDir dir;
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  for (const CellShape cell : CellShapes) {
    const unsigned cellWidth = cell.width;
    for (int ascent : {static_cast<int>(cell.height) - 2, static_cast<int>(cell.height) - 3}) {
      SCOPED_TRACE("cell " + std::to_string(cellWidth) + " x " + std::to_string(cell.height) + ", ascent " +
                   std::to_string(ascent));
      BdfCellFont font = SmallFont(cellWidth);
      font.cellHeight = cell.height;
      font.ascent = ascent;
      for (unsigned i = 0; i < 20; ++i) {
        font.AddGlyph(static_cast<std::uint16_t>(0x2121 + i), U'\u4E00' + i, PatternRows(cell, 7 * i));
      }
      const std::string fileName = dir.Write("written.bdf", BdfFileText(font));
      FT_Face face = nullptr;
      ASSERT_EQ(FT_New_Face(library, fileName.c_str(), 0, &face), 0);
      const char* encoding = nullptr;
      const char* registry = nullptr;
      ASSERT_EQ(FT_Get_BDF_Charset_ID(face, &encoding, &registry), 0);
      EXPECT_STREQ(registry, "JISX0213.2004");
      EXPECT_STREQ(encoding, "1");
      ASSERT_EQ(face->num_fixed_sizes, 1);
      EXPECT_EQ(face->available_sizes[0].height, static_cast<FT_Short>(cell.height));
      ASSERT_EQ(FT_Set_Charmap(face, face->charmaps[0]), 0);
      ASSERT_EQ(FT_Select_Size(face, 0), 0);
      for (std::size_t index = 0; index < font.glyphs.size(); ++index) {
        const BdfCellGlyph& glyph = font.glyphs[index];
        const CellRowBits rows = PatternRows(cell, 7 * static_cast<unsigned>(index));
        ASSERT_EQ(FT_Load_Char(face, glyph.code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0) << glyph.code;
        const FT_GlyphSlot slot = face->glyph;
        EXPECT_EQ(slot->advance.x >> 6, static_cast<long>(cellWidth));
        EXPECT_EQ(slot->bitmap_left, 0);
        EXPECT_EQ(slot->bitmap_top, ascent);
        ASSERT_EQ(slot->bitmap.rows, cell.height);
        ASSERT_EQ(slot->bitmap.width, cellWidth);
        for (unsigned y = 0; y < cell.height; ++y) {
          const unsigned char* line =
              slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
          std::uint32_t drawn = 0;
          for (int at = 0; at < 4; ++at) drawn = drawn << 8 | (at < slot->bitmap.pitch ? line[at] : 0);
          EXPECT_EQ(drawn, rows[y]) << "code " << glyph.code << " row " << y;
        }
      }
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(library);
}

}  // namespace
