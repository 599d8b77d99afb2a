// Debian's Shinonome 12-dot fonts converted end to end: every glyph that
// FreeType draws from the written font is the glyph of the BDF file, and every
// other code of the font is blank.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "ConversionFixtures.h"
#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "tests/support/ProgramRun.h"
#include "ttf/TtfBuilder.h"

namespace {

using namespace conversion_test;

const std::string FontFolder = "/usr/share/fonts/X11/misc/";
const std::string RomanPcf = FontFolder + "shnm6x12r.pcf.gz";  // JIS X0201, both halves
const std::string KanjiPcf = FontFolder + "shnmk12.pcf.gz";    // JIS X0208, a subset of plane 1

// Read here on its own, not with the converter's reader, so that both do not
// share a mistake. Every glyph is `width` dots wide: rows of two hex digits
// for 6, of four for 12.
std::map<std::uint16_t, bdf_fixture::Glyph> ReadBdfGlyphs(const std::string& path, unsigned width) {
  const std::string expectedBbx = "BBX " + std::to_string(width) + " 12 0 -2";
  std::map<std::uint16_t, bdf_fixture::Glyph> glyphs;
  std::ifstream in(path);
  std::string line;
  long code = -1;
  while (std::getline(in, line)) {
    if (line.rfind("ENCODING ", 0) == 0) {
      code = std::stol(line.substr(9));
    } else if (line.rfind("BBX ", 0) == 0) {
      // The store keeps 12 rows from the top of the cell: that is the glyph's
      // place only when its box fills the cell.
      EXPECT_EQ(line, expectedBbx) << "code " << code;
    } else if (line == "BITMAP") {
      bdf_fixture::Glyph glyph{static_cast<std::uint16_t>(code), width, {}};
      unsigned rows = 0;
      for (; std::getline(in, line) && line != "ENDCHAR"; ++rows) {
        EXPECT_EQ(line.size(), width == 6 ? 2u : 4u) << "code " << code << " row " << rows;
        const auto value = static_cast<std::uint16_t>(std::stoul(line, nullptr, 16));
        if (rows < GlyphRowCount)
          glyph.rows[rows] = static_cast<std::uint16_t>(width == 6 ? value << 8 : value);
      }
      EXPECT_EQ(rows, 12u) << "code " << code;
      glyphs[glyph.code] = glyph;
    }
  }
  return glyphs;
}

// JIS X0213 plane 1 to Shift_JIS X0213 by the C library's converter, through
// the EUC form of the code.
class SystemCodeConverter {
 public:
  SystemCodeConverter() : m_cd(iconv_open("SHIFT_JISX0213", "EUC-JISX0213")) {}
  ~SystemCodeConverter() {
    if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
  }
  SystemCodeConverter(const SystemCodeConverter&) = delete;
  SystemCodeConverter& operator=(const SystemCodeConverter&) = delete;

  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::uint16_t> Plane1ToSjis(std::uint16_t jis) {
    char euc[2] = {static_cast<char>((jis >> 8) | 0x80), static_cast<char>((jis & 0xFF) | 0x80)};
    char sjis[8];
    char* in = euc;
    char* out = sjis;
    std::size_t inLeft = sizeof euc;
    std::size_t outLeft = sizeof sjis;
    std::size_t converted = iconv(m_cd, &in, &inLeft, &out, &outLeft);
    // The converter may hold a kana back, waiting for a combining mark.
    std::size_t flushed = iconv(m_cd, nullptr, nullptr, &out, &outLeft);
    if (converted == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) ||
        out - sjis != 2) {
      return std::nullopt;
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(sjis[0]) << 8 |
                                      static_cast<unsigned char>(sjis[1]));
  }

 private:
  iconv_t m_cd;
};

struct ExpectedGlyph {
  bdf_fixture::Glyph glyph;
  int width;
};

TEST(ShinonomeIntegrationTest, FreeTypeDrawsEveryGlyphAsTheBdfFilesHoldIt) {
  // scripts/install-deps installs the fonts, so their absence is a fault of
  // the set-up, not a reason to pass quietly.
  ASSERT_TRUE(std::filesystem::exists(RomanPcf) && std::filesystem::exists(KanjiPcf))
      << "xfonts-shinonome is not installed";
  ScratchDir folder;
  ConversionFiles files;
  files.romanBdf = files.katakanaBdf = folder / "shnm6x12r.bdf";
  files.plane1Bdf = folder / "shnmk12.bdf";
  files.plane2Bdf = folder / "plane2.bdf";
  files.ttfFile = folder / "shinonome12.ttf";
  for (auto [pcf, bdf] : {std::pair{RomanPcf, files.romanBdf}, std::pair{KanjiPcf, files.plane1Bdf}}) {
    const child_test::ProgramEnd pcf2bdf = child_test::RunProgram({"pcf2bdf", "-o", bdf, pcf});
    ASSERT_EQ(pcf2bdf.exitStatus, 0) << "pcf2bdf " << pcf << ": " << pcf2bdf.err;
  }
  WriteWholeFile(files.plane2Bdf, InputText(InputRole::Plane2, {}));  // Shinonome has no plane 2

  MessageBoxRecorder messageBoxes;
  CGlyphStore store;
  CTtfBuilder builder;
  ConversionOutcome outcome = RunConversion(files, store, builder, [](unsigned, const std::string&) {});
  ASSERT_TRUE(outcome.fontWritten);
  EXPECT_EQ(outcome.filesNotOpened, 0u);
  EXPECT_TRUE(messageBoxes.Texts().empty());

  std::map<std::uint16_t, ExpectedGlyph> expected;
  for (const auto& [code, glyph] : ReadBdfGlyphs(files.romanBdf, 6)) {
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xDF)) expected[code] = {glyph, 6};
  }
  ASSERT_EQ(expected.size(), 95u + 64u);
  SystemCodeConverter converter;
  ASSERT_TRUE(converter.ok());
  std::map<std::uint16_t, bdf_fixture::Glyph> kanji = ReadBdfGlyphs(files.plane1Bdf, 12);
  ASSERT_EQ(kanji.size(), 6879u);  // every character of JIS X0208
  for (const auto& [code, glyph] : kanji) {
    std::optional<std::uint16_t> sjis = converter.Plane1ToSjis(code);
    ASSERT_TRUE(sjis.has_value()) << "JIS 0x" << std::hex << code;
    expected[*sjis] = {glyph, 12};
  }

  RenderedFont font(files.ttfFile);
  ASSERT_EQ(font.error(), "");
  // Walk every code of the font's Shift_JIS map: the BDF glyph where there
  // is one, a blank cell elsewhere.
  unsigned codes = 0;
  unsigned mismatches = 0;
  std::set<std::uint16_t> drawn;
  FT_UInt glyphId = 0;
  for (FT_ULong code = FT_Get_First_Char(font.face(), &glyphId); glyphId != 0;
       code = FT_Get_Next_Char(font.face(), code, &glyphId)) {
    ++codes;
    auto sjis = static_cast<std::uint16_t>(code);
    auto found = expected.find(sjis);
    int width = CellWidth(sjis);
    std::string want =
        Picture(found != expected.end() ? ExpectedCell(found->second.glyph, width) : BlankCell(width));
    std::string got = Picture(font.Render(sjis, width));
    if (found != expected.end()) drawn.insert(sjis);
    if (got != want && ++mismatches <= 5) {
      ADD_FAILURE() << "Shift_JIS 0x" << std::hex << sjis
                    << (found != expected.end() ? " (from BDF)" : " (blank)") << "\nwant:" << want
                    << "got:" << got;
    }
  }
  EXPECT_EQ(mismatches, 0u) << "codes drawn differently from the BDF files";
  EXPECT_EQ(codes, 11439u);
  EXPECT_EQ(drawn.size(), expected.size()) << "BDF glyphs whose code the font's map lacks";
}

}  // namespace
