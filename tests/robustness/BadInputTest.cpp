// Files that are no font at all, or not the font the reader is made for: each
// case says what LoadBdf must make of it. None may crash, hang or fill the
// store beyond one entry per 16-bit code, and every case starts from a store
// that holds another file's glyphs, which must be gone afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "bdf/GlyphStore.h"
#include "framework/AfxCore.h"
#include "res/Resource.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScratchDir.h"

namespace {

using Rows = std::array<std::uint8_t, GlyphRowBytes>;

// Rows from their 16-bit values, top row first; missing rows are blank.
Rows RowsOf(std::initializer_list<std::uint16_t> values) {
  Rows rows{};
  std::size_t at = 0;
  for (std::uint16_t value : values) {
    rows[at++] = static_cast<std::uint8_t>(value >> 8);
    rows[at++] = static_cast<std::uint8_t>(value);
  }
  return rows;
}

// "0800 0800 3F00 ...": rows as they stand in a BDF file, for failure messages.
std::string RowText(const std::uint8_t* rows) {
  std::string text;
  for (unsigned row = 0; row < GlyphRowCount; ++row) {
    char digits[8];
    std::snprintf(digits, sizeof digits, row ? " %02X%02X" : "%02X%02X", rows[2 * row], rows[2 * row + 1]);
    text += digits;
  }
  return text;
}

struct ExpectedGlyph {
  std::uint16_t code;
  Rows rows;
};

// What LoadBdf must make of a case: its result, the string of the failure it
// hands back, and the store it leaves.
struct Outcome {
  bool loads;
  unsigned message;  // 0 for none
  std::size_t storeSize;
  std::vector<ExpectedGlyph> glyphs;  // entries that must be there, exactly
};

struct BadInputCase {
  const char* name;
  Outcome expected;
  // Makes the input in the scratch folder and returns the name to load.
  std::string (*makeInput)(const ScratchDir&);
};

std::string SeedFile(const char* name) {
  return std::string(PELLORIN_SEED_CORPUS) + "/" + name;
}

std::string Glyph(const std::string& encoding, const std::vector<std::string>& rows) {
  std::string text = "STARTCHAR g\nENCODING " + encoding + "\nBBX 12 12 0 -2\nBITMAP\n";
  for (const std::string& row : rows) text += row + "\n";
  return text + "ENDCHAR\n";
}

std::string Hex4(unsigned value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFF);
  return digits;
}

// Glyph n of a file with more codes than 16 bits hold: its first two rows
// spell n, so the glyph that won a code can be told apart.
std::string NumberedGlyph(unsigned n) {
  std::vector<std::string> rows(GlyphRowCount, "0000");
  rows[0] = Hex4(n >> 16);
  rows[1] = Hex4(n);
  return Glyph(std::to_string(n), rows);
}

Rows NumberedRows(unsigned n) {
  return RowsOf({static_cast<std::uint16_t>(n >> 16), static_cast<std::uint16_t>(n)});
}

const Rows KanjiA = RowsOf({0x0800, 0x0800, 0x3F00, 0x0800, 0x0F00, 0x1280, 0x3240, 0x5440, 0x4C40, 0x4880,
                            0x3300, 0x0000});  // あ, 0x2422 in the shinonome excerpt
const std::vector<std::string> KanjiARows = {"0800", "0800", "3F00", "0800", "0F00", "1280",
                                             "3240", "5440", "4C40", "4880", "3300", "0000"};

std::string EmptyFile(const ScratchDir& dir) {
  return dir.Write("empty.bdf", "");
}

std::string BinaryNoise(const ScratchDir& dir) {
  // Random bytes practically never spell a line that is exactly BITMAP.
  std::mt19937 random(20240601);
  std::string noise(1 << 20, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  return dir.Write("noise.bdf", noise);
}

std::string TenMegabyteLine(const ScratchDir& dir) {
  return dir.Write("one-line.bdf", "COMMENT " + std::string(10 << 20, 'x'));
}

std::string OnlyNulBytes(const ScratchDir& dir) {
  return dir.Write("nul.bdf", std::string(1 << 20, '\0'));
}

std::string OnlyCarriageReturns(const ScratchDir& dir) {
  return dir.Write("cr.bdf", std::string(1 << 20, '\r'));
}

std::string EncodingWithTwentyDigits(const ScratchDir& dir) {
  return dir.Write("digits.bdf", Glyph("12345678901234567890", KanjiARows));
}

std::string SeventyThousandCodes(const ScratchDir& dir) {
  std::string text = "STARTFONT 2.1\nCHARS 70000\n";
  for (unsigned n = 0; n < 70000; ++n) text += NumberedGlyph(n);
  return dir.Write("many.bdf", text + "ENDFONT\n");
}

std::string ThousandRowLines(const ScratchDir& dir) {
  std::vector<std::string> rows;
  for (unsigned n = 0; n < 1000; ++n) rows.push_back(Hex4(0x1000 + n));
  return dir.Write("tall.bdf", Glyph("12321", rows));
}

std::string FolderAsFileName(const ScratchDir& dir) {
  std::filesystem::create_directory(dir.Path() / "fonts.bdf");
  std::filesystem::copy_file(SeedFile("shinonome-k12.bdf"), dir.Path() / "fonts.bdf" / "k12.bdf");
  return dir / "fonts.bdf";
}

std::string SpacesAndJapaneseInName(const ScratchDir& dir) {
  std::string name = dir / "東雲 ゴシック 12 ドット.bdf";
  std::filesystem::copy_file(SeedFile("shinonome-k12.bdf"), name);
  return name;
}

const Rows ThousandRowsFirstTwelve =
    RowsOf({0x1000, 0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x1009, 0x100A, 0x100B});

// Codes 65536 and up wrap onto 0 to 4463 and win them, being later.
const std::vector<ExpectedGlyph> WrappedCodes = {{0x0000, NumberedRows(65536)},
                                                 {0x116F, NumberedRows(69999)},
                                                 {0x1170, NumberedRows(0x1170)},
                                                 {0xFFFF, NumberedRows(0xFFFF)}};

const BadInputCase BadInputCases[] = {
    {"EmptyFile", {true, 0, 0, {}}, EmptyFile},
    {"BinaryNoise", {true, 0, 0, {}}, BinaryNoise},
    {"TenMegabyteSingleLine", {true, 0, 0, {}}, TenMegabyteLine},
    {"OnlyNulBytes", {true, 0, 0, {}}, OnlyNulBytes},
    {"OnlyCarriageReturns", {true, 0, 0, {}}, OnlyCarriageReturns},
    // Too large for 32 bits: saturates to 0xFFFFFFFF, whose low 16 bits are the code.
    {"EncodingWithTwentyDigits", {true, 0, 1, {{0xFFFF, KanjiA}}}, EncodingWithTwentyDigits},
    {"SeventyThousandDistinctCodes", {true, 0, 65536, WrappedCodes}, SeventyThousandCodes},
    {"BitmapWithThousandRowLines", {true, 0, 1, {{0x3021, ThousandRowsFirstTwelve}}}, ThousandRowLines},
    {"FolderGivenAsFileName", {false, IDS_BDF_OPEN_FAILED, 0, {}}, FolderAsFileName},
    {"NameWithSpacesAndJapanese",
     {true, 0, 4, {{0x2422, KanjiA}, {0x2121, Rows{}}}},
     SpacesAndJapaneseInName},
};

// ctest lists each case by its name rather than by its bytes.
void PrintTo(const BadInputCase& c, std::ostream* out) {
  *out << c.name;
}

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {
 protected:
  MessageBoxRecorder m_messages;
};

TEST_P(BadInputTest, LoadsAsTheCaseSays) {
  const BadInputCase& c = GetParam();
  ScratchDir dir;
  CGlyphStore store;
  ASSERT_TRUE(store.LoadBdf(SeedFile("shinonome-6x12r.bdf")));
  ASSERT_FALSE(store.empty());
  std::string fileName = c.makeInput(dir);
  int descriptors = OpenDescriptorCount();

  CFileException failure;
  EXPECT_EQ(store.LoadBdf(fileName, &failure), c.expected.loads);

  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "the file is closed again";
  EXPECT_EQ(failure.m_nIDPrompt, c.expected.message);
  if (c.expected.message != 0) {
    EXPECT_EQ(failure.m_strFileName, fileName);
    EXPECT_EQ(failure.GetMessage().text, AfxLoadString(c.expected.message));
  }
  EXPECT_TRUE(m_messages.Texts().empty()) << "the reader shows no message box";
  EXPECT_EQ(store.size(), c.expected.storeSize);
  for (const ExpectedGlyph& glyph : c.expected.glyphs) {
    const std::uint8_t* rows = store.Find(glyph.code);
    ASSERT_NE(rows, nullptr) << "code 0x" << std::hex << glyph.code;
    EXPECT_EQ(RowText(rows), RowText(glyph.rows.data())) << "code 0x" << std::hex << glyph.code;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadInputTest, ::testing::ValuesIn(BadInputCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

}  // namespace
