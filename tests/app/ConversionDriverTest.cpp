#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConversionFixtures.h"
#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "bdf/JisToSjis.h"
#include "framework/File.h"
#include "res/Resource.h"
#include "ttf/TtfBuilder.h"

namespace {

using namespace conversion_test;

// The driver hands the store's rows to AddGlyph as they are: bdf/ and ttf/
// know nothing of each other, so the two row formats meet only here.
static_assert(GlyphRowCount == ImageHeight && GlyphRowBytes == 2 * ImageHeight);

const std::string OpenFailedText = "BDFファイルのオープンに失敗しました。";
const std::string CreateFailedText = "TTFファイルの作成に失敗しました。";

std::string ReadingText(const std::string& file) {
  return file + " を読み込み中...";
}
std::string AddingText(const char* hexCode) {
  return std::string("BDF (ShiftJIS：0x") + hexCode + ") を TTF に追加中...";
}
std::string DoneText(const std::string& font) {
  return "変換終了：「" + font + "」をコントロールパネルのフォントに追加して下さい。";
}

enum Pass { Roman, Katakana, Plane1, Plane2, PassCount };
const char* const PassNames[] = {"Roman", "Katakana", "plane 1", "plane 2"};

struct Status {
  unsigned id;
  std::string text;
};

class ConversionDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFileFaults::Reset();
    NameFilesInFolder();
  }
  void TearDown() override { CFileFaults::Reset(); }

  void NameFilesInFolder() {
    m_files.romanBdf = m_folder / "roman.bdf";
    m_files.katakanaBdf = m_folder / "katakana.bdf";
    m_files.plane1Bdf = m_folder / "plane1.bdf";
    m_files.plane2Bdf = m_folder / "plane2.bdf";
    m_files.ttfFile = m_folder / "out.ttf";
  }

  std::string& FileOf(Pass pass) {
    std::string* files[] = {&m_files.romanBdf, &m_files.katakanaBdf, &m_files.plane1Bdf, &m_files.plane2Bdf};
    return *files[pass];
  }

  // Writes each pass's file; a pass without glyphs gets a valid empty file.
  void WritePassFiles(const std::map<Pass, std::vector<bdf_fixture::Glyph>>& glyphs) {
    for (int pass = 0; pass < PassCount; ++pass) {
      auto found = glyphs.find(static_cast<Pass>(pass));
      WriteWholeFile(FileOf(static_cast<Pass>(pass)),
                     InputText(static_cast<InputRole>(pass),
                               found == glyphs.end() ? std::vector<bdf_fixture::Glyph>{} : found->second));
    }
  }

  // A run as a front end sees it: the status texts, and each failure handed
  // over with the number of status texts before it.
  ConversionOutcome Run() {
    m_statuses.clear();
    m_failures.clear();
    m_statusesBeforeFailure.clear();
    ConversionHooks hooks;
    hooks.failed = [this](const CFileException& failure) {
      m_failures.push_back(failure);
      m_statusesBeforeFailure.push_back(m_statuses.size());
    };
    return RunConversion(
        m_files, m_store, m_builder,
        [this](unsigned id, const std::string& text) {
          m_statuses.push_back({id, text});
        },
        {}, hooks);
  }

  // The main texts of the failures handed over, as a message box shows them.
  std::vector<std::string> FailureTexts() const {
    std::vector<std::string> texts;
    for (const CFileException& failure : m_failures) texts.push_back(failure.GetMessage().text);
    return texts;
  }

  std::vector<std::string> StatusTexts() const {
    std::vector<std::string> texts;
    for (const Status& status : m_statuses) texts.push_back(status.text);
    return texts;
  }

  // The Shift_JIS codes of the string-7 texts shown during `pass`.
  std::vector<std::string> CodesShownIn(Pass pass) const {
    std::vector<std::string> codes;
    int seen = -1;
    for (const Status& status : m_statuses) {
      if (status.id == IDS_READING_FILE)
        ++seen;
      else if (status.id == IDS_ADDING_GLYPH && seen == pass)
        codes.push_back(status.text.substr(status.text.find("0x") + 2, 4));
    }
    return codes;
  }

  ScratchDir m_folder;
  MessageBoxRecorder m_messageBoxes;
  ConversionFiles m_files;
  CGlyphStore m_store;
  CTtfBuilder m_builder;
  std::vector<Status> m_statuses;
  std::vector<CFileException> m_failures;
  std::vector<std::size_t> m_statusesBeforeFailure;
};

std::vector<std::string> HexCodes(unsigned first, unsigned last) {
  std::vector<std::string> codes;
  for (unsigned code = first; code <= last; ++code) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", code);
    codes.emplace_back(hex);
  }
  return codes;
}

// The Roman pass keeps 0x20..0x7E of a file that holds every byte, the
// Katakana pass 0xA0..0xDF; a Katakana-range glyph of the Roman file and a
// Roman-range glyph of the Katakana file reach the font from neither pass.
TEST_F(ConversionDriverTest, PassesKeepTheirCodeRangesInclusive) {
  std::vector<bdf_fixture::Glyph> roman;
  for (unsigned code = 0x00; code <= 0xFF; ++code) roman.push_back(PatternGlyph(code, 6, code));
  std::vector<bdf_fixture::Glyph> katakana = {PatternGlyph(0x41, 6, 1041), PatternGlyph(0x9F, 6, 1159),
                                              PatternGlyph(0xA0, 6, 1160), PatternGlyph(0xDF, 6, 1223),
                                              PatternGlyph(0xE0, 6, 1224)};
  WritePassFiles({{Roman, roman}, {Katakana, katakana}});

  ConversionOutcome outcome = Run();
  EXPECT_TRUE(outcome.fontWritten);
  EXPECT_EQ(outcome.filesNotOpened, 0u);
  EXPECT_TRUE(m_messageBoxes.Texts().empty());
  EXPECT_TRUE(m_failures.empty());
  EXPECT_EQ(CodesShownIn(Roman), HexCodes(0x20, 0x7E));
  EXPECT_EQ(CodesShownIn(Katakana), (std::vector<std::string>{"00a0", "00df"}));

  RenderedFont font(m_files.ttfFile);
  ASSERT_EQ(font.error(), "");
  for (unsigned code = 0x20; code <= 0x7E; ++code) {
    SCOPED_TRACE(testing::Message() << "Roman code 0x" << std::hex << code);
    EXPECT_EQ(Picture(font.Render(code, 6)), Picture(ExpectedCell(roman[code], 6)));
  }
  EXPECT_EQ(Picture(font.Render(0xA0, 6)), Picture(ExpectedCell(katakana[2], 6)));
  EXPECT_EQ(Picture(font.Render(0xDF, 6)), Picture(ExpectedCell(katakana[3], 6)));
  for (unsigned code = 0xA1; code <= 0xDE; ++code) {
    SCOPED_TRACE(testing::Message() << "Katakana code 0x" << std::hex << code
                                    << " held only by the Roman file");
    EXPECT_EQ(Picture(font.Render(code, 6)), Picture(BlankCell(6)));
  }
}

struct PlaneCase {
  Pass pass;
  std::uint16_t jisCode;
  std::uint16_t sjis;
};

// Plane codes reach the font at their Shift_JIS X0213 codes.
TEST_F(ConversionDriverTest, PlaneGlyphsLandAtTheirShiftJisCodes) {
  const PlaneCase cases[] = {
      {Plane1, 0x2121, 0x8140}, {Plane1, 0x3021, 0x889F}, {Plane1, 0x7E7E, 0xEFFC}, {Plane2, 0x2121, 0xF040},
      {Plane2, 0x2821, 0xF09F}, {Plane2, 0x6E21, 0xF49F}, {Plane2, 0x7E76, 0xFCF4},
  };
  std::map<Pass, std::vector<bdf_fixture::Glyph>> files;
  std::vector<bdf_fixture::Glyph> glyphs;
  for (const PlaneCase& c : cases) {
    glyphs.push_back(PatternGlyph(c.jisCode, 12, c.sjis));
    files[c.pass].push_back(glyphs.back());
  }
  WritePassFiles(files);

  ASSERT_TRUE(Run().fontWritten);
  RenderedFont font(m_files.ttfFile);
  ASSERT_EQ(font.error(), "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const PlaneCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << PassNames[c.pass] << " 0x" << std::hex << c.jisCode << " -> 0x"
                                    << c.sjis);
    EXPECT_EQ(Picture(font.Render(c.sjis, 12)), Picture(ExpectedCell(glyphs[i], 12)));
  }
}

struct SameCodeCase {
  const char* name;
  Pass earlierPass;
  std::uint16_t earlierCode;
  Pass laterPass;
  std::uint16_t laterCode;
  std::uint16_t sjis;
};

// When two passes give a glyph for one Shift_JIS code, the later one is what
// the font shows, whatever its size in the file.
TEST_F(ConversionDriverTest, LaterGlyphForTheSameCodeWins) {
  const SameCodeCase cases[] = {
      {"plane-1 0x9F21 replaces Roman 0x40", Roman, 0x40, Plane1, 0x9F21, 0x0040},
      {"plane-1 0x9F81 replaces Katakana 0xA1", Katakana, 0xA1, Plane1, 0x9F81, 0x00A1},
      {"plane-2 0x2121 replaces plane-1 0x7F21", Plane1, 0x7F21, Plane2, 0x2121, 0xF040},
  };
  for (const SameCodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    bdf_fixture::Glyph earlier = PatternGlyph(c.earlierCode, c.earlierPass <= Katakana ? 6 : 12, 7);
    bdf_fixture::Glyph later = PatternGlyph(c.laterCode, 12, 8);
    WritePassFiles({{c.earlierPass, {earlier}}, {c.laterPass, {later}}});

    ASSERT_TRUE(Run().fontWritten);
    RenderedFont font(m_files.ttfFile);
    ASSERT_EQ(font.error(), "");
    int width = CellWidth(c.sjis);
    ASSERT_NE(Picture(ExpectedCell(earlier, width)), Picture(ExpectedCell(later, width)));
    EXPECT_EQ(Picture(font.Render(c.sjis, width)), Picture(ExpectedCell(later, width)));
  }
}

// A file that cannot be opened is reported once, by its own message box, and
// costs only its own glyphs.
TEST_F(ConversionDriverTest, UnopenableFileIsReportedAndTheRunGoesOn) {
  struct Case {
    const char* name;
    Pass pass;
    const char* fileName;  // relative to the scratch folder; empty: an empty name
  };
  const Case cases[] = {
      {"missing Roman file", Roman, "absent-roman.bdf"},
      {"missing Katakana file", Katakana, "absent-katakana.bdf"},
      {"missing plane-1 file", Plane1, "absent-plane1.bdf"},
      {"missing plane-2 file", Plane2, "absent-plane2.bdf"},
      {"folder as plane-1 file", Plane1, "."},
      {"empty Roman file name", Roman, ""},
  };
  const std::uint16_t sjisOf[] = {0x41, 0xB1, 0x889F, 0xF040};
  const std::map<Pass, std::vector<bdf_fixture::Glyph>> glyphs = {
      {Roman, {PatternGlyph(0x41, 6, 1)}},
      {Katakana, {PatternGlyph(0xB1, 6, 2)}},
      {Plane1, {PatternGlyph(0x3021, 12, 3)}},
      {Plane2, {PatternGlyph(0x2121, 12, 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameFilesInFolder();
    WritePassFiles(glyphs);
    std::string& file = FileOf(c.pass);
    file = *c.fileName ? m_folder / c.fileName : "";
    std::filesystem::remove(m_files.ttfFile);
    MessageBoxRecorder messageBoxes;

    ConversionOutcome outcome = Run();
    // Handed over right after the text that names the file, and shown by
    // no one but the front end.
    EXPECT_EQ(FailureTexts(), std::vector<std::string>{OpenFailedText});
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].m_what, CFileException::What::input);
    EXPECT_EQ(m_failures[0].m_strFileName, file);
    EXPECT_NE(m_failures[0].m_lOsError, 0);
    ASSERT_GE(m_statusesBeforeFailure[0], 1u);
    EXPECT_EQ(m_statuses[m_statusesBeforeFailure[0] - 1].text, ReadingText(file));
    EXPECT_TRUE(messageBoxes.Texts().empty());
    EXPECT_EQ(outcome.filesNotOpened, 1u);
    EXPECT_TRUE(outcome.fontWritten);
    EXPECT_EQ(m_statuses.back().text, DoneText(m_files.ttfFile));

    RenderedFont font(m_files.ttfFile);
    ASSERT_EQ(font.error(), "");
    for (int pass = 0; pass < PassCount; ++pass) {
      SCOPED_TRACE(PassNames[pass]);
      std::uint16_t sjis = sjisOf[pass];
      Cell expected = pass == c.pass ? BlankCell(CellWidth(sjis))
                                     : ExpectedCell(glyphs.at(static_cast<Pass>(pass))[0], CellWidth(sjis));
      EXPECT_EQ(Picture(font.Render(sjis, CellWidth(sjis))), Picture(expected));
    }
  }
}

// A read or seek failure inside a file ends the run with the file's
// exception: no font is written, and the status keeps the text of the file
// being read.
TEST_F(ConversionDriverTest, FailureInsideAFileEndsTheRunWithoutAFont) {
  struct Case {
    const char* name;
    FileOp op;
    Pass pass;
    unsigned nthInPass;
  };
  const Case cases[] = {
      {"first read of the Roman file", FileOp::Read, Roman, 1},
      {"third read of the plane-1 file", FileOp::Read, Plane1, 3},
      {"second read of the Katakana file", FileOp::Read, Katakana, 2},
      {"last read of the plane-2 file", FileOp::Read, Plane2, 0},  // 0: the one at its end
  };
  WritePassFiles({{Roman, {PatternGlyph(0x41, 6, 1), PatternGlyph(0x42, 6, 2)}},
                  {Katakana, {PatternGlyph(0xB1, 6, 3)}},
                  {Plane1, {PatternGlyph(0x3021, 12, 4), PatternGlyph(0x3022, 12, 5)}},
                  {Plane2, {PatternGlyph(0x2121, 12, 6)}}});
  // The reader takes a file in large pieces: a long comment block makes the
  // Katakana and plane-1 files several reads long, the glyphs behind it.
  for (Pass pass : {Katakana, Plane1}) {
    std::string text = ReadFileText(FileOf(pass));
    std::string comments;
    while (comments.size() < 300000) comments += "COMMENT " + std::string(60, '-') + "\n";
    text.insert(text.find('\n') + 1, comments);
    WriteWholeFile(FileOf(pass), text);
  }
  const std::string earlierFont = "an earlier font";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run without faults tells how many calls each file's load spans: from
    // the file's own status text to the status after it.
    CFileFaults::Reset();
    std::vector<Status> completeRun;
    std::vector<unsigned> callsAtStatus;
    RunConversion(m_files, m_store, m_builder, [&](unsigned id, const std::string& text) {
      completeRun.push_back({id, text});
      callsAtStatus.push_back(CFileFaults::CallCount(c.op));
    });
    std::vector<std::size_t> passStatus;
    for (std::size_t i = 0; i < completeRun.size(); ++i) {
      if (completeRun[i].id == IDS_READING_FILE) passStatus.push_back(i);
    }
    ASSERT_EQ(passStatus.size(), 4u);
    unsigned callsBefore = callsAtStatus[passStatus[c.pass]];
    unsigned callsAfter = callsAtStatus[passStatus[c.pass] + 1];
    unsigned nth = c.nthInPass ? callsBefore + c.nthInPass : callsAfter;
    ASSERT_LT(callsBefore, nth);
    ASSERT_LE(nth, callsAfter);

    WriteWholeFile(m_files.ttfFile, earlierFont);
    MessageBoxRecorder messageBoxes;
    CFileFaults::Reset();
    CFileFaults::FailNth(c.op, nth, EIO);
    m_statuses.clear();
    try {
      Run();
      ADD_FAILURE() << "the run ended without the file's exception";
    } catch (const CFileException& error) {
      EXPECT_EQ(error.m_lOsError, EIO);
      EXPECT_EQ(error.m_strFileName, FileOf(c.pass));
    }
    EXPECT_EQ(ReadFileText(m_files.ttfFile), earlierFont);
    EXPECT_TRUE(messageBoxes.Texts().empty());
    EXPECT_TRUE(m_failures.empty()) << "the exception is the run's one failure";
    // The statuses stop right after the text naming the failing file.
    ASSERT_FALSE(m_statuses.empty());
    EXPECT_EQ(m_statuses.back().text, ReadingText(FileOf(c.pass)));
    ASSERT_LE(m_statuses.size(), completeRun.size());
    for (std::size_t i = 0; i < m_statuses.size(); ++i)
      EXPECT_EQ(m_statuses[i].text, completeRun[i].text) << i;
  }
}

// Every status text of a small conversion, in order: one per file, one per
// glyph handed over (also one the font has no place for), and the end.
void WriteSmallConversion(ConversionFiles& files) {
  files.katakanaBdf = files.romanBdf;  // one file with both halves, as the defaults have it
  WriteWholeFile(files.romanBdf,
                 InputText(InputRole::Roman,
                           {PatternGlyph(0x1F, 6, 1), PatternGlyph(0x41, 6, 2), PatternGlyph(0xA0, 6, 3)}));
  WriteWholeFile(files.plane1Bdf,
                 InputText(InputRole::Plane1, {PatternGlyph(0x2020, 12, 4), PatternGlyph(0x2121, 12, 5),
                                               PatternGlyph(0x3021, 12, 6)}));
  WriteWholeFile(files.plane2Bdf, InputText(InputRole::Plane2, {PatternGlyph(0x2121, 12, 7)}));
}

TEST_F(ConversionDriverTest, ShowsEveryStatusInOrder) {
  WriteSmallConversion(m_files);
  ConversionOutcome outcome = Run();
  EXPECT_TRUE(outcome.fontWritten);
  const std::vector<std::string> expected = {
      ReadingText(m_files.romanBdf),
      AddingText("0041"),
      ReadingText(m_files.romanBdf),
      AddingText("00a0"),
      ReadingText(m_files.plane1Bdf),
      AddingText("809e"),  // plane-1 0x2020 lies in no code range: handed over, dropped silently
      AddingText("8140"),
      AddingText("889f"),
      ReadingText(m_files.plane2Bdf),
      AddingText("f040"),
      DoneText(m_files.ttfFile),
  };
  EXPECT_EQ(StatusTexts(), expected);
  EXPECT_TRUE(m_messageBoxes.Texts().empty());
}

// A filter is asked about every text in order and drops the ones it refuses;
// the run itself is the same.
TEST_F(ConversionDriverTest, FilterDropsStatusTexts) {
  WriteSmallConversion(m_files);
  std::vector<unsigned> asked;
  std::vector<std::string> shown;
  ConversionOutcome outcome = RunConversion(
      m_files, m_store, m_builder, [&](unsigned, const std::string& text) { shown.push_back(text); },
      [&](unsigned id) {
        asked.push_back(id);
        return id != IDS_ADDING_GLYPH;
      });
  EXPECT_TRUE(outcome.fontWritten);
  const std::vector<unsigned> expectedAsked = {6, 7, 6, 7, 6, 7, 7, 7, 6, 7, 9};
  EXPECT_EQ(asked, expectedAsked);
  const std::vector<std::string> expectedShown = {
      ReadingText(m_files.romanBdf), ReadingText(m_files.romanBdf), ReadingText(m_files.plane1Bdf),
      ReadingText(m_files.plane2Bdf), DoneText(m_files.ttfFile)};
  EXPECT_EQ(shown, expectedShown);
  RenderedFont font(m_files.ttfFile);
  ASSERT_EQ(font.error(), "");
  EXPECT_EQ(Picture(font.Render(0x889F, 12)), Picture(ExpectedCell(PatternGlyph(0x3021, 12, 6), 12)));
}

// A font that could not be written is not announced as done: the last status
// is the failure's own text.
TEST_F(ConversionDriverTest, FinalStatusAfterAFailedWriteIsTheFailure) {
  WritePassFiles({{Roman, {PatternGlyph(0x41, 6, 1)}}});
  m_files.ttfFile = m_folder / "no-such-folder/out.ttf";

  ConversionOutcome outcome = Run();
  EXPECT_FALSE(outcome.fontWritten);
  EXPECT_TRUE(m_messageBoxes.Texts().empty());
  EXPECT_EQ(FailureTexts(), std::vector<std::string>{CreateFailedText});
  ASSERT_FALSE(m_statuses.empty());
  // The failure comes first, then its text as the last status.
  EXPECT_EQ(m_statusesBeforeFailure, std::vector<std::size_t>{m_statuses.size() - 1});
  EXPECT_EQ(m_failures[0].m_what, CFileException::What::output);
  EXPECT_EQ(m_failures[0].m_strFileName, m_files.ttfFile);
  EXPECT_EQ(m_failures[0].m_lOsError, ENOENT);
  EXPECT_EQ(m_statuses.back().text, CreateFailedText);
  EXPECT_EQ(m_statuses.back().id, static_cast<unsigned>(IDS_TTF_CREATE_FAILED));
  for (const Status& status : m_statuses) EXPECT_NE(status.id, static_cast<unsigned>(IDS_CONVERSION_DONE));
  EXPECT_FALSE(std::filesystem::exists(m_files.ttfFile));
}

// A second run with the same store and builder starts from nothing: a glyph
// of the first run does not reach the second font.
TEST_F(ConversionDriverTest, EveryRunStartsAfresh) {
  WritePassFiles({{Roman, {PatternGlyph(0x41, 6, 1)}}, {Plane1, {PatternGlyph(0x3021, 12, 3)}}});
  ASSERT_TRUE(Run().fontWritten);

  WritePassFiles({{Plane1, {PatternGlyph(0x3021, 12, 2)}}});
  ASSERT_TRUE(Run().fontWritten);
  RenderedFont font(m_files.ttfFile);
  ASSERT_EQ(font.error(), "");
  EXPECT_EQ(Picture(font.Render(0x41, 6)), Picture(BlankCell(6)));
  EXPECT_EQ(Picture(font.Render(0x889F, 12)), Picture(ExpectedCell(PatternGlyph(0x3021, 12, 2), 12)));
}

// Each pass tells what it took, in pass order, before anything is written;
// a caller that refuses the write leaves the font file as it was and gets no
// final status text.
TEST_F(ConversionDriverTest, PassResultsAndTheLastWordBeforeWriting) {
  // 0x0021 lies outside the 94 x 94 rows: converted, it has no glyph id.
  WritePassFiles({{Roman, {PatternGlyph(0x41, 6, 1), PatternGlyph(0x42, 6, 2), PatternGlyph(0xB1, 6, 3)}},
                  {Plane1, {PatternGlyph(0x0021, 12, 4), PatternGlyph(0x3021, 12, 5)}}});
  std::filesystem::remove(FileOf(Plane2));
  m_builder.Prepare();
  ASSERT_EQ(m_builder.LookupGlyphId(JisPlane1ToSjis(0x0021)), 0);
  ASSERT_NE(m_builder.LookupGlyphId(JisPlane1ToSjis(0x3021)), 0);

  const struct {
    InputRole role;
    bool opened;
    unsigned taken;
    unsigned placed;
  } expected[] = {
      {InputRole::Roman, true, 2, 2},
      {InputRole::Katakana, true, 0, 0},
      {InputRole::Plane1, true, 2, 1},
      {InputRole::Plane2, false, 0, 0},
  };
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "the write allowed" : "the write refused");
    WriteWholeFile(m_files.ttfFile, "the font that was there");
    std::vector<PassResult> seen;
    unsigned asked = 0;
    ConversionHooks hooks{
        .passDone = [&](const PassResult& result) { seen.push_back(result); },
        .mayWrite =
            [&](const ConversionOutcome& outcome) {
              ++asked;
              EXPECT_EQ(seen.size(), InputRoleCount) << "every pass has ended";
              EXPECT_EQ(outcome.filesNotOpened, 1u);
              return write;
            },
        .failed = nullptr,
        .encodeFile = nullptr,
    };
    m_statuses.clear();
    ConversionOutcome outcome = RunConversion(
        m_files, m_store, m_builder,
        [this](unsigned id, const std::string& text) {
          m_statuses.push_back({id, text});
        },
        {}, hooks);
    EXPECT_EQ(asked, 1u);
    ASSERT_EQ(seen.size(), InputRoleCount);
    for (unsigned i = 0; i < InputRoleCount; ++i) {
      SCOPED_TRACE(RoleInfo(expected[i].role).name);
      EXPECT_EQ(seen[i].role, expected[i].role);
      EXPECT_EQ(seen[i].opened, expected[i].opened);
      EXPECT_EQ(seen[i].glyphsTaken, expected[i].taken);
      EXPECT_EQ(seen[i].glyphsPlaced, expected[i].placed);
      EXPECT_EQ(outcome.passes[i].glyphsTaken, expected[i].taken);
    }
    EXPECT_EQ(outcome.writeWithheld, !write);
    EXPECT_EQ(outcome.fontWritten, write);
    // Refused, the run ends on the last pass's text: plane 2's, whose file is missing.
    EXPECT_EQ(m_statuses.back().id, write ? unsigned{IDS_CONVERSION_DONE} : unsigned{IDS_READING_FILE});
    if (write) {
      EXPECT_EQ(std::filesystem::file_size(m_files.ttfFile), 299124u);
    } else {
      EXPECT_EQ(ReadFileText(m_files.ttfFile), "the font that was there");
    }
  }
}

}  // namespace

// An output that is one of the inputs, by any of its names, ends the run
// before a file is read: one failure handed over, naming both, after the
// same text as the last status; every file as it was.
TEST_F(ConversionDriverTest, OutputThatIsAnInputEndsTheRunBeforeReading) {
  WritePassFiles({{Roman, {PatternGlyph(0x41, 6, 1)}}, {Plane1, {PatternGlyph(0x3021, 12, 3)}}});
  std::filesystem::create_symlink(m_files.plane1Bdf, m_folder / "link.bdf");
  std::filesystem::create_hard_link(m_files.plane2Bdf, m_folder / "second-name.bdf");
  struct SameCase {
    std::string output;
    std::string input;
  };
  for (const SameCase& c :
       {SameCase{m_files.romanBdf, m_files.romanBdf}, SameCase{m_folder / "link.bdf", m_files.plane1Bdf},
        SameCase{m_folder / "second-name.bdf", m_files.plane2Bdf}}) {
    SCOPED_TRACE(c.output);
    const std::string before = ReadFileText(c.input);
    m_files.ttfFile = c.output;
    m_builder.Prepare();
    m_store.LoadBdf(m_files.plane1Bdf);  // something that a read would replace
    const std::size_t storedBefore = m_store.size();
    CFileFaults::Reset();
    MessageBoxRecorder messageBoxes;

    const ConversionOutcome outcome = Run();
    EXPECT_TRUE(outcome.outputIsAnInput);
    EXPECT_FALSE(outcome.fontWritten);
    const std::string expected =
        AfxFormatString2(IDS_OUTPUT_IS_INPUT, AfxDisplayFileName(c.output), AfxDisplayFileName(c.input));
    EXPECT_NE(expected.find(c.output), std::string::npos);
    EXPECT_TRUE(messageBoxes.Texts().empty());
    EXPECT_EQ(FailureTexts(), std::vector<std::string>{expected});
    ASSERT_EQ(m_failures.size(), 1u);
    EXPECT_EQ(m_failures[0].m_what, CFileException::What::request);
    EXPECT_EQ(m_failures[0].m_strFileName, c.output);
    EXPECT_EQ(m_failures[0].m_strOtherFileName, c.input);
    EXPECT_EQ(m_statusesBeforeFailure, std::vector<std::size_t>{1});
    ASSERT_EQ(m_statuses.size(), 1u);
    EXPECT_EQ(m_statuses.back().text, expected);
    EXPECT_EQ(m_statuses.back().id, static_cast<unsigned>(IDS_OUTPUT_IS_INPUT));
    EXPECT_EQ(CFileFaults::CallCount(FileOp::Open), 0u) << "a file was opened";
    EXPECT_EQ(m_store.size(), storedBefore);
    EXPECT_EQ(ReadFileText(c.input), before);
  }
  // Distinct files with the same contents are not the same file.
  WriteWholeFile(m_folder / "copy.bdf", ReadFileText(m_files.romanBdf));
  m_files.ttfFile = m_folder / "copy.bdf";
  EXPECT_FALSE(Run().outputIsAnInput);
}
