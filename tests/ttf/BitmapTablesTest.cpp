// EBLC, EBSC and the EBDT header after Prepare, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;

class BitmapTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { m_builder.Prepare(); }
  CTtfBuilder m_builder;
};

bool AllZero(const std::vector<std::uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

TEST_F(BitmapTablesTest, EblcHeaderAnnouncesTwoStrikes) {
  EXPECT_EQ(Hex(Bytes(Inspect::Eblc(m_builder).header)), "00 02 00 00 00 00 00 02");
  // The header, the two size tables, then the two strikes' index blocks.
  EXPECT_EQ(Inspect::Of(m_builder).Record("EBLC")->length, 8u + 2 * 48 + 2 * 56);
}

struct BitmapSizeCase {
  const char* strike;
  unsigned index;
  const char* expected;
};

// The 13-ppem strike keeps widthMax 12 and vert maxBeforeBL -12 (F4): its
// images are the 12-pixel ones in a larger cell.
const BitmapSizeCase BitmapSizeCases[] = {
    {"12 ppem", 0,
     "00 00 00 68 00 00 00 38 00 00 00 02 00 00 00 00 "  // offset 104, 56 bytes, 2 subtables
     "0A FE 0C 01 00 00 00 00 0A FE 00 00 "              // hori
     "0A FE 0C 00 01 00 00 00 F4 00 00 00 "              // vert
     "00 01 2C AF 0C 0C 01 01"},                         // glyphs 1..11439, ppem, bitDepth, flags
    {"13 ppem", 1,
     "00 00 00 A0 00 00 00 38 00 00 00 02 00 00 00 00 "  // offset 160
     "0A FD 0C 01 00 00 01 00 0A FD 00 00 "
     "0A FD 0C 00 01 00 00 00 F4 00 00 00 "
     "00 01 2C AF 0D 0D 01 01"},
};

TEST_F(BitmapTablesTest, EachBitmapSizeTableHoldsItsBytes) {
  for (const BitmapSizeCase& c : BitmapSizeCases) {
    SCOPED_TRACE(c.strike);
    EXPECT_EQ(Hex(Bytes(Inspect::Eblc(m_builder).bitmapSizeTables[c.index])), c.expected);
  }
}

struct IndexBlockCase {
  const char* strike;
  unsigned index;
  const char* expected;
};

// Both strikes share the subtable array and the image offsets and sizes
// (4 / 9 and 1435 / 18); only their metrics differ.
const IndexBlockCase IndexBlockCases[] = {
    {"12 ppem", 0,
     "00 01 00 9F 00 00 00 10 00 A0 2C AF 00 00 00 24 "  // glyphs 1..159 at 16, 160..11439 at 36
     "00 02 00 05 00 00 00 04 00 00 00 09 0C 06 00 0A 06 FD 00 0C "
     "00 02 00 05 00 00 05 9B 00 00 00 12 0C 0C 00 0A 0C FA 00 0C"},
    {"13 ppem", 1,
     "00 01 00 9F 00 00 00 10 00 A0 2C AF 00 00 00 24 "
     "00 02 00 05 00 00 00 04 00 00 00 09 0C 06 01 0A 07 FD 00 0D "
     "00 02 00 05 00 00 05 9B 00 00 00 12 0C 0C 01 0A 0D FA 00 0D"},
};

TEST_F(BitmapTablesTest, EachStrikeIndexBlockHoldsItsBytes) {
  for (const IndexBlockCase& c : IndexBlockCases) {
    SCOPED_TRACE(c.strike);
    EXPECT_EQ(Hex(Bytes(Inspect::Eblc(m_builder).indexBlocks[c.index])), c.expected);
  }
}

// The single-byte block opens the image array, right after EBDT's 4-byte
// header; the double-byte block follows it, and the array ends with it.
TEST_F(BitmapTablesTest, ImageBlocksFollowOneAnother) {
  const StrikeIndexBlock block = Inspect::Eblc(m_builder).indexBlocks[0];
  EXPECT_EQ(block.singleByteSubTable.imageDataOffset, 4u);
  EXPECT_EQ(block.doubleByteSubTable.imageDataOffset, 4u + 159 * 9);
  EXPECT_EQ(Inspect::ImageArray(m_builder).size(), 159u * 9 + 11280u * 18);
}

TEST_F(BitmapTablesTest, EbscHeaderAndLength) {
  EXPECT_EQ(Hex(Bytes(Inspect::Ebsc(m_builder).header)), "00 02 00 00 00 00 00 11");
  EXPECT_EQ(Inspect::Of(m_builder).Record("EBSC")->length, 484u);
}

struct ScaleCase {
  int ppem;
  int ascender;  // 10 x ppem / 12, rounded half up
};

// 15, 21 and 27 end in exactly one half: 13, 18, 23 and not 12, 17, 22.
const ScaleCase ScaleCases[ScaledSizeCount] = {
    {11, 9},  {14, 12}, {15, 13}, {16, 13}, {19, 16}, {21, 18}, {24, 20}, {27, 23}, {29, 24},
    {32, 27}, {35, 29}, {36, 30}, {37, 31}, {48, 40}, {64, 53}, {80, 67}, {96, 80},
};

std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value);
}

TEST_F(BitmapTablesTest, EachScaleRecordCarriesItsSizeAndScaledAscender) {
  const EbscTable ebsc = Inspect::Ebsc(m_builder);
  for (unsigned i = 0; i < ScaledSizeCount; ++i) {
    const ScaleCase& c = ScaleCases[i];
    SCOPED_TRACE(testing::Message() << "record " << i << ", " << c.ppem << " ppem");
    const std::vector<std::uint8_t> bytes = Bytes(ebsc.bitmapScales[i]);
    const std::uint8_t A = Byte(c.ascender), descender = Byte(c.ascender - c.ppem), s = Byte(c.ppem);
    // clang-format off
    const std::vector<std::uint8_t> expected = {
        A, descender, s, 1, 0, 0, 0, 0, A, descender, 0, 0,             // hori
        A, descender, s, 0, 1, 0, 0, 0, Byte(-c.ppem), 0, 0, 0,         // vert
        s, s, 12, 12,                                                   // ppem, substitute 12 ppem
    };
    // clang-format on
    EXPECT_EQ(Hex(bytes), Hex(expected));
  }
}

TEST_F(BitmapTablesTest, ScaleRecordsAsStored) {
  const EbscTable ebsc = Inspect::Ebsc(m_builder);
  EXPECT_EQ(Hex(Bytes(ebsc.bitmapScales[0])),
            "09 FE 0B 01 00 00 00 00 09 FE 00 00 09 FE 0B 00 01 00 00 00 F5 00 00 00 0B 0B 0C 0C");
  const BitmapScale& largest = ebsc.bitmapScales[ScaledSizeCount - 1];
  EXPECT_EQ(Byte(largest.hori.descender), 0xF0);
  EXPECT_EQ(Byte(largest.vert.maxBeforeBL), 0xA0);
  // The table ends with the last record.
  EXPECT_EQ(Inspect::Of(m_builder).Table("EBSC").size(), 8u + 28 * ScaledSizeCount);
}

TEST_F(BitmapTablesTest, EbdtHeaderAndBlankImages) {
  EXPECT_EQ(Hex(Bytes(Inspect::Ebdt(m_builder))), "00 02 00 00");
  EXPECT_EQ(Inspect::Of(m_builder).Record("EBDT")->length, 4u + 204471);
  const std::vector<std::uint8_t> images = Inspect::ImageArray(m_builder);
  EXPECT_EQ(images.size(), 204471u);
  EXPECT_TRUE(AllZero(images));
}

// A conversion starts from blank images, whatever the one before it placed.
TEST_F(BitmapTablesTest, PrepareBlanksImagesOfAnEarlierConversion) {
  std::uint8_t ink[24];
  std::fill(std::begin(ink), std::end(ink), 0xFF);
  ASSERT_TRUE(m_builder.AddGlyph(0x41, ink));
  ASSERT_TRUE(m_builder.AddGlyph(0xFCFC, ink));
  m_builder.Prepare();

  const std::vector<std::uint8_t> images = Inspect::ImageArray(m_builder);
  EXPECT_EQ(images.size(), 204471u);
  EXPECT_TRUE(AllZero(images));
  EXPECT_EQ(Hex(Bytes(Inspect::Eblc(m_builder).indexBlocks[1])), IndexBlockCases[1].expected);
  EXPECT_EQ(Hex(Bytes(Inspect::Ebsc(m_builder).bitmapScales[0])),
            "09 FE 0B 01 00 00 00 00 09 FE 00 00 09 FE 0B 00 01 00 00 00 F5 00 00 00 0B 0B 0C 0C");
  CTtfBuilder fresh;
  fresh.Prepare();
  EXPECT_TRUE(m_builder.Serialise() == fresh.Serialise());
}

}  // namespace
