#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "PngPicture.h"
#include "cli/Commands.h"
#include "framework/File.h"
#include "tests/support/KnownGlyphFont.h"
#include "tests/support/ScratchDir.h"

namespace {

using cli_test::CliResult;
using cli_test::GreyPicture;
using cli_test::ReadPng;
using cli_test::RunCli;

constexpr int Margin = 4;  // font pixels of paper around the text
const char EfontPcf[] = "/usr/share/fonts/X11/misc/b12.pcf.gz";

// The picture that a text raster must give: black ink on white paper inside
// the margin, each font pixel a scale x scale square.
GreyPicture ExpectedPicture(const InkRaster& raster, int scale) {
  GreyPicture picture;
  picture.width = (raster.width + 2 * Margin) * scale;
  picture.height = (raster.height + 2 * Margin) * scale;
  picture.grey.assign(static_cast<std::size_t>(picture.width) * picture.height, 0xFF);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      int fontX = x / scale - Margin;
      int fontY = y / scale - Margin;
      if (fontX >= 0 && fontX < raster.width && fontY >= 0 && fontY < raster.height &&
          raster.At(fontX, fontY)) {
        picture.grey[static_cast<std::size_t>(y) * picture.width + x] = 0;
      }
    }
  }
  return picture;
}

// The first pixel where two pictures differ, for a readable failure.
std::string FirstDifference(const GreyPicture& actual, const GreyPicture& expected) {
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      std::size_t at = static_cast<std::size_t>(y) * expected.width + x;
      if (actual.grey[at] != expected.grey[at]) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(actual.grey[at]) + ", expected " + std::to_string(expected.grey[at]);
      }
    }
  }
  return "";
}

class PreviewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { m_fontFile = WriteKnownGlyphFont(m_dir, {KnownLetterA, KnownKanji}); }
  void TearDown() override { CFileFaults::Reset(); }

  ScratchDir m_dir;
  std::string m_fontFile;
};

TEST_F(PreviewCommandTest, DrawsTheTextsGlyphsAtTheirPlaces) {
  // "A", the known kanji, DEL (no glyph in the character map: 6 blank
  // columns), "A"; then い (in the map, but its image stayed blank) and the
  // kanji again.
  const std::string text =
      "A\xE3\x81\x82\x7F"
      "A\n\xE3\x81\x84\xE3\x81\x82";
  InkRaster glyphs = PaintExpected(
      30, 24, {{&KnownLetterA, 0, 0}, {&KnownKanji, 6, 0}, {&KnownLetterA, 24, 0}, {&KnownKanji, 12, 12}});
  struct ScaleCase {
    std::string scale;
    int factor;
  };
  for (const ScaleCase& c : {ScaleCase{"1", 1}, ScaleCase{"3", 3}}) {
    SCOPED_TRACE("scale " + c.scale);
    std::string picture = "text-" + c.scale + ".png";
    CliResult result = RunCli({"preview", m_fontFile, "-o", picture, "--scale", c.scale, "--text", text},
                              m_dir.Path().string());
    ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
    EXPECT_EQ(result.err, "");
    GreyPicture actual;
    ASSERT_TRUE(ReadPng(m_dir / picture, &actual));
    GreyPicture expected = ExpectedPicture(glyphs, c.factor);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_EQ(FirstDifference(actual, expected), "");
  }
}

// --vertical: the lines as columns, right to left, with the forms of a
// font that has them; "A" lies sideways. The default font stands the kanji
// upright.
TEST_F(PreviewCommandTest, VerticalSetsColumnsWithTheFontsForms) {
  const std::string unicodeFont =
      WriteKnownGlyphFont(m_dir, {KnownLetterA, KnownKanji}, UnicodeEdition(KnownCharacters, KnownKanjiForms),
                          "known-unicode.ttf");
  // "Aあ", then "あ" again in a column of its own.
  const std::string text = "A\xE3\x81\x82\n\xE3\x81\x82";
  const std::vector<const char*> upright = RowsOf(KnownKanji);
  struct FontCase {
    std::string font;
    const std::vector<const char*>* kanji;
  };
  for (const FontCase& c : {FontCase{unicodeFont, &KanjiTurned}, FontCase{m_fontFile, &upright}}) {
    SCOPED_TRACE(c.font);
    CliResult result =
        RunCli({"preview", c.font, "-o", "vertical.png", "--scale", "2", "--vertical", "--text", text},
               m_dir.Path().string());
    ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
    GreyPicture actual;
    ASSERT_TRUE(ReadPng(m_dir / "vertical.png", &actual));
    GreyPicture expected = ExpectedPicture(
        PaintPictures(24, 18, {{LetterASideways, 12, 0}, {*c.kanji, 12, 6}, {*c.kanji, 0, 0}}), 2);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_EQ(FirstDifference(actual, expected), "");
  }
}

TEST_F(PreviewCommandTest, DrawsTheSampleByDefault) {
  // The known kanji stands in the second place of the sample's sixth line,
  // "♨あり〼", and of its tenth, "山あいの…"; nothing else of the sample has
  // a glyph in this font. The widest line, the ninth, is 52 double-byte and
  // 2 single-byte codes.
  CliResult result = RunCli({"preview", m_fontFile, "-o", "sample.png"}, m_dir.Path().string());
  ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
  GreyPicture actual;
  ASSERT_TRUE(ReadPng(m_dir / "sample.png", &actual));
  GreyPicture expected = ExpectedPicture(
      PaintExpected(52 * 12 + 2 * 6, 10 * 12, {{&KnownKanji, 12, 5 * 12}, {&KnownKanji, 12, 9 * 12}}), 2);
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  EXPECT_EQ(FirstDifference(actual, expected), "");
}

// The same sample set vertically: ten columns, the first on the right; the
// ninth, the longest, is 52 cells of 12 rows and 2 of 6.
TEST_F(PreviewCommandTest, DrawsTheSampleVertically) {
  CliResult result = RunCli({"preview", m_fontFile, "-o", "sample.png", "--vertical"}, m_dir.Path().string());
  ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
  GreyPicture actual;
  ASSERT_TRUE(ReadPng(m_dir / "sample.png", &actual));
  const std::vector<const char*> kanji = RowsOf(KnownKanji);
  GreyPicture expected =
      ExpectedPicture(PaintPictures(10 * 12, 52 * 12 + 2 * 6, {{kanji, 4 * 12, 12}, {kanji, 0, 12}}), 2);
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  EXPECT_EQ(FirstDifference(actual, expected), "");
}

TEST_F(PreviewCommandTest, DefaultsToTheConvertersFileNames) {
  std::filesystem::copy_file(m_fontFile, m_dir / "zelmio12.ttf");
  CliResult result = RunCli({"preview", "--text", "A"}, m_dir.Path().string());
  ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
  GreyPicture actual;
  ASSERT_TRUE(ReadPng(m_dir / "zelmio12-test.png", &actual));
  EXPECT_EQ(actual.width, (6 + 2 * Margin) * 2);
  EXPECT_EQ(actual.height, (12 + 2 * Margin) * 2);
}

// A blank picture gets a word on standard error only when the font has no
// ink anywhere; a text that happens to miss the font's ink is drawn quietly.
// Either way the picture is written and the exit status is success.
TEST(PreviewInkTest, AFontWithoutInkIsNamed) {
  struct InkCase {
    const char* name;
    std::vector<KnownGlyph> glyphs;
    std::vector<std::string> textOptions;
    bool warned;
  };
  const std::vector<InkCase> cases = {
      {"no glyph, the sample", {}, {}, true},
      {"no glyph, a text", {}, {"--text", "A"}, true},
      {"a space in a font with ink", {KnownLetterA, KnownKanji}, {"--text", " "}, false},
      {"the font's only ink is a kanji that the text lacks", {KnownKanji}, {"--text", "A"}, false},
  };
  for (const InkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string font = WriteKnownGlyphFont(dir, c.glyphs);
    std::vector<std::string> arguments = {"preview", font, "-o", "out.png"};
    arguments.insert(arguments.end(), c.textOptions.begin(), c.textOptions.end());
    CliResult result = RunCli(arguments, dir.Path().string());
    EXPECT_EQ(result.exitStatus, ExitSuccess);
    EXPECT_EQ(result.err, c.warned ? "pellorin-cli: " + font +
                                         ": warning: the font has no glyph with ink: the picture is blank\n"
                                   : "");
    EXPECT_NE(result.out.find("wrote out.png"), std::string::npos) << result.out;
    GreyPicture picture;
    ASSERT_TRUE(ReadPng(dir / "out.png", &picture));
    EXPECT_EQ(std::count(picture.grey.begin(), picture.grey.end(), 0), 0);
  }
}

// What preview cannot draw; its command-line problems, missing files and
// exit statuses are in the one table of ExitStatusTest.
TEST_F(PreviewCommandTest, RefusesWhatItCannotDrawWithoutWritingAPicture) {
  struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string message;
  };
  const std::string notAFont = m_dir.Write("notes.txt", "STARTFONT 2.1\n");
  const std::vector<RefusalCase> cases = {
      {"not a font",
       {"preview", notAFont, "-o", "out.png"},
       ExitInputFailed,
       "pellorin-cli: " + notAFont + ": the font cannot be used (not a font file that can be read)\n"},
      {"font without Shift_JIS map",
       {"preview", EfontPcf, "-o", "out.png"},
       ExitInputFailed,
       "no Shift_JIS character map"},
      // The first character that cannot be drawn is named, wherever it is.
      {"text outside Shift_JIS X0213",
       {"preview", m_fontFile, "-o", "out.png", "--text", "A\xE3\x81\x82\xED\x95\x9C\xED\x95\x9C"},
       ExitInputFailed,
       "pellorin-cli: the text given by --text has a character that Shift_JIS X0213 cannot hold: "
       "\xED\x95\x9C (U+D55C, character 3)\n"},
      {"a combining mark without its base",
       {"preview", m_fontFile, "-o", "out.png", "--text", "\xE3\x81\x8B\xE3\x82\x9A \xE3\x82\x9A"},
       ExitInputFailed,
       "cannot hold: \xE3\x82\x9A (U+309A, character 4)\n"},
      {"text not UTF-8",
       {"preview", m_fontFile, "-o", "out.png", "--text", "AB\xFF"},
       ExitInputFailed,
       "pellorin-cli: the text given by --text is not valid UTF-8 (byte 3 is 0xff)\n"},
  };
  const std::set<std::string> before = m_dir.Entries();
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CliResult result = RunCli(c.arguments, m_dir.Path().string());
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(m_dir.Entries(), before);
  }
}

TEST_F(PreviewCommandTest, HelpGoesToStandardOutput) {
  CliResult result = RunCli({"preview", "--help"}, m_dir.Path().string());
  EXPECT_EQ(result.exitStatus, ExitSuccess);
  EXPECT_NE(result.out.find("usage: pellorin-cli preview"), std::string::npos);
  EXPECT_NE(result.out.find("  --vertical  "), std::string::npos);
  EXPECT_EQ(result.err, "");
}

// A failure while the picture is written leaves the earlier picture as it
// was and no partial file beside it.
TEST_F(PreviewCommandTest, AFailedWriteLeavesTheOldPicture) {
  struct FaultCase {
    const char* name;
    FileOp op;
  };
  const std::string picture = m_dir.Write("out.png", "old picture");
  const std::set<std::string> before = m_dir.Entries();
  for (const FaultCase& c : {FaultCase{"write", FileOp::Write}, FaultCase{"rename", FileOp::Rename}}) {
    SCOPED_TRACE(c.name);
    CFileFaults::Reset();
    CFileFaults::FailNth(c.op, 1, ENOSPC);
    std::vector<std::string> words = {"preview", m_fontFile, "-o", picture, "--text", "A"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int exitStatus = RunPreview(static_cast<int>(words.size()), argv.data());
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitStatus, ExitOutputFailed);
    EXPECT_EQ(err,
              "pellorin-cli: " + picture + ": the picture cannot be written (No space left on device)\n");
    EXPECT_EQ(ReadFileText(picture), "old picture");
    EXPECT_EQ(m_dir.Entries(), before);
  }
}

// "-" is standard output: the same PNG bytes as in a file, nothing else on
// it, and no file named "-".
TEST_F(PreviewCommandTest, DashWritesThePictureToStandardOutput) {
  CliResult toFile = RunCli({"preview", m_fontFile, "-o", "file.png"}, m_dir.Path().string());
  ASSERT_EQ(toFile.exitStatus, ExitSuccess) << toFile.err;
  const std::string inFile = ReadFileText(m_dir / "file.png");
  ASSERT_FALSE(inFile.empty());
  const std::set<std::string> before = m_dir.Entries();

  CliResult toOutput = RunCli({"preview", m_fontFile, "-o", "-"}, m_dir.Path().string());
  EXPECT_EQ(toOutput.exitStatus, ExitSuccess) << toOutput.err;
  EXPECT_EQ(toOutput.err, "");
  EXPECT_TRUE(toOutput.out == inFile) << toOutput.out.size() << " bytes, the file has " << inFile.size();
  EXPECT_EQ(m_dir.Entries(), before);
}

// A picture name that is not UTF-8 is written as given and shown escaped.
TEST_F(PreviewCommandTest, ANameThatIsNotUtf8IsShownEscaped) {
  CliResult result =
      RunCli({"preview", m_fontFile, "-o", "bad\xFF\x1B.png", "--text", "A"}, m_dir.Path().string());
  EXPECT_EQ(result.exitStatus, ExitSuccess) << result.err;
  EXPECT_EQ(result.out, "wrote bad\\xff\\x1b.png (28 x 40 pixels)\n");
  EXPECT_TRUE(std::filesystem::exists(m_dir / "bad\xFF\x1B.png"));
}

}  // namespace
