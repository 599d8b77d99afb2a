// pellorin-cli split: from one Unicode bitmap font (BDF or PCF, also
// compressed) to the converter's inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../app/ConversionFixtures.h"
#include "CliProcess.h"
#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "cli/Commands.h"
#include "framework/File.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace {

using cli_test::CliResult;
using cli_test::RunCli;
using conversion_test::Cell;
using conversion_test::Picture;
using conversion_test::RenderedFont;

const char EfontPcf[] = "/usr/share/fonts/X11/misc/b12.pcf.gz";

// A Unicode font with cropped bounding boxes, as modern BDF fonts store them:
// each box holds only the glyph's ink, placed by its offsets from the origin.
const char CroppedFontBdf[] = R"(STARTFONT 2.1
FONT -Test-Cropped-Medium-R-Normal--12-120-75-75-C-60-ISO10646-1
SIZE 12 75 75
FONTBOUNDINGBOX 14 13 -1 -3
STARTPROPERTIES 3
FONT_ASCENT 10
FONT_DESCENT 2
CHARSET_REGISTRY "ISO10646"
ENDPROPERTIES
CHARS 13
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 6 0
BBX 5 7 0 0
BITMAP
20
50
88
88
F8
88
88
ENDCHAR
STARTCHAR backslash
ENCODING 92
DWIDTH 6 0
BBX 5 5 0 2
BITMAP
80
40
20
10
08
ENDCHAR
STARTCHAR yen
ENCODING 165
DWIDTH 6 0
BBX 5 8 0 0
BITMAP
88
50
F8
20
F8
20
20
20
ENDCHAR
STARTCHAR asciitilde
ENCODING 126
DWIDTH 6 0
BBX 5 2 0 7
BITMAP
68
B0
ENDCHAR
STARTCHAR g
ENCODING 103
DWIDTH 6 0
BBX 4 5 1 -3
BITMAP
70
90
70
10
60
ENDCHAR
STARTCHAR halfwidth_katakana_a
ENCODING 65393
DWIDTH 6 0
BBX 5 6 0 1
BITMAP
F8
08
30
20
20
40
ENDCHAR
STARTCHAR hiragana_a
ENCODING 12354
DWIDTH 12 0
BBX 11 11 1 -1
BITMAP
FFE0
8020
8420
8420
BFA0
8420
8A20
9120
A0A0
8020
FFE0
ENDCHAR
STARTCHAR hiragana_ka
ENCODING 12363
DWIDTH 12 0
BBX 12 12 0 -2
BITMAP
2000
2000
FF80
2480
2480
4480
4480
8500
8200
0000
0000
0000
ENDCHAR
STARTCHAR odieresis
ENCODING 246
DWIDTH 6 0
BBX 4 6 1 0
BITMAP
90
00
60
90
90
60
ENDCHAR
STARTCHAR one
ENCODING 19968
DWIDTH 12 0
BBX 14 1 -1 4
BITMAP
FFFC
ENDCHAR
STARTCHAR plane2_kou
ENCODING 19970
DWIDTH 12 0
BBX 12 12 0 -2
BITMAP
FFF0
0400
0800
1FC0
0040
0040
0080
0080
0100
0E00
0000
0000
ENDCHAR
STARTCHAR unencoded
ENCODING -1
DWIDTH 12 0
BBX 12 1 0 0
BITMAP
FFF0
ENDCHAR
STARTCHAR combining_semi_voiced_mark
ENCODING 12442
DWIDTH 12 0
BBX 3 3 9 7
BITMAP
40
A0
40
ENDCHAR
ENDFONT
)";

// The rows of a cell as the converter's glyph store keeps them.
std::vector<std::string> StoredRows(const CGlyphStore& store, std::uint16_t code) {
  const std::uint8_t* rows = store.Find(code);
  if (!rows) return {"missing"};
  std::vector<std::string> hex;
  for (unsigned y = 0; y < GlyphRowCount; ++y) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", rows[2 * y], rows[2 * y + 1]);
    hex.push_back(text);
  }
  return hex;
}

class SplitCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_source = m_dir.Write("cropped.bdf", CroppedFontBdf);
    std::filesystem::create_directory(m_dir / "out");
  }
  void TearDown() override { CFileFaults::Reset(); }

  ScratchDir m_dir;
  std::string m_source;
};

TEST_F(SplitCommandTest, PlacesCroppedGlyphsInTheirCells) {
  CliResult result = RunCli({"split", m_source, "--dir", "out"}, m_dir.Path().string());
  ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
  EXPECT_EQ(result.err, "");
  // 'g' loses its lowest row (2 pixels) below the cell, and the box of 一
  // reaches one pixel past each side of its cell.
  EXPECT_EQ(result.out,
            "out/6x12rk.bdf: 5 glyphs, 2 pixels clipped\n"
            "out/k12-1.bdf: 4 glyphs, 2 pixels clipped\n"
            "out/k12-2.bdf: 1 glyphs, 0 pixels clipped\n");

  struct ExpectedCell {
    const char* what;
    const char* file;
    std::uint16_t code;
    std::vector<std::string> rows;
  };
  // Rows are the 16-bit values the store keeps: a 6-dot row in the low byte.
  // clang-format off
  const std::vector<ExpectedCell> cells = {
      {"A: its box stands on the baseline, 10 rows below the cell's top", "6x12rk.bdf", 0x41,
       {"0000", "0000", "0000", "0020", "0050", "0088", "0088", "00F8", "0088", "0088", "0000", "0000"}},
      {"0x5C is the yen sign, not the backslash", "6x12rk.bdf", 0x5C,
       {"0000", "0000", "0088", "0050", "00F8", "0020", "00F8", "0020", "0020", "0020", "0000", "0000"}},
      {"0x7E falls back to the tilde without an overline", "6x12rk.bdf", 0x7E,
       {"0000", "0068", "00B0", "0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}},
      {"g: moved right by its x offset, cut at the cell's bottom", "6x12rk.bdf", 0x67,
       {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000", "0038", "0048", "0038", "0008"}},
      {"half-width katakana a", "6x12rk.bdf", 0xB1,
       {"0000", "0000", "0000", "00F8", "0008", "0030", "0020", "0020", "0040", "0000", "0000", "0000"}},
      {"hiragana a: a box from one row below the baseline to the cell's top", "k12-1.bdf", 0x2422,
       {"7FF0", "4010", "4210", "4210", "5FD0", "4210", "4510", "4890", "5050", "4010", "7FF0", "0000"}},
      {"hiragana ka", "k12-1.bdf", 0x242B,
       {"2000", "2000", "FF80", "2480", "2480", "4480", "4480", "8500", "8200", "0000", "0000", "0000"}},
      {"a half-width letter is centred in the full-width cell", "k12-1.bdf", 0x296C,
       {"0000", "0000", "0000", "0000", "0900", "0000", "0600", "0900", "0900", "0600", "0000", "0000"}},
      {"a box wider than the cell is cut at both sides", "k12-1.bdf", 0x306C,
       {"0000", "0000", "0000", "0000", "0000", "FFF0", "0000", "0000", "0000", "0000", "0000", "0000"}},
      {"plane 2", "k12-2.bdf", 0x2122,
       {"FFF0", "0400", "0800", "1FC0", "0040", "0040", "0080", "0080", "0100", "0E00", "0000", "0000"}},
  };
  // clang-format on
  const std::map<std::string, std::size_t> glyphCounts = {
      {"6x12rk.bdf", 5}, {"k12-1.bdf", 4}, {"k12-2.bdf", 1}};
  std::map<std::string, CGlyphStore> stores;
  for (const auto& [file, count] : glyphCounts) {
    ASSERT_TRUE(stores[file].LoadBdf(m_dir / ("out/" + file))) << file;
    EXPECT_EQ(stores[file].size(), count) << file;
  }
  for (const ExpectedCell& cell : cells) {
    SCOPED_TRACE(cell.what);
    EXPECT_EQ(StoredRows(stores[cell.file], cell.code), cell.rows);
  }
  // か with the semi-voiced mark is one JIS X0213 cell (4-87) but two code
  // points: no glyph of the font is that cell.
  EXPECT_EQ(stores["k12-1.bdf"].Find(0x2477), nullptr);
}

// Without FONT_ASCENT the font's bounding box gives the ascent: 13 rows from
// 3 below the baseline reach 10 above it.
TEST_F(SplitCommandTest, TakesTheAscentFromTheBoundingBoxWithoutFontAscent) {
  std::string withoutAscent = CroppedFontBdf;
  withoutAscent.erase(withoutAscent.find("FONT_ASCENT 10\n"), std::string("FONT_ASCENT 10\n").size());
  m_dir.Write("without-ascent.bdf", withoutAscent);
  std::filesystem::create_directory(m_dir / "by-box");
  ASSERT_EQ(RunCli({"split", m_source, "--dir", "out"}, m_dir.Path().string()).exitStatus, ExitSuccess);
  CliResult result = RunCli({"split", "without-ascent.bdf", "--dir", "by-box"}, m_dir.Path().string());
  ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
  for (const char* file : {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"}) {
    EXPECT_EQ(ReadFileText(m_dir / ("by-box/" + std::string(file))),
              ReadFileText(m_dir / ("out/" + std::string(file))))
        << file;
  }
}

// A source that cannot seek, as a shell hands one over: what split makes of
// it is what it makes of the file.
TEST_F(SplitCommandTest, ReadsPipesAndFifosAsFiles) {
  ASSERT_EQ(RunCli({"split", m_source, "--dir", "out"}, m_dir.Path().string()).exitStatus, ExitSuccess);
  struct PipeCase {
    const char* how;
    std::string script;  // "$0" is pellorin-cli
  };
  const PipeCase cases[] = {
      {"standard input from a pipe", "cat cropped.bdf | \"$0\" split /dev/stdin --dir piped"},
      {"process substitution", "\"$0\" split <(gzip -c cropped.bdf) --dir piped"},
      {"a FIFO", "mkfifo source && { cat cropped.bdf > source & } && \"$0\" split source --dir piped"},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove_all(m_dir / "piped");
    std::filesystem::remove(m_dir / "source");
    std::filesystem::create_directory(m_dir / "piped");
    const CliResult result = child_test::RunProgram({"bash", "-c", c.script, cli_test::CliCommand({})[0]},
                                                    {.folder = m_dir.Path().string()});
    ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
    EXPECT_EQ(result.err, "");
    for (const char* file : {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"}) {
      EXPECT_EQ(ReadFileText(m_dir / ("piped/" + std::string(file))),
                ReadFileText(m_dir / ("out/" + std::string(file))))
          << file;
    }
  }
}

// Another reader of BDF must see the same cells: the boxes written agree with
// the rows.
TEST_F(SplitCommandTest, WritesBdfThatFreeTypeReads) {
  CliResult result = RunCli({"split", m_source, "--dir", "out"}, m_dir.Path().string());
  ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
  struct FileCase {
    const char* file;
    int cellWidth;
  };
  for (const FileCase& c :
       {FileCase{"6x12rk.bdf", 6}, FileCase{"k12-1.bdf", 12}, FileCase{"k12-2.bdf", 12}}) {
    SCOPED_TRACE(c.file);
    std::string path = m_dir / ("out/" + std::string(c.file));
    CGlyphStore store;
    ASSERT_TRUE(store.LoadBdf(path));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    ASSERT_GT(face->num_charmaps, 0);
    ASSERT_EQ(FT_Set_Charmap(face, face->charmaps[0]), 0);
    ASSERT_EQ(FT_Select_Size(face, 0), 0);
    for (const GlyphBitmap& glyph : store) {
      ASSERT_EQ(FT_Load_Char(face, glyph.code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0) << glyph.code;
      const FT_GlyphSlot slot = face->glyph;
      EXPECT_EQ(slot->advance.x >> 6, c.cellWidth);
      EXPECT_EQ(slot->bitmap_top, 10);
      EXPECT_EQ(slot->bitmap_left, 0);
      ASSERT_EQ(slot->bitmap.rows, 12u);
      for (unsigned y = 0; y < 12; ++y) {
        unsigned stored = glyph.rows[2 * y] << 8 | glyph.rows[2 * y + 1];
        if (c.cellWidth == 6) stored <<= 8;
        const unsigned char* line = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
        unsigned drawn = line[0] << 8 | (slot->bitmap.pitch > 1 ? line[1] : 0);
        EXPECT_EQ(drawn, stored) << "code " << std::hex << glyph.code << " row " << std::dec << y;
      }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
}

// Each font that split refuses is named with what was wrong with it; the
// command exits 1 and leaves no file behind, neither in the output folder nor
// beside the source. Its command-line problems, missing files and unwritable
// folders are in the one table of ExitStatusTest.
TEST_F(SplitCommandTest, RefusesWithoutLeavingFiles) {
  struct RefusalCase {
    const char* name;
    std::string sourceText;  // written as source.bdf; empty: none
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;  // the start of standard error
  };
  std::string jisFont = CroppedFontBdf;
  jisFont.replace(jisFont.find("\"ISO10646\""), 10, "\"JISX0208.1983\"");
  std::string noRegistry = CroppedFontBdf;
  noRegistry.erase(noRegistry.find("CHARSET_REGISTRY"),
                   std::string("CHARSET_REGISTRY \"ISO10646\"\n").size());
  std::string oddPixels = CroppedFontBdf;
  oddPixels.replace(oddPixels.find("STARTPROPERTIES 3\n"), 18, "STARTPROPERTIES 4\nPIXEL_SIZE 15\n");
  std::string hugePixels = CroppedFontBdf;
  hugePixels.replace(hugePixels.find("STARTPROPERTIES 3\n"), 18, "STARTPROPERTIES 4\nPIXEL_SIZE 34\n");
  // Without PIXEL_SIZE the strike's height, FONT_ASCENT + FONT_DESCENT, is the size.
  std::string thirteenRows = CroppedFontBdf;
  thirteenRows.replace(thirteenRows.find("FONT_DESCENT 2"), 14, "FONT_DESCENT 3");
  std::string cutShort =
      std::string(CroppedFontBdf).substr(0, std::string(CroppedFontBdf).find("F8\n88\n88\nENDCHAR"));
  const std::string gzippedText = m_dir.Path() / "text.gz";
  ASSERT_EQ(std::system(("printf 'hello\\n' | gzip -n > '" + gzippedText + "'").c_str()), 0);
  // Debian's efont font compressed once more: FreeType would seek back
  // through the inner layer for minutes.
  const std::string gzippedTwice = m_dir.Path() / "b12.pcf.gz.gz";
  ASSERT_EQ(std::system(("gzip -n < /usr/share/fonts/X11/misc/b12.pcf.gz > '" + gzippedTwice + "'").c_str()),
            0);
  const std::string misc = "/usr/share/fonts/X11/misc/";
  const std::string outline = "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf";
  const std::vector<RefusalCase> cases = {
      {"JIS-encoded BDF",
       jisFont,
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: JISX0208.1983 font; split needs a Unicode font (CHARSET_REGISTRY "
       "ISO10646)\n"},
      {"Debian's Shinonome kanji, JIS-encoded PCF",
       "",
       {"split", misc + "shnmk12.pcf.gz", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: " + misc + "shnmk12.pcf.gz: JISX0208.1990 font; split needs a Unicode font"},
      {"no registry",
       noRegistry,
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: font without CHARSET_REGISTRY; split needs a Unicode font"},
      {"15-pixel BDF",
       oddPixels,
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: 15-pixel font; split needs an even number of pixels from 8 to 32\n"},
      {"34-pixel BDF",
       hugePixels,
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: 34-pixel font; split needs an even number of pixels from 8 to 32\n"},
      {"13-row strike without PIXEL_SIZE",
       thirteenRows,
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: 13-pixel font; split needs an even number of pixels from 8 to 32\n"},
      {"text, not a font",
       "hello\n",
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: not a BDF or PCF font\n"},
      {"compressed text",
       "",
       {"split", gzippedText, "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: " + gzippedText + ": not a BDF or PCF font\n"},
      {"compressed twice",
       "",
       {"split", gzippedTwice, "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: " + gzippedTwice +
           ": a compressed file inside a compressed file; split unpacks one layer\n"},
      {"an outline font",
       "",
       {"split", outline, "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: " + outline + ": not a BDF or PCF font\n"},
      {"BDF cut off inside a glyph",
       cutShort,
       {"split", "source.bdf", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: source.bdf: a broken BDF or PCF font (FreeType: "},
      {"endless device",
       "",
       {"split", "/dev/zero", "--dir", "out"},
       ExitInputFailed,
       "pellorin-cli: /dev/zero: too large for a font (over 256 MiB)\n"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(m_dir / "source.bdf");
    if (!c.sourceText.empty()) m_dir.Write("source.bdf", c.sourceText);
    const std::set<std::string> before = FolderEntries(m_dir.Path());
    CliResult result = RunCli(c.arguments, m_dir.Path().string());
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err.substr(0, c.message.size()), c.message) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FolderEntries(m_dir / "out"), std::set<std::string>{});
    EXPECT_EQ(FolderEntries(m_dir.Path()), before);
  }
}

// Inputs that once crashed the command: a glyph with a box and no BITMAP
// (a null bitmap), and a second, larger BBX after the bitmap (a read past
// the bitmap's end). Both now give defined cells and leave the other
// glyphs as they are.
TEST_F(SplitCommandTest, BrokenGlyphRecordsGiveDefinedCells) {
  const std::string glyphA = "BBX 5 7 0 0\nBITMAP\n20\n50\n88\n88\nF8\n88\n88\nENDCHAR";
  const std::vector<std::string> drawnA = {"0000", "0000", "0000", "0020", "0050", "0088",
                                           "0088", "00F8", "0088", "0088", "0000", "0000"};
  struct BrokenCase {
    const char* name;
    std::string replacement;  // for glyphA
    std::vector<std::string> rowsOfA;
  };
  const std::vector<BrokenCase> cases = {
      {"a box and no BITMAP: a blank cell", "BBX 5 7 0 0\nENDCHAR", std::vector<std::string>(12, "0000")},
      {"BBX 1024 x 1024 after the bitmap: the first box holds",
       "BBX 5 7 0 0\nBITMAP\n20\n50\n88\n88\nF8\n88\n88\nBBX 1024 1024 0 0\nENDCHAR", drawnA},
  };
  ASSERT_EQ(RunCli({"split", m_source, "--dir", "out"}, m_dir.Path().string()).exitStatus, ExitSuccess);
  CGlyphStore intact;
  ASSERT_TRUE(intact.LoadBdf(m_dir / "out/6x12rk.bdf"));
  ASSERT_EQ(StoredRows(intact, 0x41), drawnA);
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string broken = CroppedFontBdf;
    broken.replace(broken.find(glyphA), glyphA.size(), c.replacement);
    m_dir.Write("broken.bdf", broken);
    std::filesystem::remove_all(m_dir / "broken");
    std::filesystem::create_directory(m_dir / "broken");
    CliResult result = RunCli({"split", "broken.bdf", "--dir", "broken"}, m_dir.Path().string());
    ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
    CGlyphStore store;
    ASSERT_TRUE(store.LoadBdf(m_dir / "broken/6x12rk.bdf"));
    EXPECT_EQ(StoredRows(store, 0x41), c.rowsOfA);
    ASSERT_EQ(store.size(), intact.size());
    for (const GlyphBitmap& glyph : intact) {
      if (glyph.code == 0x41) continue;
      EXPECT_EQ(StoredRows(store, glyph.code), StoredRows(intact, glyph.code)) << glyph.code;
    }
    for (const char* file : {"k12-1.bdf", "k12-2.bdf"}) {
      EXPECT_EQ(ReadFileText(m_dir / ("broken/" + std::string(file))),
                ReadFileText(m_dir / ("out/" + std::string(file))))
          << file;
    }
  }
}

// A write that fails half-way, in any of the three files, or a read of the
// source that fails, at its start or further in, stops the command with the
// system's reason and the name of the file, and leaves the files of an
// earlier split as they were with nothing beside them.
TEST_F(SplitCommandTest, AFailedReadOrWriteLeavesTheEarlierFiles) {
  const std::string pcf = std::string(PELLORIN_TEST_DATA) + "/split/mixed-12.pcf";
  const std::set<std::string> names = {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"};
  // The file named is the one the user looks for, not the new one beside it.
  auto writeFailed = [this](const std::string& name) {
    return "pellorin-cli: " + (m_dir / ("out/" + name)) +
           ": the BDF file cannot be written (No space left on device)\n";
  };
  const std::string readFailed = "pellorin-cli: " + pcf + ": the font cannot be read (Input/output error)\n";
  struct FaultCase {
    const char* name;
    std::string source;
    FileOp op;
    unsigned nth;
    int error;
    std::string message;
    int exitStatus;
  };
  const FaultCase cases[] = {
      {"write 1 fails", m_source, FileOp::Write, 1, ENOSPC, writeFailed("6x12rk.bdf"), ExitOutputFailed},
      {"write 2 fails", m_source, FileOp::Write, 2, ENOSPC, writeFailed("k12-1.bdf"), ExitOutputFailed},
      {"write 3 fails", m_source, FileOp::Write, 3, ENOSPC, writeFailed("k12-2.bdf"), ExitOutputFailed},
      {"read 1 fails", pcf, FileOp::Read, 1, EIO, readFailed, ExitInputFailed},
      {"read 2 fails", pcf, FileOp::Read, 2, EIO, readFailed, ExitInputFailed},
  };
  for (const std::string& name : names) m_dir.Write("out/" + name, "earlier " + name);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFileFaults::Reset();
    CFileFaults::FailNth(c.op, c.nth, c.error);
    std::string err;
    EXPECT_EQ(cli_test::RunCommandHere(RunSplit, {"split", c.source, "--dir", m_dir / "out"}, &err),
              c.exitStatus);
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(FolderEntries(m_dir / "out"), names);
    for (const std::string& name : names) EXPECT_EQ(ReadFileText(m_dir / ("out/" + name)), "earlier " + name);
  }
}

// A source font opened by FreeType on its own, with its Unicode map at its
// one strike: the view of the font that split's cells must reproduce.
class SourceFace {
 public:
  explicit SourceFace(const std::string& path) {
    if (FT_Init_FreeType(&m_library) != 0 || FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
      m_face = nullptr;
      return;
    }
    // A BDF without CHARSET_ENCODING has its one map unmarked.
    if (FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) != 0) FT_Set_Charmap(m_face, m_face->charmaps[0]);
    FT_Select_Size(m_face, 0);
  }
  ~SourceFace() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  SourceFace(const SourceFace&) = delete;
  SourceFace& operator=(const SourceFace&) = delete;

  bool ok() const { return m_face != nullptr; }

  // The glyph of `codePoint` drawn pixel by pixel into a cell `width` dots
  // wide whose top row is the font's ascent above the baseline, centred on
  // its advance when that is narrower than the cell. Ink outside the cell is
  // left out and counted in `outside`.
  Cell PlacedCell(char32_t codePoint, int width, unsigned* outside = nullptr) const {
    Cell cell = conversion_test::BlankCell(width);
    if (FT_Load_Char(m_face, codePoint, FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0) return Cell{"load failed"};
    const int ascent = static_cast<int>(m_face->size->metrics.ascender >> 6);
    const FT_GlyphSlot slot = m_face->glyph;
    int advance = static_cast<int>(slot->advance.x >> 6);
    int centring = advance < width ? (width - advance) / 2 : 0;
    for (unsigned y = 0; slot->bitmap.buffer && y < slot->bitmap.rows; ++y) {
      const unsigned char* line = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
      for (unsigned x = 0; x < slot->bitmap.width; ++x) {
        if (!((line[x / 8] >> (7 - x % 8)) & 1)) continue;
        int row = ascent - slot->bitmap_top + static_cast<int>(y);
        int column = centring + slot->bitmap_left + static_cast<int>(x);
        if (row < 0 || row >= 12 || column < 0 || column >= width) {
          if (outside) ++*outside;
          continue;
        }
        cell[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = '#';
      }
    }
    return cell;
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

// The converter's font made from split's three files in `folder`.
void ConvertSplitFiles(const ScratchDir& dir, const std::string& folder, const std::string& ttfFile) {
  ConversionFiles files;
  files.romanBdf = files.katakanaBdf = dir / (folder + "/6x12rk.bdf");
  files.plane1Bdf = dir / (folder + "/k12-1.bdf");
  files.plane2Bdf = dir / (folder + "/k12-2.bdf");
  files.ttfFile = ttfFile;
  CGlyphStore store;
  CTtfBuilder builder;
  ASSERT_TRUE(RunConversion(files, store, builder, [](unsigned, const std::string&) {}).fontWritten);
}

struct CellCase {
  std::uint16_t sjis;
  char32_t codePoint;
  const char* what;
};

// One small font stored as BDF, as PCF and as gzip-compressed PCF (made from
// the BDF with bdftopcf): split reads the three alike, and after convert
// FreeType draws every cell of the font as it draws the source glyph of the
// cell's character, placed in the cell.
TEST(SplitFixtureTest, BdfPcfAndCompressedPcfGiveTheSourcesBitmaps) {
  const std::string fixture = std::string(PELLORIN_TEST_DATA) + "/split/mixed-12";
  // clang-format off
  const std::vector<CellCase> cases = {
      {0x41, U'A', "box standing on the baseline"},
      {0x5C, U'\u00A5', "yen sign in place of the backslash"},
      {0x7E, U'\u203E', "efont's overline in place of the tilde"},
      {0x67, U'g', "descender cut at the cell's bottom"},
      {0xB1, U'\uFF71', "half-width katakana"},
      {0xDF, U'\uFF9F', "efont's last katakana"},
      {0x8140, U'\u3000', "efont's ideographic space"},
      {0x82A0, U'\u3042', "box from below the baseline to the cell's top"},
      {0x82A9, U'\u304B', "hiragana ka"},
      {0x858C, U'\u00F6', "half-width letter centred in a full-width cell"},
      {0x8740, U'\u2460', "efont's circled digit"},
      {0x88EA, U'\u4E00', "box wider than the cell, cut at both sides"},
      {0x889F, U'\u4E9C', "efont's first JIS X0208 kanji"},
      {0xEFE3, U'\u9DD7', "efont's plane-1 addition, row 94"},
      {0xF041, U'\u4E02', "plane 2, row 1"},
      {0xFCB9, U'\u9D8D', "efont's plane 2, row 94"},
  };
  // clang-format on
  SourceFace source(fixture + ".bdf");
  ASSERT_TRUE(source.ok());
  ScratchDir dir;
  const std::vector<std::string> names = {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"};
  for (const char* form : {"bdf", "pcf", "pcf.gz"}) {
    SCOPED_TRACE(form);
    std::filesystem::create_directory(dir / form);
    CliResult split = RunCli({"split", fixture + "." + form, "--dir", form}, dir.Path().string());
    ASSERT_EQ(split.exitStatus, ExitSuccess) << split.err;
    EXPECT_EQ(split.out, std::string(form) + "/6x12rk.bdf: 6 glyphs, 2 pixels clipped\n" + form +
                             "/k12-1.bdf: 8 glyphs, 2 pixels clipped\n" + form +
                             "/k12-2.bdf: 2 glyphs, 0 pixels clipped\n");
    for (const std::string& name : names) {
      EXPECT_EQ(ReadFileText(dir / (std::string(form) + "/" + name)), ReadFileText(dir / ("bdf/" + name)))
          << name << " differs from the one split from the BDF";
    }
    const std::string ttf = dir / (std::string(form) + ".ttf");
    ConvertSplitFiles(dir, form, ttf);
    RenderedFont converted(ttf);
    ASSERT_EQ(converted.error(), "");
    for (const CellCase& c : cases) {
      SCOPED_TRACE(c.what);
      int width = conversion_test::CellWidth(c.sjis);
      EXPECT_EQ(Picture(converted.Render(c.sjis, width)), Picture(source.PlacedCell(c.codePoint, width)));
    }
  }
}

// Debian's efont 12-dot font, split straight from its compressed PCF and
// converted: FreeType draws each cell of the written font exactly as it draws
// the efont glyph of the cell's Unicode character, placed in the cell.
TEST(SplitEfontTest, ConvertedCellsAreTheUnicodeFontsGlyphs) {
  ASSERT_TRUE(std::filesystem::exists(EfontPcf)) << "scripts/install-deps installs xfonts-efont-unicode";
  ScratchDir dir;
  std::filesystem::create_directory(dir / "out");
  CliResult split = RunCli({"split", EfontPcf, "--dir", "out"}, dir.Path().string());
  ASSERT_EQ(split.exitStatus, ExitSuccess) << split.err;
  EXPECT_EQ(split.out,
            "out/6x12rk.bdf: 158 glyphs, 0 pixels clipped\n"
            "out/k12-1.bdf: 8589 glyphs, 0 pixels clipped\n"
            "out/k12-2.bdf: 2153 glyphs, 0 pixels clipped\n");
  const std::string ttf = dir / "efont.ttf";
  ConvertSplitFiles(dir, "out", ttf);
  RenderedFont converted(ttf);
  ASSERT_EQ(converted.error(), "");
  SourceFace efont(EfontPcf);
  ASSERT_TRUE(efont.ok());

  const std::vector<CellCase> cases = {
      {0x41, U'A', "Roman letter"},
      {0x5C, U'\u00A5', "yen sign in place of the backslash"},
      {0x7E, U'\u203E', "overline in place of the tilde"},
      {0xB1, U'\uFF71', "half-width katakana"},
      {0xDF, U'\uFF9F', "last katakana"},
      {0x8140, U'\u3000', "ideographic space"},
      {0x82A0, U'\u3042', "hiragana"},
      {0x889F, U'\u4E9C', "first JIS X0208 kanji"},
      {0x8740, U'\u2460', "half-width circled digit, centred"},
      {0x858C, U'\u00F6', "half-width Latin letter, centred"},
      {0xEFE3, U'\u9DD7', "plane-1 addition, row 94"},
      {0xF041, U'\u4E02', "plane 2, row 1"},
      {0xFCB9, U'\u9D8D', "plane 2, row 94"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    int width = conversion_test::CellWidth(c.sjis);
    unsigned outside = 0;
    EXPECT_EQ(Picture(converted.Render(c.sjis, width)),
              Picture(efont.PlacedCell(c.codePoint, width, &outside)));
    EXPECT_EQ(outside, 0u) << "efont's glyphs fit their cells";
  }
}

}  // namespace
