#include "UnicodeFonts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "bdf/JisToSjis.h"
#include "tests/support/ProgramRun.h"
#include "ttf/TtfBuilder.h"

namespace unicode_test {

namespace {

const UnicodeFonts* g_fonts = nullptr;

struct BdfCell {
  std::uint16_t code;  // ENCODING
  ExpectedGlyph glyph;
};

// A picture that differs from code to code and row to row, never blank.
ExpectedGlyph PatternGlyph(std::uint16_t code, int width) {
  ExpectedGlyph glyph;
  glyph.width = width;
  for (int row = 0; row < 12; ++row) {
    std::uint32_t mixed = (code * 2654435761u) ^ ((row + 1) * 40503u);
    mixed ^= mixed >> 13;
    mixed *= 0x5bd1e995u;
    mixed ^= mixed >> 15;
    glyph.rows[row] =
        static_cast<std::uint16_t>(width == 12 ? (mixed & 0xFFF0u) | 0x8000u : (mixed & 0xFC00u) | 0x8000u);
  }
  return glyph;
}

void WriteBdf(const std::string& path, const std::vector<BdfCell>& cells) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "STARTFONT 2.1\nFONT -pellorin-unicode-medium-r-normal--12-120-75-75-c-120-test-1\n"
      << "SIZE 12 75 75\nFONTBOUNDINGBOX 12 12 0 -2\nCHARS " << cells.size() << "\n";
  for (const BdfCell& cell : cells) {
    const int width = cell.glyph.width;
    out << "STARTCHAR c" << cell.code << "\nENCODING " << cell.code << "\nSWIDTH " << width * 80
        << " 0\nDWIDTH " << width << " 0\nBBX " << width << " 12 0 -2\nBITMAP\n";
    for (std::uint16_t row : cell.glyph.rows) {
      char hex[8];
      // A 6-dot row is two hex digits: the top byte.
      if (width == 12) {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(row));
      } else {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(row >> 8));
      }
      out << hex << "\n";
    }
    out << "ENDCHAR\n";
  }
  out << "ENDFONT\n";
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

// Read here on its own, not with the converter's reader, so that both do
// not share a mistake.
std::vector<BdfCell> ReadBdf(const std::string& path, int width) {
  std::vector<BdfCell> cells;
  std::ifstream in(path);
  std::string line;
  long code = -1;
  while (std::getline(in, line)) {
    if (line.rfind("ENCODING ", 0) == 0) {
      code = std::stol(line.substr(9));
    } else if (line == "BITMAP") {
      BdfCell cell{static_cast<std::uint16_t>(code), {width, {}}};
      for (int row = 0; row < 12 && std::getline(in, line); ++row) {
        unsigned value = static_cast<unsigned>(std::stoul(line, nullptr, 16));
        cell.glyph.rows[row] = static_cast<std::uint16_t>(line.size() <= 2 ? value << 8 : value);
      }
      cells.push_back(cell);
    }
  }
  return cells;
}

// Runs the driver on the four files and returns, by Shift_JIS code, what
// each code of the font must hold: the driver's passes, a later pass
// winning, as they keep glyphs.
std::map<std::uint16_t, ExpectedGlyph> Convert(const ConversionFiles& files,
                                               const std::vector<BdfCell>& romanKatakana,
                                               const std::vector<BdfCell>& plane1,
                                               const std::vector<BdfCell>& plane2) {
  CGlyphStore store;
  CTtfBuilder builder;
  EXPECT_TRUE(RunConversion(files, store, builder, [](unsigned, const std::string&) {}).fontWritten)
      << files.ttfFile;
  std::map<std::uint16_t, ExpectedGlyph> expected;
  for (const BdfCell& cell : romanKatakana) {
    if ((cell.code >= 0x20 && cell.code <= 0x7E) || (cell.code >= 0xA0 && cell.code <= 0xDF)) {
      expected[cell.code] = cell.glyph;
    }
  }
  for (const auto& [cells, toSjis] :
       {std::pair{&plane1, &JisPlane1ToSjis}, std::pair{&plane2, &JisPlane2ToSjis}}) {
    for (const BdfCell& cell : *cells) {
      const std::uint16_t sjis = toSjis(cell.code);
      if (builder.LookupGlyphId(sjis) != 0) expected[sjis] = cell.glyph;
    }
  }
  return expected;
}

ConversionFiles UnicodeFiles(const ScratchDir& dir, const std::string& name) {
  ConversionFiles files;
  files.romanBdf = files.katakanaBdf = dir / (name + "-rk.bdf");
  files.plane1Bdf = dir / (name + "-1.bdf");
  files.plane2Bdf = dir / (name + "-2.bdf");
  // Only the Shinonome font is in the folder that fontconfig sees, so that
  // Pango and fontconfig's own list name one face.
  files.ttfFile = dir / ((name == "shinonome" ? "fonts/" : "other/") + name + ".ttf");
  files.unicodeEdition = true;
  return files;
}

}  // namespace

UnicodeFonts PrepareUnicodeFonts(const ScratchDir& dir) {
  UnicodeFonts fonts;
  std::filesystem::create_directories(dir / "fonts");
  std::filesystem::create_directories(dir / "other");

  std::vector<BdfCell> romanKatakana;
  for (std::uint16_t code = 0x20; code <= 0x7E; ++code)
    romanKatakana.push_back({code, PatternGlyph(code, 6)});
  for (std::uint16_t code = 0xA0; code <= 0xDF; ++code)
    romanKatakana.push_back({code, PatternGlyph(code, 6)});
  std::vector<BdfCell> plane1;
  std::vector<BdfCell> plane2;
  for (std::uint16_t row = 0x21; row <= 0x7E; ++row) {
    for (std::uint16_t cell = 0x21; cell <= 0x7E; ++cell) {
      const auto jis = static_cast<std::uint16_t>(row << 8 | cell);
      plane1.push_back({jis, PatternGlyph(jis, 12)});
      plane2.push_back({jis, PatternGlyph(static_cast<std::uint16_t>(jis ^ 0x8080), 12)});
    }
  }
  ConversionFiles pattern = UnicodeFiles(dir, "pattern");
  WriteBdf(pattern.romanBdf, romanKatakana);
  WriteBdf(pattern.plane1Bdf, plane1);
  WriteBdf(pattern.plane2Bdf, plane2);
  fonts.patternFont = pattern.ttfFile;
  fonts.patternGlyphs = Convert(pattern, romanKatakana, plane1, plane2);

  // Shinonome has JIS X0201 and the JIS X0208 part of plane 1, no plane 2.
  ConversionFiles shinonome = UnicodeFiles(dir, "shinonome");
  const std::string folder = "/usr/share/fonts/X11/misc/";
  for (auto [pcf, bdf] : {std::pair{folder + "shnm6x12r.pcf.gz", shinonome.romanBdf},
                          std::pair{folder + "shnmk12.pcf.gz", shinonome.plane1Bdf}}) {
    const child_test::ProgramEnd pcf2bdf = child_test::RunProgram({"pcf2bdf", "-o", bdf, pcf});
    EXPECT_EQ(pcf2bdf.exitStatus, 0)
        << "pcf2bdf " << pcf << ": " << pcf2bdf.err
        << " (xfonts-shinonome and pcf2bdf are installed by scripts/install-deps)";
  }
  WriteBdf(shinonome.plane2Bdf, {});
  fonts.shinonomeFont = shinonome.ttfFile;
  fonts.shinonomeGlyphs =
      Convert(shinonome, ReadBdf(shinonome.romanBdf, 6), ReadBdf(shinonome.plane1Bdf, 12), {});

  ConversionFiles empty = UnicodeFiles(dir, "empty");
  for (const std::string* bdf : {&empty.romanBdf, &empty.plane1Bdf, &empty.plane2Bdf}) WriteBdf(*bdf, {});
  fonts.emptyFont = empty.ttfFile;
  Convert(empty, {}, {}, {});

  fonts.fontconfigFile =
      dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + (dir / "fonts") +
                                  "</dir>\n  <cachedir>" + (dir / "cache") + "</cachedir>\n</fontconfig>\n");
  setenv("FONTCONFIG_FILE", fonts.fontconfigFile.c_str(), 1);
  return fonts;
}

const UnicodeFonts& Fonts() {
  if (!g_fonts) throw std::logic_error("the fonts are prepared in main");
  return *g_fonts;
}

void SetFonts(const UnicodeFonts* fonts) {
  g_fonts = fonts;
}

}  // namespace unicode_test
