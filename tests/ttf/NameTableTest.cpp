// The naming table: header, the 16 records and the string storage.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "BuiltTables.h"

namespace {

using Inspect = BuiltTables;

// Indexed by name ID, so the order matters: eight texts serve sixteen records, because each name
// ID occurs once per platform. Entries 1, 4 and 6 are equal, yet the storage holds a separate copy
// for each.
const char* const ExpectedTexts[8] = {
    "Zelmio(12dot) for ShiftJIS X0213, Public Domain.",
    "Zelmio-12",
    "Regular",
    "Zelmio:12dot:ShiftJIS-X0213",
    "Zelmio-12",
    "Ver.1.0",
    "Zelmio-12",
    "Zelmio(12dot) for ShiftJIS X0213",
};

class NameTableTest : public ::testing::Test {
 protected:
  // No glyph is added anywhere in this fixture, so the naming table must be complete after Prepare
  // alone.
  void SetUp() override { m_builder.Prepare(); }
  NameHeader Header() const { return Inspect::Name(m_builder); }
  std::vector<NameRecord> Records() const { return Inspect::NameRecords(m_builder); }
  std::vector<std::uint8_t> Storage() const { return Inspect::NameStorage(m_builder); }
  CTtfBuilder m_builder;
};

TEST_F(NameTableTest, HeaderCountsSixteenRecordsBeforeTheStorage) {
  // 0x10 is the record count and 0xC6 is 198, where the storage begins: 6 header bytes plus 16
  // records of 12 bytes.
  EXPECT_EQ(Hex(Bytes(Header())), "00 00 00 10 00 C6");
  EXPECT_EQ(Records().size(), 16u);
  EXPECT_EQ(Storage().size(), 444u);
  // 198 bytes of header and records plus 444 bytes of storage; a change to any text moves this
  // sum.
  EXPECT_EQ(Inspect::Of(m_builder).Record("name")->length, 642u);
}

TEST_F(NameTableTest, RecordBytes) {
  struct RecordBytesCase {
    unsigned record;
    const char* expected;
  };
  // The first record of each platform and the last of all. Record 15 reads as length 0x40 = 64 at
  // offset 0x17C = 380, which ends at 444, exactly the storage size.
  const RecordBytesCase cases[] = {
      {0, "00 01 00 00 04 11 00 00 00 30 00 00"},
      {8, "00 03 00 02 04 11 00 00 00 60 00 94"},
      {15, "00 03 00 02 04 11 00 07 00 40 01 7C"},
  };
  for (const RecordBytesCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << c.record);
    EXPECT_EQ(Hex(Bytes(Records().at(c.record))), c.expected);
  }
}

TEST_F(NameTableTest, EveryRecordPointsAtItsOwnCopyOfItsText) {
  struct RecordCase {
    std::uint16_t platformID;
    std::uint16_t encodingID;
    std::uint16_t nameID;
    std::uint16_t length;
    std::uint16_t stringOffset;
  };
  // Each offset is the previous offset plus the previous length, with no padding: 48 + 9 = 57. The
  // platform 1 texts fill 148 bytes; the platform 3 texts start there and take twice the length
  // each, 296 bytes, which gives 444.
  const RecordCase cases[16] = {
      {1, 0, 0, 48, 0},   {1, 0, 1, 9, 48},   {1, 0, 2, 7, 57},   {1, 0, 3, 27, 64},
      {1, 0, 4, 9, 91},   {1, 0, 5, 7, 100},  {1, 0, 6, 9, 107},  {1, 0, 7, 32, 116},
      {3, 2, 0, 96, 148}, {3, 2, 1, 18, 244}, {3, 2, 2, 14, 262}, {3, 2, 3, 54, 276},
      {3, 2, 4, 18, 330}, {3, 2, 5, 14, 348}, {3, 2, 6, 18, 362}, {3, 2, 7, 64, 380},
  };
  const std::vector<NameRecord> records = Records();
  // Stops the test here, since the loop indexes the vector without a bounds check.
  ASSERT_EQ(records.size(), 16u);
  const std::vector<std::uint8_t> storage = Storage();
  for (unsigned index = 0; index < 16; ++index) {
    SCOPED_TRACE(testing::Message() << "record " << index);
    const RecordCase& c = cases[index];
    const NameRecord& record = records[index];
    EXPECT_EQ(record.platformID, c.platformID);
    EXPECT_EQ(record.encodingID, c.encodingID);
    EXPECT_EQ(record.languageID, 0x0411);
    EXPECT_EQ(record.nameID, c.nameID);
    EXPECT_EQ(record.length, c.length);
    EXPECT_EQ(record.stringOffset, c.stringOffset);

    // Must be fatal: the iterators below would otherwise run past the end of the storage.
    ASSERT_LE(record.stringOffset + record.length, storage.size());
    const std::string stored(storage.begin() + record.stringOffset,
                             storage.begin() + record.stringOffset + record.length);
    std::string expected = ExpectedTexts[c.nameID];
    if (c.platformID == 3) {
      // UTF-16BE: a zero byte before every byte of the text.
      std::string wide;
      // The braces build a two-character string. Appending a C string instead would stop at the
      // zero byte and lose the character.
      for (char ch : expected) wide += std::string{'\0', ch};
      expected = wide;
    }
    EXPECT_EQ(stored, expected);
  }
}

TEST_F(NameTableTest, SubfamilyTextOnBothPlatforms) {
  struct StorageCase {
    const char* platform;
    std::size_t offset;
    const char* expected;
  };
  // 57 is 48 + 9, past name IDs 0 and 1; 262 is 148 + 96 + 18, the same place in the two-byte
  // half.
  const StorageCase cases[] = {
      {"Macintosh", 57, "52 65 67 75 6C 61 72"},
      {"Windows", 262, "00 52 00 65 00 67 00 75 00 6C 00 61 00 72"},
  };
  const std::vector<std::uint8_t> storage = Storage();
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.platform);
    // A listing of n bytes has 3n - 1 characters, as Hex puts a space only between bytes: 20
    // characters give 7 bytes, 41 give 14.
    const std::size_t length = (std::string(c.expected).size() + 1) / 3;
    ASSERT_LE(c.offset + length, storage.size());
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(storage.begin() + c.offset, storage.begin() + c.offset + length)),
              c.expected);
  }
}

// A font of several sizes: the same texts without the size.
TEST(MergedFontNameTest, TheTextsWithoutTheSize) {
  // The size goes together with its brackets, hyphen or colon, so no separator is left dangling.
  // Entries 2 and 5 carry no size and equal those in ExpectedTexts.
  const char* const expected[8] = {
      "Zelmio for ShiftJIS X0213, Public Domain.",
      "Zelmio",
      "Regular",
      "Zelmio:ShiftJIS-X0213",
      "Zelmio",
      "Ver.1.0",
      "Zelmio",
      "Zelmio for ShiftJIS X0213",
  };
  const std::array<std::string, FontNameStringCount> texts = MergedFontNameTexts();
  for (std::uint32_t nameID = 0; nameID < FontNameStringCount; ++nameID)
    EXPECT_EQ(texts[nameID], expected[nameID]) << "name ID " << nameID;
}

}  // namespace
