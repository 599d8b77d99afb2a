// Prepare as a whole: FloorLog2 and the binary-search fields, and a second
// Prepare that leaves nothing of an earlier conversion behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;

TEST(FloorLog2Test, IndexOfTheHighestSetBit) {
  struct Case {
    std::uint32_t value;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, 0},   {1, 0},   {2, 1},   {3, 1},           {13, 3},          {123, 6},
      {128, 7}, {255, 7}, {256, 8}, {0x7FFFFFFF, 30}, {0x80000000, 31}, {0xFFFFFFFF, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorLog2(c.value), c.expected) << "value " << c.value;
  }
}

// The directory's fields for 13 and 14 tables, cmap format 4's for the
// default font's 123 segments, and the edges: one entry, a power of two.
TEST(BinarySearchFieldsTest, CoverTheLargestPowerOfTwoAndShiftTheRest) {
  struct Fields {
    BeUint16 searchRange;
    BeUint16 entrySelector;
    BeUint16 rangeShift;
  };
  struct Case {
    std::uint16_t count;
    std::uint16_t entrySize;
    std::uint16_t searchRange;
    std::uint16_t entrySelector;
    std::uint16_t rangeShift;
  };
  const Case cases[] = {
      {13, 16, 128, 3, 80}, {14, 16, 128, 3, 96}, {123, 2, 128, 6, 118},
      {1, 2, 2, 0, 0},      {16, 16, 256, 4, 0},  {17, 16, 256, 4, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " entries of " << c.entrySize << " bytes");
    Fields fields{};
    SetBinarySearchFields(fields, c.count, c.entrySize);
    EXPECT_EQ(fields.searchRange, c.searchRange);
    EXPECT_EQ(fields.entrySelector, c.entrySelector);
    EXPECT_EQ(fields.rangeShift, c.rangeShift);
  }
}

// A builder that served a conversion before, every glyph placed with ink of
// the parameter's pattern, comes out of Prepare as a fresh builder does:
// every byte that reaches the file is the same.
class SecondPrepareTest : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(SecondPrepareTest, LeavesNothingOfTheEarlierConversion) {
  CTtfBuilder fresh;
  fresh.Prepare();
  CTtfBuilder reused;
  reused.Prepare();
  std::uint8_t rows[24];
  std::fill(std::begin(rows), std::end(rows), GetParam());
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      ASSERT_TRUE(reused.AddGlyph(static_cast<std::uint16_t>(code), rows));
    }
  }
  ASSERT_FALSE(reused.Serialise() == fresh.Serialise()) << "the glyphs must leave traces to clear";
  reused.Prepare();

  const FontTables expected = Inspect::Of(fresh);
  const FontTables actual = Inspect::Of(reused);
  ASSERT_EQ(actual.Records().size(), expected.Records().size());
  for (const FontTableRecord& record : expected.Records()) {
    SCOPED_TRACE(record.tag);
    const std::vector<std::uint8_t> got = actual.Table(record.tag);
    const std::vector<std::uint8_t> want = expected.Table(record.tag);
    ASSERT_EQ(got.size(), want.size());
    const auto difference = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(difference.first == got.end())
        << "first difference at byte " << (difference.first - got.begin());
  }
  EXPECT_TRUE(actual.File() == expected.File());
}

INSTANTIATE_TEST_SUITE_P(InkedWith, SecondPrepareTest, ::testing::Values(0xFF, 0xA5));

// Where a table's fixed part ends and what follows begins, as the file's own
// fields say: each is the size of the layout that holds the fixed part.
TEST(TablePartsTest, FixedPartsEndWhereTheFileSays) {
  CTtfBuilder builder;
  builder.Prepare();
  struct PartCase {
    const char* part;
    std::uint32_t fromTheFile;
    std::size_t layoutSize;
    std::uint32_t expected;
  };
  const PartCase cases[] = {
      {"name records end at stringOffset", Inspect::Name(builder).stringOffset,
       sizeof(NameHeader) + 16 * sizeof(NameRecord), 198},
      {"cmap records end at the format-0 subtable", Inspect::CmapEncodingRecord(builder, 0).subtableOffset,
       sizeof(CmapHeader) + 2 * sizeof(EncodingRecord), 20},
      {"EBLC size tables end at the first index block",
       Inspect::Eblc(builder).bitmapSizeTables[0].indexSubTableArrayOffset,
       sizeof(EblcHeader) + StrikeCount * sizeof(BitmapSizeTable), 104},
      {"EBSC ends with its last scale", Inspect::Of(builder).Record("EBSC")->length, sizeof(EbscTable), 484},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(c.fromTheFile, c.expected);
    EXPECT_EQ(c.layoutSize, c.expected);
  }
}

}  // namespace
