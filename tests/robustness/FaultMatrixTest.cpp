// A file failure at every call of a whole conversion, one call at a time.
//
// A clean run first counts the calls of each file operation; then the n-th
// call of that operation fails, for every n. Wherever the failure lands, the
// run ends with the message that belongs there (a failed read of a BDF file
// ends the run with the file's exception; a failure while writing the font
// shows string 1 and leaves it as the last status), the font that was at the
// output path before stays byte for byte, no temporary file remains beside
// it, and the next conversion in the same process gives the clean run's font.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "res/Resource.h"
#include "tests/support/Files.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace {

constexpr std::size_t FileOpCount = static_cast<std::size_t>(FileOp::Count_);
using CallCounts = std::array<unsigned, FileOpCount>;

CallCounts CurrentCallCounts() {
  CallCounts counts{};
  for (std::size_t op = 0; op < FileOpCount; ++op)
    counts[op] = CFileFaults::CallCount(static_cast<FileOp>(op));
  return counts;
}

// One column of the matrix: the operation whose calls fail in turn.
struct FaultColumn {
  FileOp op;
  const char* name;
  // How often writing the font calls it: the font goes out from one buffer
  // in one write, one sync of the new file and one of its folder, one link
  // that keeps the earlier font under a second name, and one rename.
  unsigned fontWriteCalls;
};

const FaultColumn FaultColumns[] = {
    {FileOp::Read, "Read", 0},     {FileOp::Write, "Write", 1}, {FileOp::Sync, "Sync", 2},
    {FileOp::Rename, "Rename", 1}, {FileOp::Link, "Link", 1},
};

// Called nowhere in a conversion: the BDF files are read straight through in
// large pieces, and the font is written from one buffer and never read back
// or repositioned.
constexpr FileOp UncalledOps[] = {FileOp::Seek, FileOp::Flush, FileOp::GetPosition};

void PrintTo(const FaultColumn& column, std::ostream* out) {
  *out << column.name;
}

// A full disk is what makes writes fail in practice; everything else fails
// as the device does.
int ErrorFor(FileOp op) {
  return op == FileOp::Write || op == FileOp::Flush || op == FileOp::Sync ? ENOSPC : EIO;
}

std::string SeedFile(const char* name) {
  return std::string(PELLORIN_SEED_CORPUS) + "/" + name;
}

struct RunResult {
  bool threw = false;
  CFileException exception;
  ConversionOutcome outcome;
  std::string lastStatus;
  // The texts of the failures handed to the front end, and the failures.
  std::vector<std::string> messages;
  std::vector<CFileException> failures;
  // The call counts as each status text was set, in order.
  std::vector<CallCounts> countsAtStatus;
  std::vector<std::string> statuses;
};

class FaultMatrixTest : public ::testing::TestWithParam<FaultColumn> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(m_dir.Path() / "fonts");
    std::filesystem::create_directory(m_dir.Path() / "out");
    // Small real files keep the number of calls, and so of runs, small.
    m_files.romanBdf = CopySeed("shinonome-6x12r.bdf");
    m_files.katakanaBdf = m_files.romanBdf;
    m_files.plane1Bdf = CopySeed("shinonome-k12.bdf");
    m_files.plane2Bdf = CopySeed("efont-b12.bdf");
    m_files.ttfFile = m_dir / "out/font.ttf";

    // The earlier font: one made from other files.
    ConversionFiles earlier = m_files;
    earlier.plane1Bdf = m_files.plane2Bdf;
    ASSERT_TRUE(Run(earlier).outcome.fontWritten);
    m_earlierFont = ReadFileText(m_files.ttfFile);
  }

  void TearDown() override { CFileFaults::Reset(); }

  std::string CopySeed(const char* name) {
    std::string copy = m_dir / (std::string("fonts/") + name);
    std::filesystem::copy_file(SeedFile(name), copy);
    return copy;
  }

  RunResult Run(const ConversionFiles& files) {
    RunResult result;
    m_messages.Clear();
    ConversionHooks hooks;
    hooks.failed = [&](const CFileException& failure) {
      result.messages.push_back(failure.GetMessage().text);
      result.failures.push_back(failure);
    };
    try {
      result.outcome = RunConversion(
          files, m_store, m_builder,
          [&](unsigned, const std::string& text) {
            result.countsAtStatus.push_back(CurrentCallCounts());
            result.statuses.push_back(text);
          },
          {}, hooks);
    } catch (const CFileException& e) {
      result.threw = true;
      result.exception = e;
    }
    // The driver hands its failures over and shows none itself.
    EXPECT_TRUE(m_messages.Texts().empty());
    if (!result.statuses.empty()) result.lastStatus = result.statuses.back();
    return result;
  }

  ScratchDir m_dir;
  ConversionFiles m_files;
  std::string m_earlierFont;
  // One store and one builder for every run, as the dialog has.
  CGlyphStore m_store;
  CTtfBuilder m_builder;
  MessageBoxRecorder m_messages;

 private:
};

TEST_P(FaultMatrixTest, EveryCallFailsInTurn) {
  const FileOp op = GetParam().op;
  const char* const opName = GetParam().name;
  const std::size_t opIndex = static_cast<std::size_t>(op);
  const std::string bdfFiles[] = {m_files.romanBdf, m_files.katakanaBdf, m_files.plane1Bdf,
                                  m_files.plane2Bdf};

  CFileFaults::Reset();
  const RunResult clean = Run(m_files);
  ASSERT_TRUE(clean.outcome.fontWritten);
  ASSERT_FALSE(clean.threw);
  const std::string cleanFont = ReadFileText(m_files.ttfFile);
  ASSERT_EQ(cleanFont.size(), FontFileLength);
  ASSERT_NE(cleanFont, m_earlierFont) << "the earlier font must differ to show a replacement";

  // Where each pass's load began, and where the font's writing began: the
  // last status before the final one follows the last glyph, and placing
  // glyphs touches no file.
  ASSERT_GE(clean.statuses.size(), 6u);
  std::vector<unsigned> loadStarts;
  for (std::size_t i = 0; i < clean.statuses.size(); ++i) {
    for (const std::string& file : bdfFiles) {
      if (clean.statuses[i] == AfxFormatString(IDS_READING_FILE, file) && loadStarts.size() < 4) {
        loadStarts.push_back(clean.countsAtStatus[i][opIndex]);
        break;
      }
    }
  }
  ASSERT_EQ(loadStarts.size(), 4u);
  const unsigned writeStart = clean.countsAtStatus[clean.countsAtStatus.size() - 2][opIndex];
  const unsigned callCount = CFileFaults::CallCount(op);
  ASSERT_GT(callCount, 0u) << opName << " is never called in a conversion";
  EXPECT_EQ(callCount - writeStart, GetParam().fontWriteCalls) << opName << " calls while writing the font";
  for (FileOp uncalled : UncalledOps) {
    EXPECT_EQ(CFileFaults::CallCount(uncalled), 0u) << "operation " << static_cast<int>(uncalled);
  }

  for (unsigned n = 1; n <= callCount; ++n) {
    SCOPED_TRACE(std::string(opName) + " call " + std::to_string(n) + " of " + std::to_string(callCount));
    std::filesystem::remove(m_files.ttfFile);
    WriteWholeFile(m_files.ttfFile, m_earlierFont);

    CFileFaults::Reset();
    CFileFaults::FailNth(op, n, ErrorFor(op));
    const RunResult failed = Run(m_files);

    if (n <= writeStart) {
      unsigned pass = 0;
      while (pass + 1 < 4 && n > loadStarts[pass + 1]) ++pass;
      const std::string& file = bdfFiles[pass];
      ASSERT_TRUE(failed.threw) << "a read failure in " << file << " ends the run";
      EXPECT_EQ(failed.exception.m_lOsError, ErrorFor(op));
      EXPECT_EQ(failed.exception.m_strFileName, file);
      EXPECT_EQ(failed.exception.m_what, CFileException::What::input);
      EXPECT_EQ(failed.lastStatus, AfxFormatString(IDS_READING_FILE, file));
      EXPECT_TRUE(failed.messages.empty());
    } else {
      ASSERT_FALSE(failed.threw) << failed.exception.GetErrorMessage();
      EXPECT_FALSE(failed.outcome.fontWritten);
      EXPECT_EQ(failed.messages, std::vector<std::string>{AfxLoadString(IDS_TTF_WRITE_FAILED)});
      EXPECT_EQ(failed.lastStatus, AfxLoadString(IDS_TTF_WRITE_FAILED));
      ASSERT_EQ(failed.failures.size(), 1u);
      EXPECT_EQ(failed.failures[0].m_nIDPrompt, unsigned{IDS_TTF_WRITE_FAILED});
      EXPECT_EQ(failed.failures[0].m_what, CFileException::What::output);
      EXPECT_EQ(failed.failures[0].m_strFileName, m_files.ttfFile);
      EXPECT_EQ(failed.failures[0].m_lOsError, ErrorFor(op));
    }
    EXPECT_TRUE(ReadFileText(m_files.ttfFile) == m_earlierFont) << "the earlier font changed";
    EXPECT_EQ(FolderEntries(m_dir.Path() / "out"), std::set<std::string>{"font.ttf"});

    CFileFaults::Reset();
    const RunResult next = Run(m_files);
    EXPECT_FALSE(next.threw) << next.exception.GetErrorMessage();
    EXPECT_TRUE(next.outcome.fontWritten);
    EXPECT_TRUE(next.messages.empty());
    EXPECT_EQ(next.lastStatus, AfxFormatString(IDS_CONVERSION_DONE, m_files.ttfFile));
    EXPECT_TRUE(ReadFileText(m_files.ttfFile) == cleanFont) << "the next font differs from a clean run's";
  }
}

INSTANTIATE_TEST_SUITE_P(Conversion, FaultMatrixTest, ::testing::ValuesIn(FaultColumns),
                         [](const ::testing::TestParamInfo<FaultColumn>& info) { return info.param.name; });

}  // namespace
