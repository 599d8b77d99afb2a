// The fault seam fails every write, flush, sync, rename and link call of each
// writer in turn (the font, the preview picture, split's three files): each
// is a failed write whose message names the user's file, and every old
// output is left exactly as it was, with nothing beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../app/ConversionFixtures.h"
#include "CliProcess.h"
#include "cli/Commands.h"
#include "framework/File.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace conversion_test;

// One row of the table that drives the test: a command, the arguments that make it write into a
// given folder, and what its failure must look like. A row that leaves out the last field claims
// that the writer calls each of the five operations at least once.
struct FaultWriter {
  const char* name;
  int (*command)(int, char**);
  std::vector<std::string> outputs;  // in the output folder
  // Called anew for each run, because the output folder is only made inside the loop over the
  // writers.
  std::function<std::vector<std::string>(const std::string& inputs, const std::string& out)> words;
  int failedStatus;
  // What the failure message must hold.
  std::function<std::string(const std::string& out)> message;
  // An operation the writer never calls: the font goes out in one write
  // straight to the system, so nothing waits in a buffer for a flush.
  std::vector<FileOp> uncalled = {};
};

// Used in failure messages only.
const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::Write:
      return "write";
    case FileOp::Flush:
      return "flush";
    case FileOp::Sync:
      return "sync";
    case FileOp::Rename:
      return "rename";
    case FileOp::Link:
      return "link";
    default:
      return "other";
  }
}

TEST(WriterFaultTest, EveryCallOfEveryWriterFailingKeepsTheOldOutputs) {
  ScratchDir folder;
  // The inputs have a folder of their own, so that the listing of an output folder holds nothing
  // but what the writer put there.
  const std::string inputs = folder / "in";
  fs::create_directory(inputs);
  WriteWholeFile(inputs + "/6x12rk.bdf", InputText(InputRole::Roman, {PatternGlyph(0x41, 6, 1)}));
  WriteWholeFile(inputs + "/k12-1.bdf", InputText(InputRole::Plane1, {PatternGlyph(0x3021, 12, 3)}));
  WriteWholeFile(inputs + "/source.bdf", bdf_fixture::SmallUnicodeSourceText());
  std::string err;
  // The preview row reads this font, so it is converted here, before a fault is planned.
  ASSERT_EQ(cli_test::RunCommandHere(
                RunConvert,
                {"convert", "-q", "--roman", inputs + "/6x12rk.bdf", "--katakana", inputs + "/6x12rk.bdf",
                 "--plane1", inputs + "/k12-1.bdf", "--plane2", "/dev/null", "-o", inputs + "/font.ttf"},
                &err),
            0)
      << err;

  // The messages differ in how closely they can be matched: convert's is a fixed text without a
  // path, preview's names its one picture, and split's is matched by folder alone, since the file
  // that fails changes with the call.
  const std::vector<FaultWriter> writers = {
      {"convert",
       RunConvert,
       {"zelmio12.ttf"},
       [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{"convert",    "-q",
                                         "--roman",    in + "/6x12rk.bdf",
                                         "--katakana", in + "/6x12rk.bdf",
                                         "--plane1",   in + "/k12-1.bdf",
                                         "--plane2",   "/dev/null",
                                         "-o",         out + "/zelmio12.ttf"};
       },
       ExitOutputFailed,
       [](const std::string&) { return std::string("TTFファイルの書き込みに失敗しました。"); },
       {FileOp::Flush}},
      {"preview",
       RunPreview,
       {"picture.png"},
       [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{"preview", in + "/font.ttf", "-o", out + "/picture.png", "--text",
                                         "A"};
       },
       ExitOutputFailed,
       [](const std::string& out) { return out + "/picture.png: "; }},
      {"split",
       RunSplit,
       {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"},
       [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{"split", in + "/source.bdf", "--dir", out};
       },
       ExitOutputFailed,
       [](const std::string& out) { return out + "/"; }},
  };

  for (const FaultWriter& writer : writers) {
    const std::string out = folder / (std::string("out-") + writer.name);
    fs::create_directory(out);
    // Each old text holds its file's own name, so outputs swapped by a bad rollback would differ
    // too.
    auto writeOld = [&] {
      for (const std::string& name : writer.outputs) WriteWholeFile(out + "/" + name, "old " + name);
    };
    for (FileOp op : {FileOp::Write, FileOp::Flush, FileOp::Sync, FileOp::Rename, FileOp::Link}) {
      // The counting run also starts with old outputs in place, so that it replaces files just as
      // the failing runs do and its count fits them.
      writeOld();
      CFileFaults::Reset();
      ASSERT_EQ(cli_test::RunCommandHere(writer.command, writer.words(inputs, out), &err), 0)
          << writer.name << ": " << err;
      // This clean run sets the range of the loop below: with 3 calls, three more runs fail the
      // first, second and third.
      const unsigned calls = CFileFaults::CallCount(op);
      if (std::find(writer.uncalled.begin(), writer.uncalled.end(), op) != writer.uncalled.end()) {
        EXPECT_EQ(calls, 0u) << writer.name << " calls " << OpName(op);
      } else {
        // With a count of zero the loop below would not run and the test would pass without trying
        // anything.
        EXPECT_GT(calls, 0u) << writer.name << " never calls " << OpName(op);
      }
      for (unsigned n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message()
                     << writer.name << ", " << OpName(op) << " call " << n << " of " << calls);
        // The clean run has replaced the outputs, so the old ones are put back before each failing
        // run.
        writeOld();
        CFileFaults::Reset();
        // Planned after the reset, so that n counts from the command's own first call.
        CFileFaults::FailNth(op, n, EIO);
        const int exitStatus = cli_test::RunCommandHere(writer.command, writer.words(inputs, out), &err);
        // Ends the plan before the checks and the next writeOld.
        CFileFaults::Reset();
        EXPECT_EQ(exitStatus, writer.failedStatus) << err;
        EXPECT_NE(err.find(writer.message(out)), std::string::npos) << err;
        // The real outputs start with a letter or digit, so a dot right after the folder can only
        // be another file's name.
        EXPECT_EQ(err.find(out + "/."), std::string::npos) << "a temporary is named: " << err;
        EXPECT_EQ(FolderEntries(out), std::set<std::string>(writer.outputs.begin(), writer.outputs.end()));
        // For split this covers all three files, whichever of them met the fault.
        for (const std::string& name : writer.outputs)
          EXPECT_EQ(ReadFileText(out + "/" + name), "old " + name);
      }
    }
  }
}

}  // namespace
