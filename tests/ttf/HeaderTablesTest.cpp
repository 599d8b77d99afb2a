// head, hhea, vhea, maxp, post, OS/2 and the hmtx / vmtx defaults after Prepare.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;

// No test adds a glyph to m_builder: the expected head bytes hold a checksum adjustment taken over
// the whole font, which placed pixels would alter.
class HeaderTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { m_builder.Prepare(); }
  CTtfBuilder m_builder;
};

struct HeaderTableCase {
  const char* table;
  const char* expected;
};

// Values are big-endian, on the default em of 256 units. In hhea, 00 DC is the ascender 220 and FF
// DC the descender -36, while vhea holds that descent as a positive 00 24. The closing 2C B0 of
// both is 11440, the number of metrics entries.
const HeaderTableCase HeaderTableCases[] = {
    {"head",
     // checkSumAdjustment BC696F5C: the font without glyphs sums to the
     // magic value with it.
     "00 01 00 00 00 01 00 00 BC 69 6F 5C 5F 0F 3C F5 "
     "00 0B 01 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 FF DD 00 FF 00 DC 00 00 00 0C "
     "00 01 00 01 00 00"},
    {"hhea",
     "00 01 00 00 00 DC FF DC 00 00 01 00 00 00 00 01 "
     "00 FF 00 01 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 2C B0"},
    {"vhea",
     "00 01 00 00 00 DC 00 24 00 00 01 00 00 00 00 00 "
     "01 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 "
     "00 00 2C B0"},
    {"maxp",
     "00 01 00 00 2C B0 00 CA 00 19 00 63 00 06 00 02 "
     "00 10 10 00 00 96 00 00 04 00 01 65 00 01 00 01"},
    {"post",
     "00 03 00 00 00 00 00 00 FF EF 00 13 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    // Vendor "Ruk " at 58, fsSelection REGULAR, first and last codes 0x20 and
    // 0xFCFC, the Japanese code page bit 17.
    {"OS/2",
     "00 01 00 80 01 90 00 05 00 00 00 80 00 80 00 00 "
     "00 5C 00 80 00 80 00 00 00 DC 00 0D 00 42 00 00 "
     "02 0B 06 09 07 02 05 08 02 04 00 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 52 75 6B 20 00 40 "
     "00 20 FC FC 00 DC FF DC 00 00 00 DC 00 24 00 02 "
     "00 00 00 00 00 00"},
};

// Each table as its directory record finds it in the font: its bytes, and
// so its length.
TEST_F(HeaderTablesTest, EachTableHoldsItsBytesAndLength) {
  const FontTables font = Inspect::Of(m_builder);
  for (const HeaderTableCase& c : HeaderTableCases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(Hex(font.Table(c.table)), c.expected);
  }
}

// The directory checksum of hhea that a finished file carries.
TEST_F(HeaderTablesTest, HheaChecksumIsThatOfTheFinishedFont) {
  // The checksum is the 32-bit sum of the table's big-endian words: 00010000 + 00DCFFDC + 00000100
  // + 00000001 + 00FF0001 + 00002CB0 = 01DD2D8E. The table is 36 bytes long, a multiple of four,
  // so no padding enters the sum.
  EXPECT_EQ(TableChecksum(Bytes(Inspect::Hhea(m_builder))), 0x01DD2D8Eu);
  // The directory record has to agree with the table itself; a change to hhea that did not reach
  // its record would fail here.
  EXPECT_EQ(Inspect::Of(m_builder).Record("hhea")->checksum, 0x01DD2D8Eu);
}

// The three glyph counts follow the cmap numbering: last glyph id + 1.
TEST_F(HeaderTablesTest, GlyphCountsFollowTheLastGlyphId) {
  // Ids start at 0, so a last id of 11439 means 11440 glyphs. The two ASSERT lines stop the test
  // if the numbering itself has moved, before the table fields are compared with it.
  ASSERT_EQ(Inspect::Eblc(m_builder).bitmapSizeTables[0].endGlyphIndex, 11439u);
  ASSERT_EQ(FontGlyphCount, 11440u);
  EXPECT_EQ(Inspect::Maxp(m_builder).numGlyphs, 11440);
  EXPECT_EQ(Inspect::Hhea(m_builder).numberOfHMetrics, 11440);
  EXPECT_EQ(Inspect::Vhea(m_builder).numOfLongVerMetrics, 11440);
}

// Before any glyph arrives every entry of both tables is advance 256,
// bearing 0, glyph 0 included.
TEST_F(HeaderTablesTest, MetricsHoldOneFullWidthEntryPerGlyph) {
  struct MetricsCase {
    const char* table;
    // Being a reference, this needs vectors that outlive the cases array, which is why hmtx and
    // vmtx are named locals below.
    const std::vector<LongMetric>& entries;
  };
  const std::vector<LongMetric> hmtx = Inspect::Hmtx(m_builder);
  const std::vector<LongMetric> vmtx = Inspect::Vmtx(m_builder);
  const MetricsCase cases[] = {{"hmtx", hmtx}, {"vmtx", vmtx}};
  for (const MetricsCase& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(c.entries.size(), 11440u);
    const std::vector<std::uint8_t> bytes = Bytes(c.entries);
    // 11440 entries of 4 bytes each, so LongMetric must serialize without padding.
    EXPECT_EQ(bytes.size(), 45760u);
    // The byte count stands for "no deviating entry found". The loop replaces it with the offset
    // of the first entry that differs, and dividing that by 4 gives the glyph id for the message,
    // so a wrong table yields one failure instead of thousands.
    std::size_t firstOther = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
      if (bytes[at] != 0x01 || bytes[at + 1] != 0x00 || bytes[at + 2] != 0x00 || bytes[at + 3] != 0x00) {
        firstOther = at;
        break;
      }
    }
    EXPECT_EQ(firstOther, bytes.size()) << "entry " << firstOther / 4 << " is not 01 00 00 00";
  }
}

// An edition on another em: every font-unit value of head, hhea, vhea, OS/2,
// post, hmtx and vmtx is the em's, and the strikes, which count pixels, stay
// byte for byte the bitmap em's.
TEST(EditionEmTest, EveryFontUnitValueComesFromTheEditionsEm) {
  // Starting from the default edition leaves the em as the one difference between the two
  // builders, which the strike comparison at the end depends on.
  FontEdition edition = DefaultEdition();
  // Designated initializers must follow the declaration order of the members. The vertical
  // advance, 1100, differs from the full-width advance, 1200, so a vmtx filled with the horizontal
  // advance would be noticed.
  edition.em = {.unitsPerEm = 1200,
                .ascender = 1000,
                .descender = 200,
                .fullWidthAdvance = 1200,
                .halfWidthAdvance = 600,
                .verticalAdvance = 1100,
                .glyphBox = {.xMin = 0, .yMin = -200, .xMax = 1150, .yMax = 1000},
                .scriptSize = 600,
                .subscriptYOffset = 431,
                .strikeoutSize = 61,
                .strikeoutPosition = 309,
                .underlinePosition = -80,
                .underlineThickness = 89};
  // 0xF0 in both bytes of a row sets pixels for either width: four of six in the single-byte glyph
  // and eight of twelve in the double-byte one. The strikes compared below therefore hold real
  // ink.
  std::uint8_t ink[24];
  std::fill(std::begin(ink), std::end(ink), 0xF0);
  CTtfBuilder scaled;
  scaled.Prepare(edition);
  CTtfBuilder bitmap;
  bitmap.Prepare();
  // One half-width and one full-width glyph go into both builders, so that the metrics of placed
  // glyphs can be checked and the image data stays comparable.
  for (std::uint16_t code : {0x41, 0x8140}) {
    ASSERT_TRUE(scaled.AddGlyph(code, ink));
    ASSERT_TRUE(bitmap.AddGlyph(code, ink));
  }

  const HeadTable head = Inspect::Head(scaled);
  const HheaTable hhea = Inspect::Hhea(scaled);
  const VheaTable vhea = Inspect::Vhea(scaled);
  const Os2Table os2 = Inspect::Os2(scaled);
  const PostTable post = Inspect::Post(scaled);
  const std::vector<LongMetric> hmtx = Inspect::Hmtx(scaled);
  const std::vector<LongMetric> vmtx = Inspect::Vmtx(scaled);
  ASSERT_EQ(hmtx.size(), 11440u);
  ASSERT_EQ(vmtx.size(), 11440u);
  // The int members take signed and unsigned table fields alike, so -200 can be compared directly
  // rather than as 0xFF38.
  struct FieldCase {
    const char* field;
    int value;
    int expected;
  };
  // The edition gives the descender as a positive 200. It must turn negative in hhea.descender and
  // sTypoDescender but stay positive in vhea.descent and usWinDescent. Some fields are derived:
  // minRightSideBearing is 1200 - 1150 = 50, and yMaxExtent is 1000 + 200 = 1200. The unplaced
  // 0x42 keeps the full-width 1200 although its code is single-byte.
  const FieldCase cases[] = {
      {"head.unitsPerEm", head.unitsPerEm, 1200},
      {"head.xMin", head.xMin, 0},
      {"head.yMin", head.yMin, -200},
      {"head.xMax", head.xMax, 1150},
      {"head.yMax", head.yMax, 1000},
      {"hhea.ascender", hhea.ascender, 1000},
      {"hhea.descender", hhea.descender, -200},
      {"hhea.advanceWidthMax", hhea.advanceWidthMax, 1200},
      {"hhea.minRightSideBearing", hhea.minRightSideBearing, 50},
      {"hhea.xMaxExtent", hhea.xMaxExtent, 1150},
      {"vhea.ascent", vhea.ascent, 1000},
      {"vhea.descent", vhea.descent, 200},
      {"vhea.advanceHeightMax", vhea.advanceHeightMax, 1100},
      {"vhea.yMaxExtent", vhea.yMaxExtent, 1200},
      {"OS/2.xAvgCharWidth", os2.xAvgCharWidth, 600},
      {"OS/2.ySubscriptXSize", os2.ySubscriptXSize, 600},
      {"OS/2.ySubscriptYSize", os2.ySubscriptYSize, 600},
      {"OS/2.ySubscriptYOffset", os2.ySubscriptYOffset, 431},
      {"OS/2.ySuperscriptXSize", os2.ySuperscriptXSize, 600},
      {"OS/2.ySuperscriptYSize", os2.ySuperscriptYSize, 600},
      {"OS/2.ySuperscriptYOffset", os2.ySuperscriptYOffset, 1000},
      {"OS/2.yStrikeoutSize", os2.yStrikeoutSize, 61},
      {"OS/2.yStrikeoutPosition", os2.yStrikeoutPosition, 309},
      {"OS/2.sTypoAscender", os2.sTypoAscender, 1000},
      {"OS/2.sTypoDescender", os2.sTypoDescender, -200},
      {"OS/2.usWinAscent", os2.usWinAscent, 1000},
      {"OS/2.usWinDescent", os2.usWinDescent, 200},
      {"post.underlinePosition", post.underlinePosition, -80},
      {"post.underlineThickness", post.underlineThickness, 89},
      {"hmtx of a placed half-width glyph", hmtx[scaled.LookupGlyphId(0x41)].advance, 600},
      {"hmtx of a placed full-width glyph", hmtx[scaled.LookupGlyphId(0x8140)].advance, 1200},
      {"hmtx of a glyph not placed", hmtx[scaled.LookupGlyphId(0x42)].advance, 1200},
      {"vmtx of a placed glyph", vmtx[scaled.LookupGlyphId(0x41)].advance, 1100},
      {"vmtx of a glyph not placed", vmtx[scaled.LookupGlyphId(0x42)].advance, 1100},
  };
  // EXPECT rather than ASSERT lets the loop go on, so one run names all the fields that are wrong.
  for (const FieldCase& c : cases) EXPECT_EQ(c.value, c.expected) << c.field;

  const FontTables scaledFont = Inspect::Of(scaled);
  const FontTables bitmapFont = Inspect::Of(bitmap);
  // These tables describe and hold the bitmaps, measured in pixels, so a font-unit value from the
  // 1200-unit em that slipped into one would break the equality.
  for (const char* strikeTable : {"EBLC", "EBSC", "EBDT"}) {
    EXPECT_TRUE(scaledFont.Table(strikeTable) == bitmapFont.Table(strikeTable)) << strikeTable;
  }
}

}  // namespace
