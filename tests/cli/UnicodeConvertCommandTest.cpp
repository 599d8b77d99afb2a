// pellorin-cli convert --unicode: the same font with Unicode tables beside
// the Shift_JIS ones; and the hint that follows a conversion on a terminal.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../app/ConversionFixtures.h"
#include "CliProcess.h"
#include "app/charset/SjisVerticalForms.h"
#include "tests/support/FontTables.h"
#include "ttf/BitmapTables.h"
#include "ttf/FontMetrics.h"

namespace {

using namespace conversion_test;
using cli_test::CliResult;
using cli_test::ErrorStream;
using cli_test::RunCli;

class UnicodeConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteWholeFile(m_folder / "6x12rk.bdf",
                   InputText(InputRole::Roman, {PatternGlyph(0x41, 6, 1), PatternGlyph(0xB1, 6, 2)}));
    // A kanji, a kana, and 「 and ぁ, which have vertical forms.
    WriteWholeFile(m_folder / "k12-1.bdf",
                   InputText(InputRole::Plane1, {PatternGlyph(0x3021, 12, 3), PatternGlyph(0x242B, 12, 5),
                                                 PatternGlyph(0x2156, 12, 6), PatternGlyph(0x2421, 12, 7)}));
    WriteWholeFile(m_folder / "k12-2.bdf", InputText(InputRole::Plane2, {PatternGlyph(0x2121, 12, 4)}));
  }

  CliResult Convert(const std::vector<std::string>& arguments, ErrorStream errorStream = ErrorStream::Pipe) {
    return RunCli(arguments, m_folder.Path().string(), errorStream);
  }

  FontTables Font(const std::string& name) { return FontTables::FromFile(m_folder / name); }

  ScratchDir m_folder;
};

// A cmap subtable, found through its encoding record; its own 16-bit length
// field for formats 0 and 4, the 32-bit one for format 12.
std::vector<std::uint8_t> Subtable(const std::vector<std::uint8_t>& cmap, unsigned platform,
                                   unsigned encoding) {
  const unsigned records = GetBe16(&cmap[2]);
  for (unsigned index = 0; index < records; ++index) {
    const std::uint8_t* record = &cmap[4 + 8 * index];
    if (GetBe16(record) != platform || GetBe16(record + 2) != encoding) continue;
    const std::uint32_t offset = GetBe32(record + 4);
    const std::uint16_t format = GetBe16(&cmap[offset]);
    const std::uint32_t length = format == 12 ? GetBe32(&cmap[offset + 4]) : GetBe16(&cmap[offset + 2]);
    return {cmap.begin() + offset, cmap.begin() + offset + length};
  }
  ADD_FAILURE() << "no subtable (" << platform << "," << encoding << ")";
  return {};
}

// The Unicode edition of the same inputs keeps the default font's glyphs 0
// to 11439, their ids, metrics and images, and has its vertical forms after
// them: the tables that count or hold glyphs grow by the forms, and nothing
// else of them changes.
TEST_F(UnicodeConvertCommandTest, TheDefaultFontsGlyphsStayAndTheVerticalFormsFollowThem) {
  ASSERT_EQ(Convert({"convert", "-q"}).exitStatus, 0);
  CliResult unicode = Convert({"convert", "-q", "--unicode", "-o", "unicode.ttf"});
  ASSERT_EQ(unicode.exitStatus, 0) << unicode.err;
  const FontTables defaults = Font("zelmio12.ttf");
  const FontTables edition = Font("unicode.ttf");
  EXPECT_EQ(defaults.File().size(), 299124u);

  std::vector<std::string> tags;
  for (const FontTableRecord& record : edition.Records()) tags.push_back(record.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"EBDT", "EBLC", "EBSC", "GSUB", "OS/2", "cmap", "head", "hhea",
                                            "hmtx", "maxp", "name", "post", "vhea", "vmtx"}));
  for (const char* tag : {"EBSC", "post"}) {
    SCOPED_TRACE(tag);
    EXPECT_TRUE(defaults.Table(tag) == edition.Table(tag));
    EXPECT_EQ(defaults.Record(tag)->checksum, edition.Record(tag)->checksum);
  }
  // head differs in its checkSumAdjustment only, which sums another file.
  std::vector<std::uint8_t> head = edition.Table("head");
  std::vector<std::uint8_t> defaultHead = defaults.Table("head");
  std::fill(head.begin() + 8, head.begin() + 12, 0);
  std::fill(defaultHead.begin() + 8, defaultHead.begin() + 12, 0);
  EXPECT_EQ(Hex(head), Hex(defaultHead));

  // The counts name every glyph, the forms included; each table is the
  // default font's once its count field is set back.
  const std::uint16_t glyphCount = FontGlyphCount + SjisX0213VerticalFormCount;
  struct Count {
    const char* tag;
    std::size_t at;  // numberOfHMetrics, numOfLongVerMetrics, numGlyphs
  };
  for (const Count& count : {Count{"hhea", 34}, Count{"vhea", 34}, Count{"maxp", 4}}) {
    SCOPED_TRACE(count.tag);
    std::vector<std::uint8_t> table = edition.Table(count.tag);
    ASSERT_EQ(table.size(), defaults.Table(count.tag).size());
    EXPECT_EQ(GetBe16(&table[count.at]), glyphCount);
    PutBe16(&table[count.at], FontGlyphCount);
    EXPECT_EQ(Hex(table), Hex(defaults.Table(count.tag)));
  }
  // Metrics and images: the default font's, then the forms', full width.
  for (const char* tag : {"hmtx", "vmtx"}) {
    SCOPED_TRACE(tag);
    const std::vector<std::uint8_t> table = edition.Table(tag);
    const std::vector<std::uint8_t> defaultTable = defaults.Table(tag);
    ASSERT_EQ(table.size(), 4u * glyphCount);
    EXPECT_TRUE(std::equal(defaultTable.begin(), defaultTable.end(), table.begin()));
    for (std::size_t at = defaultTable.size(); at < table.size(); at += 4) {
      EXPECT_EQ(Hex({table.begin() + at, table.begin() + at + 4}), "01 00 00 00") << "at " << at;
    }
  }
  const std::vector<std::uint8_t> images = edition.Table("EBDT");
  const std::vector<std::uint8_t> defaultImages = defaults.Table("EBDT");
  ASSERT_EQ(images.size(), defaultImages.size() + 18 * SjisX0213VerticalFormCount);
  EXPECT_TRUE(std::equal(defaultImages.begin(), defaultImages.end(), images.begin()));
  // Both strikes' last glyph, and the last of their full-width range, are
  // the last form; the rest of EBLC is the default font's.
  EblcTable eblc = edition.Piece<EblcTable>("EBLC");
  ASSERT_EQ(edition.Table("EBLC").size(), sizeof(EblcTable));
  for (unsigned strike = 0; strike < StrikeCount; ++strike) {
    SCOPED_TRACE(testing::Message() << "strike " << strike);
    EXPECT_EQ(eblc.bitmapSizeTables[strike].endGlyphIndex, glyphCount - 1);
    EXPECT_EQ(eblc.indexBlocks[strike].indexSubTableArray[1].lastGlyphIndex, glyphCount - 1);
    eblc.bitmapSizeTables[strike].endGlyphIndex = FontGlyphCount - 1;
    eblc.indexBlocks[strike].indexSubTableArray[1].lastGlyphIndex = FontGlyphCount - 1;
  }
  EXPECT_EQ(std::memcmp(&eblc, defaults.Table("EBLC").data(), sizeof eblc), 0);

  const std::vector<std::uint8_t> cmap = edition.Table("cmap");
  const std::vector<std::uint8_t> defaultCmap = defaults.Table("cmap");
  std::vector<std::pair<unsigned, unsigned>> encodings;
  for (unsigned index = 0; index < GetBe16(&cmap[2]); ++index) {
    encodings.emplace_back(GetBe16(&cmap[4 + 8 * index]), GetBe16(&cmap[6 + 8 * index]));
  }
  EXPECT_EQ(encodings,
            (std::vector<std::pair<unsigned, unsigned>>{{0, 3}, {0, 4}, {1, 0}, {3, 1}, {3, 2}, {3, 10}}));
  EXPECT_EQ(Hex(Subtable(cmap, 1, 0)), Hex(Subtable(defaultCmap, 1, 0)));
  EXPECT_EQ(Hex(Subtable(cmap, 3, 2)), Hex(Subtable(defaultCmap, 3, 2)));
  EXPECT_EQ(Subtable(cmap, 0, 3), Subtable(cmap, 3, 1));
  EXPECT_EQ(Subtable(cmap, 0, 4), Subtable(cmap, 3, 10));

  // Every table's checksum, and the whole file's.
  for (const FontTableRecord& record : edition.Records()) {
    if (record.tag == "head") continue;
    EXPECT_EQ(record.checksum, TableChecksum(edition.Table(record.tag))) << record.tag;
  }
  EXPECT_EQ(TableChecksum(edition.File()), 0xB1B0AFBAu);
}

TEST_F(UnicodeConvertCommandTest, FreeTypeFindsTheGlyphsThroughTheUnicodeMap) {
  ASSERT_EQ(Convert({"convert", "-q", "--unicode"}).exitStatus, 0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, (m_folder / "zelmio12.ttf").c_str(), 0, &face), 0);
  struct Case {
    char32_t codePoint;
    std::uint16_t sjisCode;  // 0: no glyph
  };
  const Case cases[] = {
      {U'A', 0x41},        {U'\uFF71', 0xB1},       {U'\u4E9C', 0x889F},
      {U'\u304B', 0x82A9}, {U'\U00020089', 0xF040},  // plane 2, through format 12
      {U'B', 0},           {U'\u3042', 0},           // codes of the font that received no glyph
  };
  std::vector<unsigned> unicodeGlyphs;
  ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  for (const Case& c : cases) unicodeGlyphs.push_back(FT_Get_Char_Index(face, c.codePoint));
  ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_SJIS), 0);
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(cases[index].codePoint));
    const unsigned expected = cases[index].sjisCode ? FT_Get_Char_Index(face, cases[index].sjisCode) : 0;
    EXPECT_EQ(unicodeGlyphs[index], expected);
    if (cases[index].sjisCode) {
      EXPECT_NE(expected, 0u);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST_F(UnicodeConvertCommandTest, InputsWithoutGlyphsStillGiveAValidUnicodeFont) {
  WriteWholeFile(m_folder / "6x12rk.bdf", InputText(InputRole::Roman, {}));
  WriteWholeFile(m_folder / "k12-1.bdf", InputText(InputRole::Plane1, {}));
  WriteWholeFile(m_folder / "k12-2.bdf", InputText(InputRole::Plane2, {}));
  CliResult result = Convert({"convert", "-q", "--unicode"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const FontTables font = Font("zelmio12.ttf");
  EXPECT_EQ(TableChecksum(font.File()), 0xB1B0AFBAu);
  const std::vector<std::uint8_t> cmap = font.Table("cmap");
  EXPECT_EQ(Subtable(cmap, 3, 10).size(), 16u);      // format 12 without groups
  EXPECT_EQ(GetBe16(&Subtable(cmap, 3, 1)[6]), 2u);  // format 4: the closing segment only
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, (m_folder / "zelmio12.ttf").c_str(), 0, &face), 0);
  // The vertical forms have their glyph ids whatever the inputs.
  EXPECT_EQ(face->num_glyphs, FT_Long{FontGlyphCount + SjisX0213VerticalFormCount});
  EXPECT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
  EXPECT_EQ(FT_Get_Char_Index(face, U'A'), 0u);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST_F(UnicodeConvertCommandTest, OnATerminalOneHintLineTellsHowToInstall) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    ErrorStream stream;
    std::string lastLine;  // empty: no hint
  };
  const Case cases[] = {
      {"Unicode edition",
       {"convert", "--unicode"},
       ErrorStream::Terminal,
       "to use it here: pellorin-cli install zelmio12.ttf\n"},
      {"default font",
       {"convert"},
       ErrorStream::Terminal,
       "to use it here: convert with --unicode, then pellorin-cli install zelmio12.ttf\n"},
      {"a name for the shell to quote",
       {"convert", "--unicode", "-o", "my font's.ttf"},
       ErrorStream::Terminal,
       "to use it here: pellorin-cli install 'my font'\\''s.ttf'\n"},
      {"not a terminal", {"convert", "--unicode"}, ErrorStream::Pipe, ""},
      {"quiet", {"convert", "--unicode", "-q"}, ErrorStream::Terminal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliResult result = Convert(c.arguments, c.stream);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const bool hinted = result.err.find("to use it here") != std::string::npos;
    EXPECT_EQ(hinted, !c.lastLine.empty()) << result.err;
    if (!c.lastLine.empty()) {
      ASSERT_GE(result.err.size(), c.lastLine.size());
      EXPECT_EQ(result.err.substr(result.err.size() - c.lastLine.size()), c.lastLine);
    }
  }
  // A run that could not open an input gives no hint: its font lacks glyphs.
  std::filesystem::remove(m_folder / "k12-2.bdf");
  CliResult partial = Convert({"convert", "--unicode"}, ErrorStream::Terminal);
  EXPECT_EQ(partial.exitStatus, 1);
  EXPECT_EQ(partial.err.find("to use it here"), std::string::npos);
}

TEST_F(UnicodeConvertCommandTest, HelpNamesTheOption) {
  CliResult help = Convert({"convert", "--help"});
  EXPECT_NE(help.out.find("[--unicode|--outline]"), std::string::npos);
  EXPECT_NE(help.out.find("  --unicode  "), std::string::npos);
  EXPECT_NE(help.out.find("  --outline  "), std::string::npos);
}

}  // namespace
