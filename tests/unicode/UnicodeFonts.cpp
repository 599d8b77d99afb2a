/*
 * Makes the test fonts and works out the bitmap that each of their Shift_JIS codes must draw.
 * Three sets of BDF inputs go through RunConversion twice, as the Unicode and as the outline
 * edition, while Convert derives the expected glyphs from the same cells. The paths and maps come
 * back in one UnicodeFonts, which SetFonts publishes by pointer and Fonts() hands to the tests.
 */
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
#include "tests/support/BdfFixtures.h"
#include "tests/support/ProgramRun.h"
#include "ttf/TtfBuilder.h"

namespace unicode_test {

namespace {

// Not owned: the object given to SetFonts must outlive every use of Fonts().
const UnicodeFonts* g_fonts = nullptr;

ExpectedGlyph Expected(const bdf_fixture::Glyph& glyph) {
  return ExpectedGlyph{static_cast<int>(glyph.width), glyph.rows};
}

// Read here on its own, not with the converter's reader, so that both do
// not share a mistake.
std::vector<bdf_fixture::Glyph> ReadBdf(const std::string& path, unsigned width) {
  std::vector<bdf_fixture::Glyph> cells;
  std::ifstream in(path);
  std::string line;
  long code = -1;
  while (std::getline(in, line)) {
    if (line.rfind("ENCODING ", 0) == 0) {
      code = std::stol(line.substr(9));
    } else if (line == "BITMAP") {
      bdf_fixture::Glyph cell{static_cast<std::uint16_t>(code), width, {}};
      // The 12 lines after BITMAP are taken as rows whatever they hold, so each glyph needs a full
      // 12-row bitmap.
      for (int row = 0; row < 12 && std::getline(in, line); ++row) {
        // A 6-dot row has two hex digits and moves to the top byte, so that its leftmost pixel is
        // in bit 15, where Ink() looks: FC becomes 0xFC00, while the 12-dot row FFF0 stays as it
        // is.
        unsigned value = static_cast<unsigned>(std::stoul(line, nullptr, 16));
        cell.rows[row] = static_cast<std::uint16_t>(line.size() <= 2 ? value << 8 : value);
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
                                               const std::vector<bdf_fixture::Glyph>& romanKatakana,
                                               const std::vector<bdf_fixture::Glyph>& plane1,
                                               const std::vector<bdf_fixture::Glyph>& plane2) {
  CGlyphStore store;
  CTtfBuilder builder;
  EXPECT_TRUE(RunConversion(files, store, builder, [](unsigned, const std::string&) {}).fontWritten)
      << files.ttfFile;
  std::map<std::uint16_t, ExpectedGlyph> expected;
  for (const bdf_fixture::Glyph& cell : romanKatakana) {
    if ((cell.code >= 0x20 && cell.code <= 0x7E) || (cell.code >= 0xA0 && cell.code <= 0xDF)) {
      expected[cell.code] = Expected(cell);
    }
  }
  for (const auto& [cells, toSjis] :
       {std::pair{&plane1, &JisPlane1ToSjis}, std::pair{&plane2, &JisPlane2ToSjis}}) {
    for (const bdf_fixture::Glyph& cell : *cells) {
      const std::uint16_t sjis = toSjis(cell.code);
      // Glyph id 0 is .notdef, so a cell whose code the finished font does not map gets no entry
      // here, and a search for it finds nothing.
      if (builder.LookupGlyphId(sjis) != 0) expected[sjis] = Expected(cell);
    }
  }
  return expected;
}

// The same inputs, written as the outline edition.
std::string ConvertOutline(ConversionFiles files, const std::string& ttfFile) {
  files.ttfFile = ttfFile;
  files.edition = Edition::Outline;
  CGlyphStore store;
  CTtfBuilder builder;
  EXPECT_TRUE(RunConversion(files, store, builder, [](unsigned, const std::string&) {}).fontWritten)
      << files.ttfFile;
  return files.ttfFile;
}

ConversionFiles UnicodeFiles(const ScratchDir& dir, const std::string& name) {
  ConversionFiles files;
  files.romanBdf = files.katakanaBdf = dir / (name + "-rk.bdf");
  files.plane1Bdf = dir / (name + "-1.bdf");
  files.plane2Bdf = dir / (name + "-2.bdf");
  // Only the Shinonome font is in the folder that fontconfig sees, so that
  // Pango and fontconfig's own list name one face.
  files.ttfFile = dir / ((name == "shinonome" ? "fonts/" : "other/") + name + ".ttf");
  files.edition = Edition::Unicode;
  return files;
}

}  // namespace

UnicodeFonts PrepareUnicodeFonts(const ScratchDir& dir) {
  UnicodeFonts fonts;
  std::filesystem::create_directories(dir / "fonts");
  std::filesystem::create_directories(dir / "other");
  std::filesystem::create_directories(dir / "outline-fonts");

  std::vector<bdf_fixture::Glyph> romanKatakana;
  // This range and the next are the ones Convert accepts, 95 and 64 codes, so no cell drops out.
  for (std::uint16_t code = 0x20; code <= 0x7E; ++code)
    romanKatakana.push_back(bdf_fixture::PatternGlyph(code, 6));
  for (std::uint16_t code = 0xA0; code <= 0xDF; ++code)
    romanKatakana.push_back(bdf_fixture::PatternGlyph(code, 6));
  std::vector<bdf_fixture::Glyph> plane1;
  std::vector<bdf_fixture::Glyph> plane2;
  // 94 rows of 94 cells give 8836 codes for each plane; row 0x30 and cell 0x21 make 0x3021.
  for (std::uint16_t row = 0x21; row <= 0x7E; ++row) {
    for (std::uint16_t cell = 0x21; cell <= 0x7E; ++cell) {
      const auto jis = static_cast<std::uint16_t>(row << 8 | cell);
      plane1.push_back(bdf_fixture::PatternGlyph(jis, 12));
      // The third argument differs from the plane 1 code, 0xB0A1 for 0x3021, so that a glyph taken
      // from the wrong plane shows as a different picture.
      plane2.push_back(bdf_fixture::PatternGlyph(jis, 12, jis ^ 0x8080));
    }
  }
  ConversionFiles pattern = UnicodeFiles(dir, "pattern");
  WriteWholeFile(pattern.romanBdf, bdf_fixture::InputText(InputRole::Roman, romanKatakana));
  WriteWholeFile(pattern.plane1Bdf, bdf_fixture::InputText(InputRole::Plane1, plane1));
  WriteWholeFile(pattern.plane2Bdf, bdf_fixture::InputText(InputRole::Plane2, plane2));
  fonts.patternFont = pattern.ttfFile;
  fonts.patternGlyphs = Convert(pattern, romanKatakana, plane1, plane2);
  fonts.patternOutlineFont = ConvertOutline(pattern, dir / "other/pattern-outline.ttf");

  // Shinonome has JIS X0201 and the JIS X0208 part of plane 1, no plane 2.
  ConversionFiles shinonome = UnicodeFiles(dir, "shinonome");
  const std::string folder = "/usr/share/fonts/X11/misc/";
  for (auto [pcf, bdf] : {std::pair{folder + "shnm6x12r.pcf.gz", shinonome.romanBdf},
                          std::pair{folder + "shnmk12.pcf.gz", shinonome.plane1Bdf}}) {
    const child_test::ProgramEnd pcf2bdf = child_test::RunProgram({"pcf2bdf", "-o", bdf, pcf});
    // A failure here does not stop the preparation: if the BDF file was not written, ReadBdf
    // returns no cells and the expected map lacks those glyphs.
    EXPECT_EQ(pcf2bdf.exitStatus, 0)
        << "pcf2bdf " << pcf << ": " << pcf2bdf.err
        << " (xfonts-shinonome and pcf2bdf are installed by scripts/install-deps)";
  }
  WriteWholeFile(shinonome.plane2Bdf, bdf_fixture::InputText(InputRole::Plane2, {}));
  fonts.shinonomeFont = shinonome.ttfFile;
  fonts.shinonomeGlyphs =
      Convert(shinonome, ReadBdf(shinonome.romanBdf, 6), ReadBdf(shinonome.plane1Bdf, 12), {});
  // Kept out of fonts/, because both editions carry the same family name and a configuration
  // seeing both could give Pango either face.
  fonts.shinonomeOutlineFont = ConvertOutline(shinonome, dir / "outline-fonts/shinonome-outline.ttf");

  ConversionFiles empty = UnicodeFiles(dir, "empty");
  WriteWholeFile(empty.romanBdf, bdf_fixture::InputText(InputRole::Roman, {}));
  WriteWholeFile(empty.plane1Bdf, bdf_fixture::InputText(InputRole::Plane1, {}));
  WriteWholeFile(empty.plane2Bdf, bdf_fixture::InputText(InputRole::Plane2, {}));
  fonts.emptyFont = empty.ttfFile;
  // Called for the font it writes; without cells the returned map is empty and is dropped.
  Convert(empty, {}, {}, {});
  fonts.emptyOutlineFont = ConvertOutline(empty, dir / "other/empty-outline.ttf");

  fonts.fontconfigFile =
      dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + (dir / "fonts") +
                                  "</dir>\n  <cachedir>" + (dir / "cache") + "</cachedir>\n</fontconfig>\n");
  // Only the path is handed back: a program that draws with the outline edition has to put it in
  // FONTCONFIG_FILE before fontconfig loads.
  fonts.outlineFontconfigFile =
      dir.Write("outline-fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" +
                                          (dir / "outline-fonts") + "</dir>\n  <cachedir>" +
                                          (dir / "outline-cache") + "</cachedir>\n</fontconfig>\n");
  // The 1 replaces any value inherited from the environment. Fontconfig must not have loaded its
  // configuration yet, since a later change leaves the loaded one as it is.
  setenv("FONTCONFIG_FILE", fonts.fontconfigFile.c_str(), 1);
  return fonts;
}

// Throws when called before SetFonts, so fonts cannot be used in static initializers.
const UnicodeFonts& Fonts() {
  if (!g_fonts) throw std::logic_error("the fonts are prepared in main");
  return *g_fonts;
}

void SetFonts(const UnicodeFonts* fonts) {
  g_fonts = fonts;
}

}  // namespace unicode_test
