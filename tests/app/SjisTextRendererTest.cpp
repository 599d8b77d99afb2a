/*
 * Draws Shift_JIS text with a small 12-pixel font that the fixture writes anew for each test, and
 * compares the rasters, printed as text, with pictures painted from the same known glyphs at
 * positions worked out by hand. Horizontal and vertical setting are both covered, then the errors
 * that Open reports for files it cannot use. The last two tests need no font: they convert between
 * UTF-8 and Shift_JIS and check the bytes, the way back and the input that is refused. A renderer
 * has to be opened before it can draw; one whose Open failed gives a raster of width 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/charset/Iconv.h"
#include "app/render/SjisTextRenderer.h"
#include "framework/FileException.h"
#include "tests/support/KnownGlyphFont.h"
#include "tests/support/ScratchDir.h"

namespace {

// Has to be installed on the system: without it Open would report a missing file, and the case
// that waits for a missing character map would fail, not be skipped.
const char EfontPcf[] = "/usr/share/fonts/X11/misc/b12.pcf.gz";

class SjisTextRendererTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here keeps the test body from running, so the tests use m_renderer without
  // asking whether it is open.
  void SetUp() override {
    m_fontFile = WriteKnownGlyphFont(m_dir, {KnownLetterA, KnownKanji});
    CFileException failure;
    ASSERT_TRUE(m_renderer.Open(m_fontFile, 12, &failure)) << failure.GetErrorMessage();
  }

  // Members are destroyed in reverse order, so the folder object outlives the renderer whose font
  // file lies in it.
  ScratchDir m_dir;
  std::string m_fontFile;
  CSjisTextRenderer m_renderer;
};

struct RenderCase {
  const char* name;
  std::string text;
  int wrapWidth;
  int width;
  int height;
  std::vector<GlyphPlace> places;
};

// In the case of five letters and a wrapWidth of 20, three letters take 18 columns and a fourth
// would end at 24, so it starts the second line at y 12. The raster is as wide as its longest
// line, 18, not as wide as the limit.
TEST_F(SjisTextRendererTest, DrawsEachGlyphAtItsPenPosition) {
  const std::string a = "A";
  const std::string kanji = "\x82\xA0";
  // 'B' is in the font's ranges but no glyph was added: a blank image of the
  // single-byte width.
  // clang-format off
  const std::vector<RenderCase> cases = {
      {"one line", a + kanji + a, 0, 24, 12,
       {{&KnownLetterA, 0, 0}, {&KnownKanji, 6, 0}, {&KnownLetterA, 18, 0}}},
      {"LF breaks the line", a + kanji + "\n" + kanji + a, 0, 18, 24,
       {{&KnownLetterA, 0, 0}, {&KnownKanji, 6, 0}, {&KnownKanji, 0, 12}, {&KnownLetterA, 12, 12}}},
      {"a final LF opens no line", kanji + "\n", 0, 12, 12,
       {{&KnownKanji, 0, 0}}},
      {"an empty line between", a + "\n\n" + a, 0, 6, 36,
       {{&KnownLetterA, 0, 0}, {&KnownLetterA, 0, 24}}},
      {"single-byte code without glyph leaves 6 blank columns", a + NoGlyphSingleByte + a, 0, 18, 12,
       {{&KnownLetterA, 0, 0}, {&KnownLetterA, 12, 0}}},
      {"double-byte code without glyph leaves 12 blank columns", kanji + NoGlyphDoubleByte + kanji, 0, 36, 12,
       {{&KnownKanji, 0, 0}, {&KnownKanji, 24, 0}}},
      {"a blank image keeps its code's width", "B" + a, 0, 12, 12,
       {{&KnownLetterA, 6, 0}}},
      {"wraps before the character that would pass the width", a + a + a + a + a, 20, 18, 24,
       {{&KnownLetterA, 0, 0}, {&KnownLetterA, 6, 0}, {&KnownLetterA, 12, 0},
        {&KnownLetterA, 0, 12}, {&KnownLetterA, 6, 12}}},
      {"a character that fits exactly does not wrap", a + a + kanji, 24, 24, 12,
       {{&KnownLetterA, 0, 0}, {&KnownLetterA, 6, 0}, {&KnownKanji, 12, 0}}},
      {"wraps a double-byte character", a + kanji, 12, 12, 24,
       {{&KnownLetterA, 0, 0}, {&KnownKanji, 0, 12}}},
      {"a character wider than the width still takes its own line", kanji + kanji, 6, 12, 24,
       {{&KnownKanji, 0, 0}, {&KnownKanji, 0, 12}}},
      {"LF restarts the wrapping count", a + a + a + "\n" + a + a + a, 18, 18, 24,
       {{&KnownLetterA, 0, 0}, {&KnownLetterA, 6, 0}, {&KnownLetterA, 12, 0},
        {&KnownLetterA, 0, 12}, {&KnownLetterA, 6, 12}, {&KnownLetterA, 12, 12}}},
      // A lead byte at the very end has no trail byte and is a code of its own.
      {"a lone lead byte at the end", a + "\x82", 0, 12, 12,
       {{&KnownLetterA, 0, 0}}},
  };
  // clang-format on
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    InkRaster raster = m_renderer.Render(c.text, c.wrapWidth);
    InkRaster expected = PaintExpected(c.width, c.height, c.places);
    // A wrong size ends the whole test and leaves the later cases unrun, while a wrong dot lets
    // them go on.
    ASSERT_EQ(raster.width, expected.width);
    ASSERT_EQ(raster.height, expected.height);
    EXPECT_EQ(RasterText(raster), RasterText(expected));
  }
}

// Columns right to left, one line high each, cells top to bottom: with the
// default font the kanji stands upright; a font whose vert feature turns it
// draws its form. 'A' lies sideways in both.
TEST_F(SjisTextRendererTest, VerticalTextSetsColumnsRightToLeftWithTheFontsForms) {
  // The file name of its own lets this font lie beside the one from SetUp, since both are drawn
  // from below.
  const std::string unicodeFont =
      WriteKnownGlyphFont(m_dir, {KnownLetterA, KnownKanji}, UnicodeEdition(KnownCharacters, KnownKanjiForms),
                          "known-unicode.ttf");
  const std::string a = "A";
  const std::string kanji = "\x82\xA0";
  // The width is 12 for each column, empty ones included, and the height is that of the tallest
  // column. In the second case the cells take 6 + 6 + 12 + 12 + 6 = 42 rows, so the glyphs start
  // at 0, 12 and 36. In the third, three columns make 36, which puts the letter of the first
  // column at x 24.
  struct Case {
    const char* name;
    std::string text;
    int width;
    int height;
    std::vector<Picture> plain;  // with the default font
    std::vector<Picture> forms;  // with the Unicode edition
  };
  const std::vector<const char*> upright = RowsOf(KnownKanji);
  // clang-format off
  const std::vector<Case> cases = {
      {"two columns", a + kanji + "\n" + kanji, 24, 18,
       {{LetterASideways, 12, 0}, {upright, 12, 6}, {upright, 0, 0}},
       {{LetterASideways, 12, 0}, {KanjiTurned, 12, 6}, {KanjiTurned, 0, 0}}},
      {"codes without glyph leave blank cells of their size", a + NoGlyphSingleByte + kanji + NoGlyphDoubleByte + a,
       12, 42,
       {{LetterASideways, 0, 0}, {upright, 0, 12}, {LetterASideways, 0, 36}},
       {{LetterASideways, 0, 0}, {KanjiTurned, 0, 12}, {LetterASideways, 0, 36}}},
      {"an empty column between, and a final LF that opens none", a + "\n\n" + kanji + "\n", 36, 12,
       {{LetterASideways, 24, 0}, {upright, 0, 0}},
       {{LetterASideways, 24, 0}, {KanjiTurned, 0, 0}}},
  };
  // clang-format on
  CSjisTextRenderer withForms;
  CFileException error;
  ASSERT_TRUE(withForms.Open(unicodeFont, 12, &error)) << error.GetErrorMessage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RasterText(m_renderer.RenderVertical(c.text)),
              RasterText(PaintPictures(c.width, c.height, c.plain)));
    EXPECT_EQ(RasterText(withForms.RenderVertical(c.text)),
              RasterText(PaintPictures(c.width, c.height, c.forms)));
  }
  // Across the page the form stays unused.
  EXPECT_EQ(RasterText(withForms.Render(kanji)), RasterText(m_renderer.Render(kanji)));
  EXPECT_EQ(RasterText(m_renderer.RenderVertical("")), "");
}

TEST_F(SjisTextRendererTest, LineHeightIsTheStrikes) {
  EXPECT_EQ(m_renderer.LineHeight(), 12);
  // No text means no line at all, so the height is 0 and not one LineHeight.
  InkRaster empty = m_renderer.Render("");
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
}

TEST_F(SjisTextRendererTest, RefusesWhatIsNotSuchAFont) {
  // The reason is only a part of the message, searched for in it, so the wording around it may
  // change.
  struct OpenCase {
    const char* name;
    std::string fontFile;
    unsigned ppem;
    std::string reason;
  };
  const std::vector<OpenCase> cases = {
      {"missing file", m_dir / "missing.ttf", 12, "No such file or directory"},
      {"text file", m_dir.Write("notes.ttf", "STARTFONT 2.1\n"), 12, "not a font file"},
      {"a folder", m_dir.Path().string(), 12, "not a font file"},
      // The efont bitmap font has a 12-pixel strike but a Unicode map only.
      {"no Shift_JIS map", EfontPcf, 12, "no Shift_JIS character map"},
      {"no strike of that size", m_fontFile, 16, "no bitmap strike of 16 pixels"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new renderer for each case, so that no earlier Open can leave a font behind and hide a
    // failure.
    CSjisTextRenderer renderer;
    CFileException failure;
    EXPECT_FALSE(renderer.Open(c.fontFile, c.ppem, &failure));
    const std::string reason = failure.GetReason();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find(c.fontFile), std::string::npos)
        << "the file is named beside the reason: " << reason;
    EXPECT_EQ(failure.m_strFileName, c.fontFile);
    EXPECT_EQ(failure.m_what, CFileException::What::input);
    EXPECT_EQ(renderer.Render("A").width, 0);
  }
}

TEST(SjisTextConversionTest, ConvertsWithTheSystemConverter) {
  struct ConversionCase {
    const char* name;
    std::string utf8;
    bool convertible;
    std::string sjis;
  };
  const std::vector<ConversionCase> cases = {
      {"ASCII stays", "Y = 1\n", true, "Y = 1\n"},
      {"JIS X0208 and the plane-1 variant", "\xE9\xB4\x8E\xE9\xB7\x97", true, "\x89\xA8\xEF\xE3"},
      {"plane 2", "\xF0\xA0\xB9\xAD", true, "\xF1\xB0"},
      // The converter holds a kana back in case a combining mark follows; the
      // flush must still give it out.
      {"kana at the end", "\xE3\x81\x8B", true, "\x82\xA9"},
      {"kana with combining semi-voiced mark is one code", "\xE3\x81\x8B\xE3\x82\x9A", true, "\x82\xF5"},
      {"Hangul has no Shift_JIS code", "\xED\x95\x9C", false, ""},
      {"broken UTF-8", "A\xFF", false, ""},
      {"cut-off UTF-8", "A\xE3\x81", false, ""},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset so that a conversion that reports success without writing its result is caught. After
    // a refusal the content is not looked at.
    std::string sjis = "untouched";
    EXPECT_EQ(Utf8ToSjisX0213(c.utf8, &sjis), c.convertible);
    if (!c.convertible) continue;
    EXPECT_EQ(sjis, c.sjis);
    // The way back works only for characters that their code reads as. A backslash or a tilde
    // could not be a case here: 0x5C and 0x7E come back as the yen sign and the overline.
    std::string back;
    ASSERT_TRUE(SjisX0213ToUtf8(sjis, &back));
    EXPECT_EQ(back, c.utf8);
  }
}

// Stricter than the renderer, which draws a lone lead byte as a blank single-byte cell: here the
// same byte fails the conversion.
TEST(SjisTextConversionTest, RefusesBrokenShiftJis) {
  std::string utf8;
  EXPECT_FALSE(SjisX0213ToUtf8("\x82", &utf8));      // lead byte without trail byte
  EXPECT_FALSE(SjisX0213ToUtf8("\x82\x20", &utf8));  // trail byte out of range
}

}  // namespace
