// head, hhea, vhea, maxp, post, OS/2 and the hmtx / vmtx defaults after Prepare.
#include <gtest/gtest.h>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;

class HeaderTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { m_builder.Prepare(); }
  CTtfBuilder m_builder;
};

struct HeaderTableCase {
  const char* table;
  const char* expected;
};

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
  EXPECT_EQ(TableChecksum(Bytes(Inspect::Hhea(m_builder))), 0x01DD2D8Eu);
  EXPECT_EQ(Inspect::Of(m_builder).Record("hhea")->checksum, 0x01DD2D8Eu);
}

// The three glyph counts follow the cmap numbering: last glyph id + 1.
TEST_F(HeaderTablesTest, GlyphCountsFollowTheLastGlyphId) {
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
    const std::vector<LongMetric>& entries;
  };
  const std::vector<LongMetric> hmtx = Inspect::Hmtx(m_builder);
  const std::vector<LongMetric> vmtx = Inspect::Vmtx(m_builder);
  const MetricsCase cases[] = {{"hmtx", hmtx}, {"vmtx", vmtx}};
  for (const MetricsCase& c : cases) {
    SCOPED_TRACE(c.table);
    ASSERT_EQ(c.entries.size(), 11440u);
    const std::vector<std::uint8_t> bytes = Bytes(c.entries);
    EXPECT_EQ(bytes.size(), 45760u);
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

}  // namespace
