// Reading a source font for split: the bytes through the file layer with
// their bound, gzip unpacked through FreeType, and the checks and values of
// the font FreeType opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/split/UnicodeBitmapFont.h"
#include "framework/File.h"
#include "tests/support/ScratchDir.h"

namespace {

const std::string Fixture = std::string(PELLORIN_TEST_DATA) + "/split/mixed-12";
const char EfontPcf[] = "/usr/share/fonts/X11/misc/b12.pcf.gz";

// What gzip itself unpacks, as the oracle for FreeType's gzip stream.
std::string Gunzipped(const ScratchDir& dir, const std::string& fileName) {
  const std::string out = dir / "gunzipped";
  EXPECT_EQ(std::system(("gzip -dc '" + fileName + "' > '" + out + "'").c_str()), 0);
  return ScratchDir::Read(out);
}

std::string Gzipped(const ScratchDir& dir, const std::string& bytes) {
  const std::string in = dir.Write("plain", bytes);
  EXPECT_EQ(std::system(("gzip -n -f '" + in + "'").c_str()), 0);
  return ScratchDir::Read(in + ".gz");
}

TEST(SourceFontBytesTest, ReadsTheWholeFileAndStopsPastTheBound) {
  ScratchDir dir;
  const std::string bytes = ScratchDir::Read(Fixture + ".pcf");
  ASSERT_GT(bytes.size(), 65536u) << "more than one read of the file layer";
  EXPECT_EQ(ReadSourceFontFile(Fixture + ".pcf"), bytes);
  EXPECT_EQ(ReadSourceFontFile(dir.Write("empty", "")), "");
  try {
    ReadSourceFontFile("/dev/zero");
    ADD_FAILURE() << "/dev/zero was read to its end";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(), "/dev/zero: too large for a font (over 256 MiB)");
    EXPECT_EQ(e.m_what, CFileException::What::input);
  }
  try {
    ReadSourceFontFile(dir / "absent.pcf");
    ADD_FAILURE() << "a missing file was read";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, ENOENT);
    EXPECT_EQ(e.GetErrorMessage(),
              dir / "absent.pcf" + ": the font cannot be read (No such file or directory)");
  }
}

TEST(SourceFontBytesTest, UnpacksGzipThroughFreeType) {
  ScratchDir dir;
  // FreeType unpacks a small file whole into memory and streams a larger
  // one; both ways must give gzip's bytes.
  const std::string smallBdf = ScratchDir::Read(Fixture + ".bdf");
  ASSERT_LT(smallBdf.size(), 40000u);
  EXPECT_EQ(UnpackedSourceFont("small.bdf.gz", Gzipped(dir, smallBdf)), smallBdf);
  for (const std::string& packed : {Fixture + ".pcf.gz", std::string(EfontPcf)}) {
    SCOPED_TRACE(packed);
    const std::string expected = Gunzipped(dir, packed);
    ASSERT_GT(expected.size(), 40000u);
    EXPECT_EQ(UnpackedSourceFont(packed, ScratchDir::Read(packed)), expected);
  }
  // Bytes that are not gzip pass unchanged, whatever they are.
  for (const std::string& plain :
       {std::string(), std::string("\x1F"), smallBdf, std::string("\x1F\x8C rest")}) {
    EXPECT_EQ(UnpackedSourceFont("plain", plain), plain);
  }
}

TEST(SourceFontBytesTest, AGzipBombStopsAtTheBound) {
  ScratchDir dir;
  // 300 MiB of zeros pack into about 300 KB.
  const std::string bomb = dir / "zeros.gz";
  ASSERT_EQ(std::system(("head -c 314572800 /dev/zero | gzip -1 -n > '" + bomb + "'").c_str()), 0);
  try {
    UnpackedSourceFont("zeros.gz", ScratchDir::Read(bomb));
    ADD_FAILURE() << "the whole bomb was unpacked";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(), "zeros.gz: too large for a font (over 256 MiB)");
  }
}

TEST(UnicodeBitmapFontTest, TakesNamesAscentAndGlyphsFromEveryForm) {
  for (const char* form : {".bdf", ".pcf", ".pcf.gz"}) {
    SCOPED_TRACE(form);
    const std::string name = Fixture + form;
    CUnicodeBitmapFont font(name, UnpackedSourceFont(name, ReadSourceFontFile(name)));
    EXPECT_EQ(font.Name(), name);
    EXPECT_EQ(font.FontName(), "-Pellorin-Fixture-Medium-R-Normal--12-120-75-75-C-60-ISO10646-1");
    EXPECT_EQ(font.FamilyName(), "Fixture");
    EXPECT_EQ(font.Ascent(), 10);
    EXPECT_TRUE(font.HasGlyph(U'\u4E9C'));
    EXPECT_FALSE(font.HasGlyph(U'B'));
    SourceGlyphImage image;
    EXPECT_FALSE(font.LoadGlyph(U'B', &image));
    // 'g': BBX 4 5 1 -3 in the BDF.
    ASSERT_TRUE(font.LoadGlyph(U'g', &image));
    EXPECT_EQ(image.advance, 6);
    EXPECT_EQ(image.left, 1);
    EXPECT_EQ(image.top, 2);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.rows, 5u);
    std::vector<std::string> picture;
    for (unsigned y = 0; y < image.rows; ++y) {
      std::string line;
      for (unsigned x = 0; x < image.width; ++x) line += image.Ink(x, y) ? '#' : '.';
      picture.push_back(line);
    }
    EXPECT_EQ(picture, (std::vector<std::string>{".###", "#..#", ".###", "...#", ".##."}));
  }
}

TEST(UnicodeBitmapFontTest, RefusesWhatSplitCannotUse) {
  const std::string bdf = ScratchDir::Read(Fixture + ".bdf");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = bdf;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct RefusalCase {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const std::vector<RefusalCase> cases = {
      {"empty", "", "f: not a BDF or PCF font"},
      {"text", "hello\n", "f: not a BDF or PCF font"},
      {"JIS registry", replaced("\"ISO10646\"", "\"JISX0213.2004\""),
       "f: JISX0213.2004 font; split needs a Unicode font (CHARSET_REGISTRY ISO10646)"},
      {"registry in lower case is still Unicode", replaced("\"ISO10646\"", "\"iso10646\"") + "", ""},
      // The registry is the font's text inside the failure's: it is shown as
      // it is, never read as a name to fill in.
      {"a registry that looks like a format", replaced("\"ISO10646\"", "\"%1%2%%\""),
       "f: %1%2%% font; split needs a Unicode font (CHARSET_REGISTRY ISO10646)"},
      {"10 pixels", replaced("PIXEL_SIZE 12", "PIXEL_SIZE 10"), "f: 10-pixel font; split needs 12 pixels"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CUnicodeBitmapFont font("f", c.bytes);
      EXPECT_EQ(c.message, "") << "opened";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.GetErrorMessage(), c.message);
      EXPECT_EQ(e.m_strFileName, "f");
      EXPECT_EQ(e.m_what, CFileException::What::input);
    }
  }
}

// A BDF of 2 bits per pixel (SIZE's fourth field) opens, but its glyphs are
// not ink and paper: loading one is refused with the character named.
TEST(UnicodeBitmapFontTest, RefusesGlyphsOfMoreThanOneBit) {
  std::string bdf = ScratchDir::Read(Fixture + ".bdf");
  bdf.replace(bdf.find("SIZE 12 75 75\n"), 14, "SIZE 12 75 75 2\n");
  bdf.replace(0, 14, "STARTFONT 2.2\n");
  CUnicodeBitmapFont font("gray.bdf", bdf);
  SourceGlyphImage image;
  try {
    font.LoadGlyph(U'A', &image);
    ADD_FAILURE() << "a 2-bit glyph was loaded";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.GetErrorMessage(),
              "gray.bdf: the glyph of U+0041 has more than one bit per pixel; split needs a 1-bit font");
  }
}

}  // namespace
