// Prepare as a whole: FloorLog2, and a second Prepare that leaves nothing of an earlier conversion behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "TtfBuilderInspector.h"

namespace {

using Inspect = CTtfBuilderInspector;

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

using Pieces = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

std::vector<std::uint8_t> WordBytes(std::uint32_t word) {
  std::vector<std::uint8_t> bytes(4);
  PutBe32(bytes.data(), word);
  return bytes;
}

// Every buffer, array, length word and counter of the builder.
Pieces AllPieces(const CTtfBuilder& b) {
  using I = Inspect;
  return {
      {"head", Bytes(I::Head(b))},
      {"hhea", Bytes(I::Hhea(b))},
      {"vhea", Bytes(I::Vhea(b))},
      {"maxp", Bytes(I::Maxp(b))},
      {"post", Bytes(I::Post(b))},
      {"OS/2", Bytes(I::Os2(b))},
      {"name head", Bytes(I::Name(b))},
      {"cmap head", Bytes(I::Cmap(b))},
      {"EBLC head", Bytes(I::Eblc(b))},
      {"EBSC", Bytes(I::Ebsc(b))},
      {"EBDT header", Bytes(I::Ebdt(b))},
      {"format 0", Bytes(I::Format0(b))},
      {"format-4 head", Bytes(I::Format4Head(b))},
      {"12-ppem index block", Bytes(I::Strike12IndexBlock(b))},
      {"13-ppem index block", Bytes(I::Strike13IndexBlock(b))},
      {"name storage", I::NameStorage(b)},
      {"endCount", Bytes(I::EndCount(b))},
      {"startCount", Bytes(I::StartCount(b))},
      {"idDelta", Bytes(I::IdDelta(b))},
      {"idRangeOffset", Bytes(I::IdRangeOffset(b))},
      {"hmtx", Bytes(I::Hmtx(b))},
      {"vmtx", Bytes(I::Vmtx(b))},
      {"image array", I::ImageArray(b)},
      {"head length", WordBytes(I::HeadLength(b))},
      {"hhea length", WordBytes(I::HheaLength(b))},
      {"vhea length", WordBytes(I::VheaLength(b))},
      {"maxp length", WordBytes(I::MaxpLength(b))},
      {"post length", WordBytes(I::PostLength(b))},
      {"OS/2 length", WordBytes(I::Os2Length(b))},
      {"name head length", WordBytes(I::NameHeadLength(b))},
      {"cmap head length", WordBytes(I::CmapHeadLength(b))},
      {"format-0 length", WordBytes(I::Format0Length(b))},
      {"format-4 head length", WordBytes(I::Format4HeadLength(b))},
      {"EBLC head length", WordBytes(I::EblcHeadLength(b))},
      {"single-byte block offset", WordBytes(I::SingleByteBlockOffset(b))},
      {"single-byte block size", WordBytes(I::SingleByteBlockSize(b))},
      {"double-byte block offset", WordBytes(I::DoubleByteBlockOffset(b))},
      {"double-byte block size", WordBytes(I::DoubleByteBlockSize(b))},
      {"EBSC length", WordBytes(I::EbscLength(b))},
      {"EBDT header length", WordBytes(I::EbdtHeaderLength(b))},
      {"first single-byte glyph id", WordBytes(I::FirstSingleByteGlyphId(b))},
      {"last single-byte glyph id", WordBytes(I::LastSingleByteGlyphId(b))},
      {"single-byte glyph count", WordBytes(I::SingleByteGlyphCount(b))},
      {"first double-byte glyph id", WordBytes(I::FirstDoubleByteGlyphId(b))},
      {"last glyph id", WordBytes(I::LastGlyphId(b))},
      {"double-byte glyph count", WordBytes(I::DoubleByteGlyphCount(b))},
  };
}

class SecondPrepareTest : public ::testing::TestWithParam<std::uint8_t> {};

// A builder that served a conversion before, its every byte left different,
// comes out of Prepare as a fresh builder does.
TEST_P(SecondPrepareTest, LeavesNothingOfTheEarlierConversion) {
  CTtfBuilder fresh;
  fresh.Prepare();
  CTtfBuilder reused;
  reused.Prepare();
  Inspect::Scribble(reused, GetParam());
  reused.Prepare();

  const Pieces expected = AllPieces(fresh);
  const Pieces actual = AllPieces(reused);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t piece = 0; piece < expected.size(); ++piece) {
    SCOPED_TRACE(expected[piece].first);
    const std::vector<std::uint8_t>& got = actual[piece].second;
    const std::vector<std::uint8_t>& want = expected[piece].second;
    ASSERT_EQ(got.size(), want.size());
    const auto difference = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(difference.first == got.end())
        << "first difference at byte " << (difference.first - got.begin());
  }
}

// Only the first length-word bytes of a buffer go to the file; the room after
// them must hold zeros whatever the buffer held before.
TEST_P(SecondPrepareTest, RoomBeyondEachLengthIsZero) {
  CTtfBuilder builder;
  builder.Prepare();
  Inspect::Scribble(builder, GetParam());
  builder.Prepare();

  struct RoomCase {
    const char* piece;
    std::vector<std::uint8_t> bytes;
    std::uint32_t length;
    std::uint32_t expectedLength;
  };
  const RoomCase cases[] = {
      {"name head", Bytes(Inspect::Name(builder)), Inspect::NameHeadLength(builder), 198},
      {"cmap head", Bytes(Inspect::Cmap(builder)), Inspect::CmapHeadLength(builder), 20},
      {"EBLC head", Bytes(Inspect::Eblc(builder)), Inspect::EblcHeadLength(builder), 104},
      {"EBSC", Bytes(Inspect::Ebsc(builder)), Inspect::EbscLength(builder), 484},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.piece);
    ASSERT_EQ(c.length, c.expectedLength);
    const std::vector<std::uint8_t> room(c.bytes.begin() + c.length, c.bytes.end());
    EXPECT_EQ(room, std::vector<std::uint8_t>(room.size(), 0));
  }
}

INSTANTIATE_TEST_SUITE_P(ScribbledWith, SecondPrepareTest, ::testing::Values(0xFF, 0xA5));

}  // namespace
