// The tables in which the Unicode edition differs from the default font,
// byte by byte, and read back by a decoder of the subtables written here
// from their descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "tests/support/FontTables.h"
#include "ttf/GsubTable.h"
#include "ttf/Os2Table.h"
#include "ttf/TtfBuilder.h"
#include "ttf/UnicodeGlyphMap.h"

namespace {

// Big-endian fields of a table held as bytes; a field past the end throws.
std::uint16_t ReadBe16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  if (at + 2 > bytes.size()) throw std::out_of_range("field past the table's end");
  return GetBe16(bytes.data() + at);
}
std::uint32_t ReadBe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) throw std::out_of_range("field past the table's end");
  return GetBe32(bytes.data() + at);
}

// A subtable's bytes as its layout writes them.
template <typename Layout>
std::vector<std::uint8_t> Laid(const Layout& layout) {
  std::vector<std::uint8_t> subtable(layout.Size(), 0);
  layout.WriteTo(subtable.data());
  return subtable;
}
std::vector<std::uint8_t> Format4Of(std::span<const CodePointGlyph> mapping) {
  return Laid(CCmapFormat4Layout::OfMapping(mapping));
}
std::vector<std::uint8_t> Format12Of(std::span<const CodePointGlyph> mapping) {
  return Laid(CCmapFormat12Layout(mapping));
}

std::vector<std::uint8_t> Listing(std::initializer_list<unsigned> bytes) {
  std::vector<std::uint8_t> listing;
  for (unsigned byte : bytes) listing.push_back(static_cast<std::uint8_t>(byte));
  return listing;
}

// Code point to glyph id as a font reader finds it, format 4 and format 12.
std::uint16_t Format4Lookup(const std::vector<std::uint8_t>& subtable, char32_t codePoint) {
  const unsigned segCount = ReadBe16(subtable, 6) / 2;
  const std::size_t endAt = 14;
  const std::size_t startAt = endAt + 2 * segCount + 2;
  const std::size_t deltaAt = startAt + 2 * segCount;
  const std::size_t rangeAt = deltaAt + 2 * segCount;
  // The first segment whose end is not below the code point.
  unsigned low = 0;
  unsigned high = segCount;
  while (low < high) {
    const unsigned middle = (low + high) / 2;
    if (ReadBe16(subtable, endAt + 2 * middle) < codePoint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == segCount) return 0;
  const unsigned segment = low;
  const std::uint16_t start = ReadBe16(subtable, startAt + 2 * segment);
  if (codePoint < start) return 0;
  const std::uint16_t delta = ReadBe16(subtable, deltaAt + 2 * segment);
  const std::uint16_t rangeOffset = ReadBe16(subtable, rangeAt + 2 * segment);
  if (rangeOffset == 0) return static_cast<std::uint16_t>(codePoint + delta);
  const std::uint16_t glyph =
      ReadBe16(subtable, rangeAt + 2 * segment + rangeOffset + 2 * (codePoint - start));
  return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
}

std::uint16_t Format12Lookup(const std::vector<std::uint8_t>& subtable, char32_t codePoint) {
  std::uint32_t low = 0;
  std::uint32_t high = ReadBe32(subtable, 12);
  while (low < high) {
    const std::uint32_t middle = (low + high) / 2;
    const std::size_t at = 16 + 12 * std::size_t{middle};
    if (ReadBe32(subtable, at + 4) < codePoint) {
      low = middle + 1;
    } else if (ReadBe32(subtable, at) > codePoint) {
      high = middle;
    } else {
      return static_cast<std::uint16_t>(ReadBe32(subtable, at + 8) + (codePoint - ReadBe32(subtable, at)));
    }
  }
  return 0;
}

TEST(UnicodeCmapTest, Format4BytesForDeltaRunsAnArrayOfShortRunsAndTheClosingSegment) {
  const CodePointGlyph mapping[] = {
      {0x20, 1},     {0x21, 2},     {0x22, 3}, {0x23, 4}, {0x24, 5},  // five in a row: a segment of their own
      {0x4E00, 500}, {0x4E02, 300},  // short runs a hole apart: one array segment
      {0x9000, 7},                   // alone, far off: a delta segment
      {0x20089, 9},                  // beyond the BMP: format 12 only
  };
  const std::vector<std::uint8_t> expected = Listing({
      0x00, 0x04, 0x00, 0x36, 0x00, 0x00,  // format 4, length 54, language 0
      0x00, 0x08, 0x00, 0x08, 0x00, 0x02,
      0x00, 0x00,  // segCountX2 8, searchRange 8, entrySelector 2, rangeShift 0
      0x00, 0x24, 0x4E, 0x02, 0x90, 0x00,
      0xFF, 0xFF,  // endCount
      0x00, 0x00,  // reservedPad
      0x00, 0x20, 0x4E, 0x00, 0x90, 0x00,
      0xFF, 0xFF,  // startCount
      0xFF, 0xE1, 0x00, 0x00, 0x70, 0x07,
      0x00, 0x01,  // idDelta
      0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
      0x00, 0x00,                          // idRangeOffset: segment 1 reads the array
      0x01, 0xF4, 0x00, 0x00, 0x01, 0x2C,  // glyphIdArray: 500, the hole, 300
  });
  EXPECT_EQ(Hex(Format4Of(mapping)), Hex(expected));
}

TEST(UnicodeCmapTest, Format12BytesGroupConsecutiveCodePointsWithConsecutiveGlyphs) {
  const CodePointGlyph mapping[] = {{0x41, 34}, {0x42, 35}, {0x43, 40}, {0x20089, 9}, {0x2008A, 10}};
  const std::vector<std::uint8_t> expected = Listing({
      0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34,  // format 12, reserved, length 52
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,  // language 0, three groups
      0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00, 0x22,
      0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00, 0x28,
      0x00, 0x02, 0x00, 0x89, 0x00, 0x02, 0x00, 0x8A, 0x00, 0x00, 0x00, 0x09,
  });
  EXPECT_EQ(Hex(Format12Of(mapping)), Hex(expected));
}

TEST(UnicodeCmapTest, EmptyMappingsGiveValidEmptySubtables) {
  // Format 4 keeps its closing segment, format 12 has no group.
  EXPECT_EQ(Hex(Format4Of({})),
            Hex(Listing({0x00, 0x04, 0x00, 0x18, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00,
                         0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00})));
  EXPECT_EQ(Hex(Format12Of({})), Hex(Listing({0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00})));
}

TEST(UnicodeCmapTest, BadMappingsAreRefused) {
  const CodePointGlyph descending[] = {{0x42, 2}, {0x41, 1}};
  const CodePointGlyph twice[] = {{0x41, 1}, {0x41, 2}};
  const CodePointGlyph glyphZero[] = {{0x41, 0}};
  for (std::span<const CodePointGlyph> mapping :
       {std::span<const CodePointGlyph>(descending), std::span<const CodePointGlyph>(twice),
        std::span<const CodePointGlyph>(glyphZero)}) {
    EXPECT_THROW(CCmapFormat4Layout::OfMapping(mapping), std::invalid_argument);
    EXPECT_THROW(CCmapFormat12Layout{mapping}, std::invalid_argument);
  }
}

// A mapping shaped like the font's: ASCII in a row, then scattered code
// points with shuffled glyph ids, some beyond the BMP. Every code point of
// the span reads back as mapped, and every other one as glyph 0.
TEST(UnicodeCmapTest, LargeScatteredMappingsReadBackThroughBothFormats) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::map<char32_t, std::uint16_t> wanted;
    for (char32_t codePoint = 0x20; codePoint <= 0x7E; ++codePoint) wanted[codePoint] = codePoint - 0x1F;
    std::vector<std::uint16_t> glyphs;
    for (std::uint16_t glyph = 160; glyph < 11440; ++glyph) glyphs.push_back(glyph);
    std::shuffle(glyphs.begin(), glyphs.end(), random);
    char32_t codePoint = 0x3000;
    for (std::uint16_t glyph : glyphs) {
      codePoint += 1 + random() % 3;
      if (codePoint >= 0xD800 && codePoint < 0x20000) codePoint = 0x20000;
      wanted[codePoint] = glyph;
    }
    std::vector<CodePointGlyph> mapping;
    for (auto [point, glyph] : wanted) mapping.push_back({point, glyph});

    const std::vector<std::uint8_t> format4 = Format4Of(mapping);
    const std::vector<std::uint8_t> format12 = Format12Of(mapping);
    EXPECT_EQ(ReadBe16(format4, 2), format4.size());
    EXPECT_EQ(ReadBe32(format12, 4), format12.size());
    for (char32_t probe = 0; probe <= codePoint + 2;
         probe = probe < 0xFFFF || probe >= 0x20000 ? probe + 1 : 0x20000) {
      auto found = wanted.find(probe);
      const std::uint16_t expected = found == wanted.end() ? 0 : found->second;
      ASSERT_EQ(Format12Lookup(format12, probe), expected)
          << std::hex << "U+" << static_cast<std::uint32_t>(probe);
      if (probe < 0xFFFF) {
        ASSERT_EQ(Format4Lookup(format4, probe), expected)
            << std::hex << "U+" << static_cast<std::uint32_t>(probe);
      }
    }
  }
}

// A default font and the Unicode edition of the same glyphs, written by two
// builders, for the tables in which the edition differs.
class UnicodeEditionTablesTest : public ::testing::Test {
 protected:
  void Build(std::span<const UnicodeCharacter> characters, std::initializer_list<std::uint16_t> placedCodes) {
    const std::uint8_t rows[24] = {0xFC, 0x00, 0x84};
    CTtfBuilder defaultBuilder;
    defaultBuilder.Prepare(DefaultEdition());
    m_unicode.Prepare(UnicodeEdition(characters, {}));
    for (std::uint16_t code : placedCodes) {
      ASSERT_TRUE(defaultBuilder.AddGlyph(code, rows));
      ASSERT_TRUE(m_unicode.AddGlyph(code, rows));
    }
    m_defaultFont = FontTables(defaultBuilder.Serialise());
    m_unicodeFont = FontTables(m_unicode.Serialise());
  }

  CTtfBuilder m_unicode;
  FontTables m_defaultFont{{}};
  FontTables m_unicodeFont{{}};
};

TEST_F(UnicodeEditionTablesTest, CmapKeepsTheShiftJisSubtablesAndOrdersTheEncodingRecords) {
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}, {0x82A0, U'\u3042', 0}, {0xF040, U'\U00020089', 0}};
  Build(characters, {0x41, 0x82A0, 0xF040});
  const std::vector<std::uint8_t> table = m_unicodeFont.Table("cmap");
  const std::vector<std::uint8_t> defaultTable = m_defaultFont.Table("cmap");
  ASSERT_EQ(defaultTable.size(), 1282u);
  const CodePointGlyph mapping[] = {{0x41, m_unicode.LookupGlyphId(0x41)},
                                    {0x3042, m_unicode.LookupGlyphId(0x82A0)},
                                    {0x20089, m_unicode.LookupGlyphId(0xF040)}};
  const std::vector<std::uint8_t> unicodeFormat4 = Format4Of(mapping);
  const std::vector<std::uint8_t> unicodeFormat12 = Format12Of(mapping);

  const std::uint32_t format0At = 4 + 6 * 8;
  const std::uint32_t sjisAt = format0At + 262;
  const std::uint32_t unicode4At = sjisAt + 1000;
  const std::uint32_t unicode12At = unicode4At + static_cast<std::uint32_t>(unicodeFormat4.size());
  ASSERT_EQ(table.size(), unicode12At + unicodeFormat12.size());
  EXPECT_EQ(ReadBe16(table, 0), 0);  // version
  EXPECT_EQ(ReadBe16(table, 2), 6);  // numTables
  struct Record {
    std::uint16_t platformID;
    std::uint16_t encodingID;
    std::uint32_t offset;
  };
  const Record records[] = {
      {0, 3, unicode4At}, {0, 4, unicode12At}, {1, 0, format0At},
      {3, 1, unicode4At}, {3, 2, sjisAt},      {3, 10, unicode12At},
  };
  for (unsigned index = 0; index < std::size(records); ++index) {
    SCOPED_TRACE(testing::Message() << "record " << index);
    EXPECT_EQ(ReadBe16(table, 4 + 8 * index), records[index].platformID);
    EXPECT_EQ(ReadBe16(table, 6 + 8 * index), records[index].encodingID);
    EXPECT_EQ(ReadBe32(table, 8 + 8 * index), records[index].offset);
  }
  auto piece = [](const std::vector<std::uint8_t>& bytes, std::uint32_t at, std::size_t size) {
    return std::vector<std::uint8_t>(bytes.begin() + at,
                                     bytes.begin() + at + static_cast<std::ptrdiff_t>(size));
  };
  EXPECT_EQ(Hex(piece(table, format0At, 262)), Hex(piece(defaultTable, 20, 262)));
  EXPECT_EQ(Hex(piece(table, sjisAt, 1000)), Hex(piece(defaultTable, 282, 1000)));
  EXPECT_EQ(Hex(piece(table, unicode4At, unicodeFormat4.size())), Hex(unicodeFormat4));
  EXPECT_EQ(Hex(piece(table, unicode12At, unicodeFormat12.size())), Hex(unicodeFormat12));
}

TEST(GsubTableTest, CcmpLigaturesAndVerticalFormsForEveryScript) {
  const LigatureRule rules[] = {{{10, 20}, 30}, {{5, 22}, 32}, {{10, 21}, 31}};
  const SingleSubstitution forms[] = {{40, 100}, {35, 101}};
  const std::vector<std::uint8_t> expected = Listing({
      0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x34, 0x00, 0x5A,  // version 1.0, the three lists
      0x00, 0x04,  // ScriptList: four scripts, one Script table
      'D',  'F',  'L',  'T',  0x00, 0x1A, 'h',  'a',  'n',  'i',  0x00, 0x1A,  //
      'k',  'a',  'n',  'a',  0x00, 0x1A, 'l',  'a',  't',  'n',  0x00, 0x1A,  //
      0x00, 0x04, 0x00, 0x00,  // Script: default LangSys follows
      0x00, 0x00, 0xFF, 0xFF, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02,  // LangSys: features 0, 1, 2
      0x00, 0x03, 'c',  'c',  'm',  'p',  0x00, 0x14,                          // FeatureList
      'v',  'e',  'r',  't',  0x00, 0x1A, 'v',  'r',  't',  '2',  0x00, 0x20,  //
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00,                                      // ccmp: lookup 0
      0x00, 0x00, 0x00, 0x01, 0x00, 0x01,                                      // vert: lookup 1
      0x00, 0x00, 0x00, 0x01, 0x00, 0x01,                                      // vrt2: lookup 1 as well
      0x00, 0x02, 0x00, 0x06, 0x00, 0x0E,                                      // LookupList
      0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10,              // Lookup 0: type 4, no flags, one subtable
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x36,              // Lookup 1: type 1, after the ligatures
      0x00, 0x01, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x12, 0x00, 0x1C,  // LigatureSubstFormat1: coverage, two sets
      0x00, 0x01, 0x00, 0x02, 0x00, 0x05, 0x00, 0x0A,              // Coverage format 1: glyphs 5 and 10
      0x00, 0x01, 0x00, 0x04, 0x00, 0x20, 0x00, 0x02, 0x00, 0x16,  // set of 5: 5 22 -> 32
      0x00, 0x02, 0x00, 0x06, 0x00, 0x0C,                          // set of 10: two ligatures
      0x00, 0x1E, 0x00, 0x02, 0x00, 0x14,                          // 10 20 -> 30
      0x00, 0x1F, 0x00, 0x02, 0x00, 0x15,                          // 10 21 -> 31
      0x00, 0x02, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x65, 0x00, 0x64,  // SingleSubstFormat2: 35 -> 101, 40 -> 100
      0x00, 0x01, 0x00, 0x02, 0x00, 0x23, 0x00, 0x28,              // Coverage format 1: glyphs 35 and 40
  });
  EXPECT_EQ(Hex(SerialiseGsub(rules, forms)), Hex(expected));
}

TEST(GsubTableTest, NoRulesStillGiveAValidTableAndDuplicatesAreRefused) {
  const TableBuffer empty = SerialiseGsub({}, {});
  ASSERT_EQ(empty.size(), 112u + 6 + 4 + 6 + 4);
  EXPECT_EQ(Hex(std::vector<std::uint8_t>(empty.begin() + 112, empty.end())),
            Hex(Listing({0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,      // no ligature set
                         0x00, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00})));  // no substitute
  const LigatureRule twice[] = {{{10, 20}, 30}, {{10, 20}, 31}};
  EXPECT_THROW(SerialiseGsub(twice, {}), std::invalid_argument);
  const SingleSubstitution twoForms[] = {{40, 100}, {41, 101}, {40, 102}};
  EXPECT_THROW(SerialiseGsub({}, twoForms), std::invalid_argument);
}

TEST_F(UnicodeEditionTablesTest, NameAddsWindowsUnicodeRecordsThatShareTheShiftJisTexts) {
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}};
  Build(characters, {0x41});
  const std::vector<std::uint8_t> defaults = m_defaultFont.Table("name");
  const std::vector<std::uint8_t> name = m_unicodeFont.Table("name");
  ASSERT_EQ(defaults.size(), 642u);
  ASSERT_EQ(name.size(), 6 + 32 * 12 + 444u);
  EXPECT_EQ(Hex({name.begin(), name.begin() + 6}), "00 00 00 20 01 86");  // 32 records, storage at 390
  // The storage is the default font's, unchanged.
  EXPECT_EQ(std::vector<std::uint8_t>(name.begin() + 390, name.end()),
            std::vector<std::uint8_t>(defaults.begin() + 198, defaults.end()));
  struct Group {
    unsigned firstRecord;
    std::uint16_t platformID;
    std::uint16_t encodingID;
    std::uint16_t languageID;
    unsigned defaultFirstRecord;  // whose lengths and offsets the group shares
  };
  const Group groups[] = {
      {0, 1, 0, 0x0411, 0}, {8, 3, 1, 0x0409, 8}, {16, 3, 1, 0x0411, 8}, {24, 3, 2, 0x0411, 8}};
  for (const Group& group : groups) {
    for (unsigned nameID = 0; nameID < 8; ++nameID) {
      SCOPED_TRACE(testing::Message() << "record " << group.firstRecord + nameID);
      const std::size_t at = 6 + 12 * (group.firstRecord + nameID);
      const std::size_t defaultAt = 6 + 12 * (group.defaultFirstRecord + nameID);
      EXPECT_EQ(ReadBe16(name, at), group.platformID);
      EXPECT_EQ(ReadBe16(name, at + 2), group.encodingID);
      EXPECT_EQ(ReadBe16(name, at + 4), group.languageID);
      EXPECT_EQ(ReadBe16(name, at + 6), nameID);
      EXPECT_EQ(ReadBe16(name, at + 8), ReadBe16(defaults, defaultAt + 8));    // length
      EXPECT_EQ(ReadBe16(name, at + 10), ReadBe16(defaults, defaultAt + 10));  // offset
    }
  }
  // Record 9: Windows Unicode, English, the family name "Zelmio-12" in UTF-16BE.
  const std::size_t familyAt = 390 + ReadBe16(name, 6 + 12 * 9 + 10);
  EXPECT_EQ(Hex({name.begin() + static_cast<std::ptrdiff_t>(familyAt),
                 name.begin() + static_cast<std::ptrdiff_t>(familyAt + ReadBe16(name, 6 + 12 * 9 + 8))}),
            "00 5A 00 65 00 6C 00 6D 00 69 00 6F 00 2D 00 31 00 32");
}

TEST_F(UnicodeEditionTablesTest, Os2DescribesTheMappedCodePointsAndKeepsEverythingElse) {
  const UnicodeCharacter characters[] = {
      {0x41, U'A', 0},        {0x817D, U'\u00B1', 0}, {0x82A0, U'\u3042', 0},     {0x8341, U'\u30A2', 0},
      {0x889F, U'\u4E9C', 0}, {0xB1, U'\uFF71', 0},   {0xF040, U'\U00020089', 0},
  };
  Build(characters, {0x41, 0x817D, 0x82A0, 0x8341, 0x889F, 0xB1, 0xF040});
  const std::vector<std::uint8_t> defaults = m_defaultFont.Table("OS/2");
  ASSERT_EQ(defaults.size(), sizeof(Os2Table));
  std::vector<std::uint8_t> expected = defaults;
  auto put32 = [&expected](std::size_t at, std::uint32_t value) { PutBe32(expected.data() + at, value); };
  put32(42, 0x00000003);  // Basic Latin, Latin-1 Supplement
  put32(46, 0x0A060000);  // Hiragana (49), Katakana (50), Non-Plane 0 (57), CJK Unified Ideographs (59)
  put32(50, 0x00000010);  // Halfwidth and Fullwidth Forms (68)
  put32(54, 0x00000000);
  PutBe16(expected.data() + 64, 0x0041);  // usFirstCharIndex
  PutBe16(expected.data() + 66, 0xFFFF);  // usLastCharIndex: beyond the BMP, capped
  EXPECT_EQ(Hex(m_unicodeFont.Table("OS/2")), Hex(expected));
  // JIS/Japan, as the default font has it.
  EXPECT_EQ(std::uint32_t{m_unicodeFont.Piece<Os2Table>("OS/2").ulCodePageRange1}, CodePage932);
}

// No character whose code received a glyph: no range, no first or last
// character.
TEST_F(UnicodeEditionTablesTest, Os2OfAnEditionThatMapsNothing) {
  const UnicodeCharacter characters[] = {{0x42, U'B', 0}};
  Build(characters, {0x41});
  const std::vector<std::uint8_t> defaults = m_defaultFont.Table("OS/2");
  ASSERT_EQ(defaults.size(), sizeof(Os2Table));
  std::vector<std::uint8_t> expected = defaults;
  PutBe16(expected.data() + 64, 0);
  PutBe16(expected.data() + 66, 0);
  EXPECT_EQ(Hex(m_unicodeFont.Table("OS/2")), Hex(expected));
}

TEST(Os2UnicodeRangesTest, BlocksOfTheJapaneseRepertoire) {
  struct Case {
    char32_t codePoint;
    int bit;  // -1: no block
  };
  const Case cases[] = {
      {0x0000, 0},  {0x007F, 0},  {0x00B0, 1},   {0x0254, 4},   {0x02E5, 5},  {0x0300, 6},   {0x0391, 7},
      {0x0410, 9},  {0x2015, 31}, {0x2160, 36},  {0x2192, 37},  {0x2212, 38}, {0x2500, 43},  {0x25A0, 45},
      {0x3000, 48}, {0x309A, 49}, {0x31F7, 50},  {0x3231, 54},  {0x339C, 55}, {0x4E00, 59},  {0x9FFF, 59},
      {0xF929, 61}, {0xFF01, 68}, {0x2A6B2, 59}, {0x2F800, 61}, {0x0870, -1}, {0x2A6E0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<std::uint32_t>(c.codePoint));
    const CodePointGlyph one[] = {{c.codePoint, 1}};
    const std::array<std::uint32_t, 4> ranges = UnicodeRangesOf(one);
    std::set<int> bits;
    for (int bit = 0; bit < 128; ++bit) {
      if (ranges[bit / 32] >> (bit % 32) & 1) bits.insert(bit);
    }
    std::set<int> expected;
    if (c.bit >= 0) expected.insert(c.bit);
    if (c.codePoint > 0xFFFF) expected.insert(NonPlane0Bit);
    EXPECT_EQ(bits, expected);
  }
}

TEST(UnicodeEditionTest, CharactersResolveToTheGlyphsOfTheirCodes) {
  // Glyph ids: the code's low byte plus 1, or 0 for the codes listed as empty.
  const std::set<std::uint16_t> withoutGlyph = {0x82A9, 0x867B};
  auto glyphOf = [&](std::uint16_t code) -> std::uint16_t {
    return withoutGlyph.count(code) ? 0 : static_cast<std::uint16_t>(code % 0x1000 + 1);
  };
  const UnicodeCharacters characters = {
      {0x0041, U'A', 0},
      {0x005C, U'\u00A5', 0},
      {0x005C, U'\\', 0},      // a second reading of the same code
      {0x8150, U'A', 0},       // a code point already taken: the first taker keeps it
      {0x82A9, U'\u304B', 0},  // no glyph: not mapped
      {0x82AB, U'\u304D', 0},
      {0x82F6, U'\u304D', U'\u309A'},  // the mark through the second reading of 0x814B below
      {0x82F5, U'\u304B', U'\u309A'},  // the base has no glyph: no ligature
      {0x8663, U'\u00E6', U'\u0300'},  // the mark's own code has no glyph: no ligature
      {0x814B, U'\u309C', 0},
      {0x814B, U'\u309A', 0},  // a second reading of the same code
      {0x857B, U'\u00E6', 0},
      {0x8679, U'\u0301', 0},
      {0x8668, U'\u00E6', U'\u0301'},
      {0x867B, U'\u0300', 0},
  };
  std::vector<std::uint16_t> glyphIds;
  for (const UnicodeCharacter& character : characters) glyphIds.push_back(glyphOf(character.sjisCode));
  const UnicodeGlyphMap glyphs = ResolveUnicodeCharacters(characters, glyphIds);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> map;
  for (const CodePointGlyph& entry : glyphs.characterMap) map.emplace_back(entry.codePoint, entry.glyphId);
  const std::vector<std::pair<std::uint32_t, std::uint16_t>> expectedMap = {
      {0x41, 0x42},   {0x5C, 0x5D},    {0xA5, 0x5D},    {0xE6, 0x57C},
      {0x301, 0x67A}, {0x304D, 0x2AC}, {0x309A, 0x14C}, {0x309C, 0x14C}};
  EXPECT_EQ(map, expectedMap);
  std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> ligatures;
  for (const LigatureRule& rule : glyphs.ligatures) {
    ligatures.emplace_back(rule.components[0], rule.components[1], rule.ligatureGlyph);
  }
  const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> expectedLigatures = {
      {0x2AC, 0x14C, 0x2F7},  // ki + U+309A, the mark drawn by the spacing one's glyph
      {0x57C, 0x67A, 0x669},  // ae + U+0301
  };
  EXPECT_EQ(ligatures, expectedLigatures);
}

// Against a plain reading of the rule: scattered characters, code points
// taken twice, some whose code has no glyph, and code points in every plane,
// beyond plane 2 as well.
TEST(UnicodeEditionTest, TheCharacterMapHoldsEachCodePointsFirstTakerInCodePointOrder) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const char32_t planeStarts[] = {0x0000, 0x4E00, 0xFF00, 0x20000, 0x2F800, 0xE0100, 0x10FF00};
    UnicodeCharacters characters;
    std::vector<std::uint16_t> glyphIds;
    for (unsigned index = 0; index < 3000; ++index) {
      const char32_t codePoint = planeStarts[random() % std::size(planeStarts)] + random() % 0x300;
      characters.push_back({static_cast<std::uint16_t>(index), codePoint, 0});
      glyphIds.push_back(random() % 8 == 0 ? 0 : static_cast<std::uint16_t>(1 + random() % 11000));
    }
    std::map<char32_t, std::uint16_t> expected;
    for (std::size_t index = 0; index < characters.size(); ++index) {
      if (glyphIds[index] != 0) expected.emplace(characters[index].first, glyphIds[index]);
    }
    const UnicodeGlyphMap glyphs = ResolveUnicodeCharacters(characters, glyphIds);
    std::vector<std::pair<char32_t, std::uint16_t>> map;
    for (const CodePointGlyph& entry : glyphs.characterMap) map.emplace_back(entry.codePoint, entry.glyphId);
    const std::vector<std::pair<char32_t, std::uint16_t>> expectedMap(expected.begin(), expected.end());
    EXPECT_EQ(map, expectedMap);
    EXPECT_TRUE(glyphs.ligatures.empty());
  }
  EXPECT_TRUE(ResolveUnicodeCharacters({}, {}).characterMap.empty());
}

}  // namespace

namespace {

// The codes whose glyph received no image stand for no character, though
// every code of the font has a glyph id.
TEST(UnicodeEditionBuilderTest, OnlyCodesThatReceivedAGlyphAreMapped) {
  const std::uint8_t rows[24] = {0xFC, 0x00, 0x84};
  const UnicodeCharacter characters[] = {
      {0x41, U'A', 0},        {0x42, U'B', 0},        {0x5C, U'\u00A5', 0},       {0x5C, U'\\', 0},
      {0x82A9, U'\u304B', 0}, {0x82AB, U'\u304D', 0}, {0xF040, U'\U00020089', 0}, {0xF041, U'\U00020587', 0},
  };
  CTtfBuilder builder;
  builder.Prepare(UnicodeEdition(characters, {}));
  for (std::uint16_t code : {0x41, 0x5C, 0x82AB, 0xF040}) ASSERT_TRUE(builder.AddGlyph(code, rows));
  const FontTables edition(builder.Serialise());
  const std::vector<std::uint8_t> cmap = edition.Table("cmap");
  ASSERT_GE(cmap.size(), 4u + 6 * 8);
  ASSERT_EQ(ReadBe16(cmap, 4 + 8 * 5 + 2), 10);
  const std::uint32_t format12At = ReadBe32(cmap, 4 + 8 * 5 + 4);  // (3,10), the last record
  const std::vector<std::uint8_t> format12(cmap.begin() + format12At, cmap.end());
  std::vector<char32_t> mapped;
  for (const UnicodeCharacter& character : characters) {
    const std::uint16_t glyph = Format12Lookup(format12, character.first);
    if (glyph == 0) continue;
    EXPECT_EQ(glyph, builder.LookupGlyphId(character.sjisCode));
    mapped.push_back(character.first);
  }
  EXPECT_EQ(mapped, (std::vector<char32_t>{U'A', U'\u00A5', U'\\', U'\u304D', U'\U00020089'}));
}

// Each edition's tables lie in the file in the order it lists them.
TEST(UnicodeEditionBuilderTest, TablesLieInTheEditionsOrder) {
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}};
  const FontEdition editions[] = {DefaultEdition(), UnicodeEdition(characters, {})};
  for (const FontEdition& edition : editions) {
    SCOPED_TRACE(edition.MapsUnicode() ? "Unicode edition" : "default edition");
    CTtfBuilder builder;
    builder.Prepare(edition);
    EXPECT_EQ(builder.Edition().MapsUnicode(), edition.MapsUnicode());
    std::vector<FontTableRecord> records = FontTables(builder.Serialise()).Records();
    std::sort(records.begin(), records.end(),
              [](const FontTableRecord& a, const FontTableRecord& b) { return a.offset < b.offset; });
    std::vector<std::string> inFileOrder;
    for (const FontTableRecord& record : records) inFileOrder.push_back(record.tag);
    std::vector<std::string> listed;
    for (const Tag& tag : edition.tablesInFileOrder) listed.emplace_back(tag.bytes, sizeof tag.bytes);
    EXPECT_EQ(inFileOrder, listed);
  }
  const std::vector<std::string> unicodeTables = {"head", "hhea", "vhea", "maxp", "post", "OS/2", "name",
                                                  "cmap", "GSUB", "hmtx", "vmtx", "EBLC", "EBSC", "EBDT"};
  std::vector<std::string> listed;
  for (const Tag& tag : UnicodeEdition(characters, {}).tablesInFileOrder) listed.emplace_back(tag.bytes, 4);
  EXPECT_EQ(listed, unicodeTables);
}

// An edition may list only tables the builder makes; a table it does not
// make is never left out of the file without a word.
TEST(UnicodeEditionBuilderTest, AnEditionListingAnUnknownTableIsRefused) {
  const Tag tables[] = {MakeTag("head"), MakeTag("zzzz")};
  FontEdition edition = DefaultEdition();
  edition.tablesInFileOrder = tables;
  CTtfBuilder builder;
  builder.Prepare(edition);
  EXPECT_THROW(builder.Serialise(), std::logic_error);
}

// The Unicode edition differs from the default font in cmap, name and OS/2
// and its GSUB only; a Prepare for the default edition gives the default
// font again.
TEST(UnicodeEditionBuilderTest, OnlyTheCharacterTablesDifferAndPrepareGoesBackToTheDefaultFont) {
  const std::uint8_t rows[24] = {0xFC, 0x00, 0x84};
  CTtfBuilder plain;
  plain.Prepare();
  ASSERT_TRUE(plain.AddGlyph(0x41, rows));
  const std::vector<std::uint8_t> defaultFont = plain.Serialise();

  CTtfBuilder builder;
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}};
  builder.Prepare(UnicodeEdition(characters, {}));
  ASSERT_TRUE(builder.AddGlyph(0x41, rows));
  const FontTables edition(builder.Serialise());
  EXPECT_EQ(edition.Records().size(), 14u);
  EXPECT_TRUE(edition.Record("GSUB").has_value());
  const FontTables defaults(defaultFont);
  ASSERT_EQ(defaults.Records().size(), 13u);
  for (const FontTableRecord& record : defaults.Records()) {
    SCOPED_TRACE(record.tag);
    const bool characterTable = record.tag == "cmap" || record.tag == "name" || record.tag == "OS/2";
    std::vector<std::uint8_t> table = edition.Table(record.tag);
    std::vector<std::uint8_t> defaultTable = defaults.Table(record.tag);
    // head's checkSumAdjustment sums the whole file.
    if (record.tag == "head") {
      std::fill(table.begin() + 8, table.begin() + 12, 0);
      std::fill(defaultTable.begin() + 8, defaultTable.begin() + 12, 0);
    }
    EXPECT_EQ(table == defaultTable, !characterTable);
  }

  builder.Prepare(DefaultEdition());
  ASSERT_TRUE(builder.AddGlyph(0x41, rows));
  EXPECT_EQ(builder.Serialise(), defaultFont);
}

}  // namespace
