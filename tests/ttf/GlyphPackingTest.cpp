// AddGlyph: the glyph's metrics entries and its packed image, and nothing else.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;
using Rows = std::array<std::uint8_t, 24>;

// Rows as the glyph store holds them: each 16-bit row value high byte first.
Rows RowsOf(const std::array<std::uint16_t, 12>& values) {
  // Row r fills bytes 2r and 2r + 1: row 1 of the letter A, 0x0030, becomes 00 30 in bytes 2 and
  // 3. Copying the values straight from memory would swap the pair on a little-endian machine.
  Rows rows{};
  for (unsigned r = 0; r < 12; ++r) {
    rows[2 * r] = static_cast<std::uint8_t>(values[r] >> 8);
    rows[2 * r + 1] = static_cast<std::uint8_t>(values[r]);
  }
  return rows;
}

// Repeats one value in all twelve rows, so 0x00FC inks the six pixels of a single-byte glyph and
// nothing else.
Rows Filled(std::uint16_t value) {
  std::array<std::uint16_t, 12> values;
  values.fill(value);
  return RowsOf(values);
}

// GoogleTest builds a new fixture, and so a new builder, for each test. Cases looped over inside
// one test share that builder and need another Prepare where they expect an empty image array.
class GlyphPackingTest : public ::testing::Test {
 protected:
  void SetUp() override { m_builder.Prepare(); }

  // position is a byte offset into the image array, not a glyph id. Nothing checks the range, so
  // position + size must stay within the array.
  std::vector<std::uint8_t> Slot(std::uint32_t position, std::uint32_t size) const {
    const std::vector<std::uint8_t>& images = Inspect::ImageArray(m_builder);
    return std::vector<std::uint8_t>(images.begin() + position, images.begin() + position + size);
  }
  // An entry is a big-endian advance followed by a bearing: 00 80 00 00 means advance 128, bearing
  // 0. A glyph id past the table makes at() throw, which fails the test.
  std::string HmtxEntry(unsigned glyphId) const { return Hex(Bytes(Inspect::Hmtx(m_builder).at(glyphId))); }
  std::string VmtxEntry(unsigned glyphId) const { return Hex(Bytes(Inspect::Vmtx(m_builder).at(glyphId))); }

  CTtfBuilder m_builder;
};

// The position follows from the glyph id. Glyph 0 has no image, ids 1 to 159 take 9 bytes each and
// later ids 18. So id 34 starts at 33 * 9 = 297, and id 1570 at 1431 + (1570 - 160) * 18 = 26811.
struct WorkedExample {
  const char* name;
  std::uint16_t code;
  std::array<std::uint16_t, 12> rows;
  unsigned glyphId;
  std::uint32_t position;
  const char* slot;
  const char* hmtx;
};

// Rows run on across byte borders. In the letter A, rows 0 to 2 give 000000, 001100 and 010010, so
// the first byte is 00 and the second is 1100 0100, or C4.
const WorkedExample WorkedExamples[] = {
    {"letter A, 0x41",
     0x41,
     {0x0000, 0x0030, 0x0048, 0x0084, 0x0084, 0x00FC, 0x0084, 0x0084, 0x0084, 0x0000, 0x0000, 0x0000},
     34,
     297,
     "00 C4 A1 87 F8 61 84 00 00",
     "00 80 00 00"},
    {"frame with a diagonal, 0x889F",
     0x889F,
     {0xFFF0, 0x8010, 0xC010, 0xA010, 0x9010, 0x8810, 0x8410, 0x8210, 0x8110, 0x8090, 0x8050, 0xFFF0},
     1570,
     26811,
     "FF F8 01 C0 1A 01 90 18 81 84 18 21 81 18 09 80 5F FF",
     "01 00 00 00"},
};

TEST_F(GlyphPackingTest, WorkedExamplesFillTheirSlotAndMetricsOnly) {
  for (const WorkedExample& c : WorkedExamples) {
    SCOPED_TRACE(c.name);
    // Without this, the first glyph's pixels would still be in the array when the second case
    // expects zeros outside its own slot.
    m_builder.Prepare();
    const std::vector<LongMetric> hmtxBefore = Inspect::Hmtx(m_builder);
    const Rows rows = RowsOf(c.rows);
    ASSERT_TRUE(m_builder.AddGlyph(c.code, rows.data()));

    // 6 by 12 pixels are 72 bits, or 9 bytes; 12 by 12 are 144 bits, or 18 bytes.
    const std::uint32_t size = c.code < 0x100 ? 9 : 18;
    EXPECT_EQ(Hex(Slot(c.position, size)), c.slot);
    EXPECT_EQ(HmtxEntry(c.glyphId), c.hmtx);
    EXPECT_EQ(VmtxEntry(c.glyphId), "01 00 00 00");

    // Everything outside the slot and the glyph's entries is as Prepare left it.
    std::vector<std::uint8_t> images = Inspect::ImageArray(m_builder);
    std::fill(images.begin() + c.position, images.begin() + c.position + size, 0);
    EXPECT_TRUE(std::all_of(images.begin(), images.end(), [](std::uint8_t b) { return b == 0; }));
    std::vector<LongMetric> hmtx = Inspect::Hmtx(m_builder);
    // The entry of 0x41 did change, from advance 256 to 128, so the earlier one goes back in
    // before the whole tables are compared.
    hmtx[c.glyphId] = hmtxBefore[c.glyphId];
    EXPECT_EQ(Hex(Bytes(hmtx)), Hex(Bytes(hmtxBefore)));
  }
}

// A single-byte glyph that never arrives keeps the full-width default.
TEST_F(GlyphPackingTest, NeighbourOfAPlacedHalfWidthGlyphKeepsFullWidth) {
  const Rows rows = Filled(0x00FC);
  ASSERT_TRUE(m_builder.AddGlyph(0x41, rows.data()));
  EXPECT_EQ(HmtxEntry(34), "00 80 00 00");
  EXPECT_EQ(HmtxEntry(35), "01 00 00 00");
  EXPECT_EQ(HmtxEntry(0), "01 00 00 00");
}

// The rows meet at the change of slot size: 0xDF is id 159 at 158 * 9 = 1422, and id 160 begins
// the 18-byte slots at 1431.
struct BoundCase {
  std::uint16_t code;
  unsigned glyphId;
  std::uint32_t position;
  std::uint32_t size;
  const char* hmtx;
};

// The first and last code of each block; 0xFCFC fills the last 18 bytes.
const BoundCase BoundCases[] = {
    {0x0020, 1, 0, 9, "00 80 00 00"},
    {0x00DF, 159, 1422, 9, "00 80 00 00"},
    {0x8140, 160, 1431, 18, "01 00 00 00"},
    {0xFCFC, 11439, 204471 - 18, 18, "01 00 00 00"},
};

TEST_F(GlyphPackingTest, BlockBoundsLandInTheirSlots) {
  for (const BoundCase& c : BoundCases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    m_builder.Prepare();
    const Rows ink = Filled(0xFFFF);
    ASSERT_TRUE(m_builder.AddGlyph(c.code, ink.data()));
    const std::vector<std::uint8_t>& images = Inspect::ImageArray(m_builder);
    // Scanning the whole array catches a glyph that spills past its slot or lands in a
    // neighbouring one.
    for (std::uint32_t at = 0; at < images.size(); ++at) {
      const bool inSlot = at >= c.position && at < c.position + c.size;
      // Ink rows put every pixel bit in, so only the slot turns to FF.
      ASSERT_EQ(images[at], inSlot ? 0xFF : 0x00) << "image array position " << at;
    }
    EXPECT_EQ(HmtxEntry(c.glyphId), c.hmtx);
  }
}

TEST_F(GlyphPackingTest, CodesWithoutGlyphChangeNothing) {
  // These sample the gaps: single bytes below 0x20, from 0x7F to 0x9F and from 0xE0 up, then
  // double-byte codes whose lead byte (0x80, 0xA0, 0xDF, 0xFD) or trail byte (0x00, 0x7F, 0xFD) is
  // outside the blocks.
  const std::uint16_t codes[] = {0x0000, 0x001F, 0x007F, 0x009F, 0x00E0, 0x00FF, 0x0100, 0x8100,
                                 0x817F, 0x81FD, 0x80FC, 0xA040, 0xDFFC, 0xFD40, 0xFFFF};
  const std::vector<std::uint8_t> images = Inspect::ImageArray(m_builder);
  const std::vector<std::uint8_t> hmtx = Bytes(Inspect::Hmtx(m_builder));
  const std::vector<std::uint8_t> vmtx = Bytes(Inspect::Vmtx(m_builder));
  // Full ink makes a stray write visible, which blank rows would not.
  const Rows ink = Filled(0xFFFF);
  for (std::uint16_t code : codes) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
    EXPECT_FALSE(m_builder.AddGlyph(code, ink.data()));
    EXPECT_TRUE(Inspect::ImageArray(m_builder) == images);
    EXPECT_TRUE(Bytes(Inspect::Hmtx(m_builder)) == hmtx);
    EXPECT_TRUE(Bytes(Inspect::Vmtx(m_builder)) == vmtx);
  }
}

struct UnusedBitsCase {
  const char* name;
  std::uint16_t code;
  // Used for all twelve rows; it must hold only bits outside the glyph, since the slot is expected
  // to be all zero.
  std::uint16_t row;
  std::uint32_t position;
  std::uint32_t size;
};

// Bits outside a glyph's width must not reach the image.
const UnusedBitsCase UnusedBitsCases[] = {
    {"single-byte: the whole first byte", 0x41, 0xFF00, 297, 9},
    {"single-byte: bits 1 and 0 of the second byte", 0x41, 0x0003, 297, 9},
    {"single-byte: both at once", 0xDF, 0xFF03, 1422, 9},
    {"double-byte: the low 4 bits", 0x889F, 0x000F, 26811, 18},
};

TEST_F(GlyphPackingTest, BitsOutsideTheGlyphDoNotReachTheImage) {
  for (const UnusedBitsCase& c : UnusedBitsCases) {
    SCOPED_TRACE(c.name);
    m_builder.Prepare();
    const Rows rows = Filled(c.row);
    ASSERT_TRUE(m_builder.AddGlyph(c.code, rows.data()));
    EXPECT_EQ(Hex(Slot(c.position, c.size)), Hex(std::vector<std::uint8_t>(c.size, 0)));
  }
}

// The image format read back pixel by pixel: rows top to bottom, pixels left
// to right, one bit each from the most significant bit, no row padding.
bool ImagePixel(const std::vector<std::uint8_t>& slot, unsigned width, unsigned x, unsigned y) {
  // Pixel 2 of row 1 in the letter A is bit 1 * 6 + 2 = 8, the top bit of the second byte, C4, so
  // it is set.
  const unsigned bit = y * width + x;
  return (slot[bit / 8] >> (7 - bit % 8)) & 1;
}

bool RowPixel(const Rows& rows, bool singleByte, unsigned x, unsigned y) {
  const unsigned value = rows[2 * y] << 8 | rows[2 * y + 1];
  // Single-byte pixels sit in bits 7 to 2 of the row value, double-byte pixels in bits 15 to 4. A
  // single-byte row 0x0084 therefore has pixels 0 and 5 set.
  return singleByte ? (value >> (7 - x)) & 1 : (value >> (15 - x)) & 1;
}

TEST_F(GlyphPackingTest, RandomBitmapsReadBackPixelForPixel) {
  struct Glyph {
    std::uint16_t code;
    std::uint32_t position;
  };
  // 0x7E and 0xA0 have adjoining slots because the codes between them have no glyph. The same
  // holds for 0x9FFC and 0xE040: 31 lead bytes with 188 glyphs each put 0xE040 at slot 5828.
  const Glyph glyphs[] = {{0x20, 0},
                          {0x7E, 9 * 94},
                          {0xA0, 9 * 95},
                          {0x8140, 1431},
                          {0x9FFC, 1431 + 18 * 5827},
                          {0xE040, 1431 + 18 * 5828}};
  // The fixed seed gives the same bitmaps on every run, so a failing round can be repeated.
  std::mt19937 random(12);
  for (const Glyph& glyph : glyphs) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(testing::Message()
                   << "code 0x" << std::hex << glyph.code << std::dec << ", round " << round);
      Rows rows;
      // Bits outside the glyph are random too. With no Prepare between rounds, each bitmap must
      // also clear the pixels of the one before.
      for (std::uint8_t& byte : rows) byte = static_cast<std::uint8_t>(random());
      ASSERT_TRUE(m_builder.AddGlyph(glyph.code, rows.data()));
      const bool singleByte = glyph.code < 0x100;
      const unsigned width = singleByte ? 6 : 12;
      const std::vector<std::uint8_t> slot = Slot(glyph.position, singleByte ? 9 : 18);
      for (unsigned y = 0; y < 12; ++y) {
        for (unsigned x = 0; x < width; ++x) {
          ASSERT_EQ(ImagePixel(slot, width, x, y), RowPixel(rows, singleByte, x, y))
              << "x " << x << " y " << y;
        }
      }
    }
  }
}

TEST_F(GlyphPackingTest, CodeGivenTwiceKeepsTheLastGlyph) {
  const Rows frame = RowsOf(WorkedExamples[1].rows);
  const Rows blank{};
  ASSERT_TRUE(m_builder.AddGlyph(0x889F, frame.data()));
  // If new pixels were merely OR-ed into the slot, the frame would survive this blank glyph.
  ASSERT_TRUE(m_builder.AddGlyph(0x889F, blank.data()));
  EXPECT_EQ(Hex(Slot(26811, 18)), Hex(std::vector<std::uint8_t>(18, 0)));

  const Rows letter = RowsOf(WorkedExamples[0].rows);
  ASSERT_TRUE(m_builder.AddGlyph(0x41, Filled(0x00FC).data()));
  ASSERT_TRUE(m_builder.AddGlyph(0x41, letter.data()));
  EXPECT_EQ(Hex(Slot(297, 9)), WorkedExamples[0].slot);
  EXPECT_EQ(HmtxEntry(34), "00 80 00 00");
}

}  // namespace
