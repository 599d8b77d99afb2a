// The code ranges, the glyph numbering, the cmap pieces and the glyph lookup.
#include <gtest/gtest.h>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;

// Each test gets its own builder, prepared but given no glyphs, since the cmap depends on the code
// ranges and not on which glyphs have ink. Table contents are checked in the serialised bytes,
// while the lookups ask the builder itself.
class CmapTableTest : public ::testing::Test {
 protected:
  void SetUp() override { m_builder.Prepare(); }

  // The cmap table as it lies in the file.
  std::vector<std::uint8_t> CmapTableBytes() const { return Inspect::Of(m_builder).Table("cmap"); }

  CTtfBuilder m_builder;
};

TEST(SjisCodeRangesTest, EntriesFollowTheLeadAndTrailByteRule) {
  struct EntryCase {
    unsigned entry;
    std::uint16_t start;
    std::uint16_t end;
  };
  const EntryCase cases[] = {
      {0, 0x0020, 0x007E},   {1, 0x00A0, 0x00DF},   {2, 0x8140, 0x817E},  {3, 0x8180, 0x81FC},
      {62, 0x9F40, 0x9F7E},  {63, 0x9F80, 0x9FFC},  {64, 0xE040, 0xE07E}, {65, 0xE080, 0xE0FC},
      {120, 0xFC40, 0xFC7E}, {121, 0xFC80, 0xFCFC},
  };
  // Two single-byte ranges plus two for each of the 60 lead bytes (31 from 0x81 to 0x9F, 29 from
  // 0xE0 to 0xFC). Lead number j, counted from 0, owns entries 2 + 2j and 3 + 2j: 0x9F is j = 30,
  // hence 62 and 63. This must hold before the cases index up to 121.
  ASSERT_EQ(SjisCodeRangeCount, 122);
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry);
    EXPECT_EQ(SjisCodeRanges[c.entry].start, c.start);
    EXPECT_EQ(SjisCodeRanges[c.entry].end, c.end);
  }
  unsigned codes = 0;
  for (unsigned entry = 0; entry < SjisCodeRangeCount; ++entry) {
    // Both ends belong to the range, hence the 1. The sum is 95 + 64 single-byte codes and 60 x
    // (63 + 125) double-byte ones.
    codes += SjisCodeRanges[entry].end - SjisCodeRanges[entry].start + 1u;
  }
  EXPECT_EQ(codes, 11439u);
}

// The numbering as the file shows it: the glyph ranges of the strikes' index
// subtables, which the cmap step's numbering sets.
TEST_F(CmapTableTest, GlyphNumberingReachesTheStrikes) {
  const EblcTable eblc = Inspect::Eblc(m_builder);
  for (unsigned strike = 0; strike < StrikeCount; ++strike) {
    SCOPED_TRACE(testing::Message() << "strike " << strike);
    const StrikeIndexBlock& block = eblc.indexBlocks[strike];
    // Numbering starts at 1 because glyph 0 is the answer for codes without a glyph.
    EXPECT_EQ(block.indexSubTableArray[0].firstGlyphIndex, 1u);
    EXPECT_EQ(block.indexSubTableArray[0].lastGlyphIndex, 159u);
    EXPECT_EQ(block.indexSubTableArray[1].firstGlyphIndex, 160u);
    EXPECT_EQ(block.indexSubTableArray[1].lastGlyphIndex, 11439u);
  }
  EXPECT_EQ(m_builder.LookupGlyphId(0xDF), 159u);
  EXPECT_EQ(m_builder.LookupGlyphId(0x8140), 160u);
  EXPECT_EQ(m_builder.LookupGlyphId(0xFCFC), 11439u);
}

TEST_F(CmapTableTest, TableIs1282BytesWithTheFinishedFontsChecksum) {
  const std::vector<std::uint8_t> table = CmapTableBytes();
  // The subtables' own length fields add up to the table's directory length.
  const EncodingRecord format0Record = Inspect::CmapEncodingRecord(m_builder, 0);
  const EncodingRecord format4Record = Inspect::CmapEncodingRecord(m_builder, 1);
  const CmapFormat0 format0 = Inspect::CmapSubtable<CmapFormat0>(m_builder, 0);
  const CmapFormat4Header format4 = Inspect::CmapSubtable<CmapFormat4Header>(m_builder, 1);
  const std::uint32_t fromFields = std::uint32_t{format4Record.subtableOffset} + format4.length;
  // The format 0 subtable must end exactly where format 4 begins: 20 + 262 = 282. The latter's
  // 1000 bytes then give 1282.
  EXPECT_EQ(std::uint32_t{format0Record.subtableOffset} + format0.length,
            std::uint32_t{format4Record.subtableOffset});
  EXPECT_EQ(fromFields, 1282u);
  EXPECT_EQ(table.size(), 1282u);
  EXPECT_EQ(TableChecksum(table), 0x66C3426Bu);
  // The sum over the bytes and the one stored in the directory are checked apart, so a wrong
  // directory entry is told from changed contents.
  EXPECT_EQ(Inspect::Of(m_builder).Record("cmap")->checksum, 0x66C3426Bu);
}

TEST_F(CmapTableTest, HeaderAndEncodingRecords) {
  const std::vector<std::uint8_t> table = CmapTableBytes();
  // Forming an iterator past the end would be undefined, so the size has to be settled first.
  ASSERT_GE(table.size(), 20u);
  // Version 0 and two records: platform 1, encoding 0 at offset 20, then platform 3, encoding 2
  // (Shift_JIS) at 0x11A = 282.
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(table.begin(), table.begin() + 20)),
            "00 00 00 02 00 01 00 00 00 00 00 14 00 03 00 02 00 00 01 1A");
}

TEST_F(CmapTableTest, Format0MapsTheSingleByteCodes) {
  const CmapFormat0 format0 = Inspect::CmapSubtable<CmapFormat0>(m_builder, 0);
  const std::vector<std::uint8_t> table = CmapTableBytes();
  ASSERT_EQ(table.size(), 1282u);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(table.begin() + 20, table.begin() + 26)), "00 00 01 06 00 00");
  struct EntryCase {
    unsigned code;
    unsigned glyphId;
  };
  // The cases sit on both sides of each range edge. From 0x20 to 0x7E the glyph is the code less
  // 0x1F, so 0x41 gives 34; from 0xA0 to 0xDF it is the code less 0x40, so 0xDF gives 159, which
  // still fits the one-byte entries.
  const EntryCase cases[] = {{0x00, 0}, {0x1F, 0},  {0x20, 1},   {0x41, 34}, {0x7E, 95}, {0x7F, 0},
                             {0x9F, 0}, {0xA0, 96}, {0xDF, 159}, {0xE0, 0},  {0xFF, 0}};
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    EXPECT_EQ(format0.glyphIdArray[c.code], c.glyphId);
  }
}

TEST_F(CmapTableTest, Format4Header) {
  const std::vector<std::uint8_t> table = CmapTableBytes();
  ASSERT_EQ(table.size(), 1282u);
  // Format 4, length 1000, language 0, then twice the segment count, 246. The search fields follow
  // from 123 segments: the largest power of two within is 64 = 2^6, so searchRange is 128,
  // entrySelector 6 and rangeShift 246 - 128 = 118.
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(table.begin() + 282, table.begin() + 296)),
            "00 04 03 E8 00 00 00 F6 00 80 00 06 00 76");
}

// endCode, the reservedPad, startCode, idDelta and idRangeOffset follow the
// header in this order, 123 segments each.
TEST_F(CmapTableTest, Format4ArraysHoldOneSegmentPerRangeAndTheClosingOne) {
  const std::vector<std::uint8_t> table = CmapTableBytes();
  ASSERT_EQ(table.size(), 1282u);
  // The subtable starts at 282 and its header takes 14 bytes.
  constexpr std::size_t arrays = 296;
  constexpr std::size_t segments = 123;
  auto word = [&](std::size_t at) { return GetBe16(&table.at(at)); };
  auto endCode = [&](unsigned segment) { return word(arrays + 2 * segment); };
  // The extra 2 steps over reservedPad, which lies between endCode and startCode; the later arrays
  // carry it too. So startCode begins at 296 + 246 + 2 = 544.
  auto startCode = [&](unsigned segment) { return word(arrays + 2 * segments + 2 + 2 * segment); };
  auto idDelta = [&](unsigned segment) { return word(arrays + 4 * segments + 2 + 2 * segment); };
  auto idRangeOffset = [&](unsigned segment) { return word(arrays + 6 * segments + 2 + 2 * segment); };
  ASSERT_EQ(arrays + 8 * segments + 2, table.size());

  const std::size_t endOfEndCode = arrays + 2 * segments + 2;
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(table.begin() + endOfEndCode - 8, table.begin() + endOfEndCode)),
            "FC 7E FC FC FF FF 00 00");
  EXPECT_EQ(word(endOfEndCode - 2), 0) << "reservedPad";

  struct SegmentCase {
    unsigned segment;
    std::uint16_t startCount;
    std::uint16_t endCount;
    std::uint16_t idDelta;
  };
  // Adding idDelta to a code modulo 65536 gives its glyph: 0x8140 + 0x7F60 = 0x100A0, which leaves
  // 0xA0 = 160. The delta drops by one from segment 2 to 3 because trail byte 0x7F is skipped
  // while the glyph numbers run on. The closing segment sends 0xFFFF to 0.
  const SegmentCase cases[] = {
      {0, 0x0020, 0x007E, 0xFFE1},   {1, 0x00A0, 0x00DF, 0xFFC0},   {2, 0x8140, 0x817E, 0x7F60},
      {3, 0x8180, 0x81FC, 0x7F5F},   {4, 0x8240, 0x827E, 0x7F1C},   {120, 0xFC40, 0xFC7E, 0x2FB4},
      {121, 0xFC80, 0xFCFC, 0x2FB3}, {122, 0xFFFF, 0xFFFF, 0x0001},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "segment " << c.segment);
    EXPECT_EQ(startCode(c.segment), c.startCount);
    EXPECT_EQ(endCode(c.segment), c.endCount);
    EXPECT_EQ(idDelta(c.segment), c.idDelta);
  }
  for (unsigned segment = 0; segment < segments; ++segment) {
    // Zero means the glyph comes from idDelta alone, so no glyph array follows and the table ends
    // with these words.
    EXPECT_EQ(idRangeOffset(segment), 0) << "segment " << segment;
  }
}

TEST_F(CmapTableTest, LookupGivesTheGlyphIdOfEachCode) {
  struct LookupCase {
    std::uint16_t code;
    std::uint16_t glyphId;
  };
  // clang-format off
  const LookupCase cases[] = {
      {0x20, 1},       {0x41, 34},      {0x7E, 95},      {0xA0, 96},      {0xDF, 159},
      {0x8140, 160},   {0x817E, 222},   {0x8180, 223},   {0x81FC, 347},   {0x8240, 348},
      {0x889F, 1570},  {0x9FFC, 5987},  {0xE040, 5988},  {0xFCFC, 11439},
      // Codes without glyph; 0xFFFF although the closing segment holds it.
      {0x00, 0},       {0x1F, 0},       {0x7F, 0},       {0x9F, 0},       {0xE0, 0},
      {0xFF, 0},       {0x0100, 0},     {0x8100, 0},     {0x813F, 0},     {0x817F, 0},
      {0x81FD, 0},     {0xA040, 0},     {0xDF40, 0},     {0xFD40, 0},     {0xFFFF, 0},
  };
  // clang-format on
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    EXPECT_EQ(m_builder.LookupGlyphId(c.code), c.glyphId);
  }
}

// Every double-byte code of the ranges gets 160 + 188 j + t, j counting the
// lead bytes and t the trail bytes; every other code of 0x100 and above gets 0.
TEST_F(CmapTableTest, LookupNumbersEveryDoubleByteCode) {
  unsigned mismatches = 0;
  // The counter is wider than 16 bits because a 16-bit one would wrap after 0xFFFF and never end
  // the loop.
  for (std::uint32_t code = 0x100; code <= 0xFFFF; ++code) {
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    unsigned expected = 0;
    const bool leadCovered = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const bool trailCovered = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    if (leadCovered && trailCovered) {
      // Subtracting 0xC1 closes the gap between the lead ranges: 0x9F gives 30 and 0xE0 gives 31.
      const unsigned j = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
      // Likewise 0x7E gives 62 and 0x80 gives 63. For 0x889F, j = 7 and t = 94, so the glyph is
      // 160 + 1316 + 94 = 1570.
      const unsigned t = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
      expected = 160 + 188 * j + t;
    }
    const unsigned actual = m_builder.LookupGlyphId(static_cast<std::uint16_t>(code));
    // Each mismatch is counted, but only the first five are printed.
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << "code 0x" << std::hex << code << ": glyph " << std::dec << actual << ", expected "
                    << expected;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
