// Every writer of pellorin-cli (the font, the preview picture, split's three
// files, the merged font) against every kind of target, run as a process:
// what is refused, what is replaced, what is written in place or into, and
// what stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../app/ConversionFixtures.h"
#include "CliProcess.h"
#include "UserFontconfig.h"
#include "framework/AfxCore.h"
#include "tests/support/AsNobody.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Files.h"
#include "ttf/FontMetrics.h"
#include "ttf/TtfBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace conversion_test;
using child_test::StartedProgram;
using cli_test::CliCommand;
using cli_test::CliResult;
using cli_test::ProgramSetting;
using cli_test::RunCli;

// pellorin-cli in `workingFolder` with the preloaded library that fails
// the call that `plan` names ("rename:2"; "none:0" fails none) and counts
// every call it watches into the file `counts`.
ProgramSetting FailingCall(const std::string& workingFolder, const std::string& plan,
                           const std::string& counts, bool asNobody = false) {
  // A sanitized program accepts a library loaded before its runtime.
  const char* options = std::getenv("ASAN_OPTIONS");
  return ProgramSetting{
      .folder = workingFolder,
      .environment = {{"LD_PRELOAD", child_test::ProgramNobodyCanRun(PELLORIN_FAIL_NTH_CALL)},
                      {"PELLORIN_FAIL_CALL", plan},
                      {"PELLORIN_CALL_COUNTS", counts},
                      {"ASAN_OPTIONS", std::string(options ? options : "") + ":verify_asan_link_order=0"}},
      .asNobody = asNobody};
}

std::string Problem(bool condition, const std::string& problem) {
  return condition ? "" : problem + "; ";
}

bool IsCompleteFont(const std::string& bytesOrPath, bool isPath = true) {
  const std::string bytes = isPath ? ReadFileText(bytesOrPath) : bytesOrPath;
  if (bytes.size() != FontFileLength) return false;
  if (!isPath) return true;
  RenderedFont font(bytesOrPath);
  return font.error().empty();
}

bool IsCompletePng(const std::string& bytes) {
  static const std::string Signature = "\x89PNG\r\n\x1a\n";
  return bytes.size() > 20 && bytes.compare(0, Signature.size(), Signature) == 0 &&
         bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

bool IsCompleteBdf(const std::string& bytes) {
  return bytes.rfind("STARTFONT 2.1\n", 0) == 0 && bytes.size() > 8 &&
         bytes.compare(bytes.size() - 8, 8, "ENDFONT\n") == 0;
}

// What merge makes of font.ttf and font14.ttf, as Inputs found it: what a
// complete output of merge is.
std::string& MergedFontBytes() {
  static std::string bytes;
  return bytes;
}

// The inputs every writer reads, made once per test in a folder anyone may
// read: the converter's three BDF files, a font for preview, a Unicode font
// for split, a second font of 14 dots for merge.
class Inputs {
 public:
  Inputs() {
    ::chmod(m_folder.Path().string().c_str(), 0755);
    WriteWholeFile(m_folder / "6x12rk.bdf",
                   InputText(InputRole::Roman, {PatternGlyph(0x41, 6, 1), PatternGlyph(0xB1, 6, 2)}));
    WriteWholeFile(m_folder / "k12-1.bdf", InputText(InputRole::Plane1, {PatternGlyph(0x3021, 12, 3)}));
    WriteWholeFile(m_folder / "k12-2.bdf", InputText(InputRole::Plane2, {PatternGlyph(0x2121, 12, 4)}));
    WriteWholeFile(m_folder / "source.bdf", bdf_fixture::SmallUnicodeSourceText());
    m_ready = RunCli({"convert", "-q", "-o", "font.ttf"}, m_folder.Path().string()).exitStatus == 0;
    CTtfBuilder fourteenDots;
    fourteenDots.Prepare(DefaultEdition(MakeFontSize(14)));
    m_ready = m_ready && fourteenDots.WriteFile(m_folder / "font14.ttf") &&
              RunCli({"merge", "font.ttf", "font14.ttf", "-o", "merged.ttf"}, m_folder.Path().string())
                      .exitStatus == 0;
    MergedFontBytes() = ReadFileText(m_folder / "merged.ttf");
  }
  bool ready() const { return m_ready; }
  std::string folder() const { return m_folder.Path().string(); }
  std::string operator/(const std::string& name) const { return m_folder / name; }

 private:
  ScratchDir m_folder;
  bool m_ready = false;
};

// One writer of pellorin-cli: the command that writes `target`, its exit
// statuses, and what a complete output looks like.
struct Writer {
  const char* name;
  const char* fileName;  // the name it writes in the target's folder
  std::function<std::vector<std::string>(const Inputs&, const std::string& target)> arguments;
  int failedStatus;
  // A piece of standard error for a refused target and for a failed write.
  std::function<std::string(const std::string& target)> createFailedText;
  std::function<std::string(const std::string& target)> writeFailedText;
  std::function<bool(const std::string& bytes)> complete;
  // Names written beside the target: split's other two files.
  std::set<std::string> companions;
  // Set in the writer's own process before it starts: where install puts
  // the font is the environment's choice.
  std::function<void(const std::string& target)> environment = {};
  // A link at the target's name is replaced itself, never written through:
  // install's target is in the user's own fonts folder, where a link is
  // none of install's doing.
  bool replacesLinks = false;
};

// The fontconfig that install asks once the font is in place: private, made
// here before any run, with the user's folders under the XDG variables that
// each run sets and a cache that every run, nobody's too, may write.
std::string InstallFontconfigFile() {
  static const ScratchDir folder;
  static const std::string file = [] {
    ::chmod(folder.Path().c_str(), 0755);
    fs::create_directory(folder / "cache");
    ::chmod((folder / "cache").c_str(), 0777);
    return folder.Write("fonts.conf", cli_test::UserFontconfig(folder / "cache"));
  }();
  return file;
}

std::string FolderOf(const std::string& path) {
  return fs::path(path).parent_path().string();
}

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"convert",
       "zelmio12.ttf",
       [](const Inputs&, const std::string& target) {
         return std::vector<std::string>{"convert", "-q", "-o", target};
       },
       2,
       [](const std::string&) { return std::string("TTFファイルの作成に失敗しました。"); },
       [](const std::string&) { return std::string("TTFファイルの書き込みに失敗しました。"); },
       [](const std::string& bytes) { return IsCompleteFont(bytes, false); },
       {}},
      {"preview",
       "picture.png",
       [](const Inputs& inputs, const std::string& target) {
         return std::vector<std::string>{"preview", inputs / "font.ttf", "-o", target, "--text", "A"};
       },
       2,
       [](const std::string& target) {
         return AfxDisplayFileName(target) + ": the picture cannot be created";
       },
       [](const std::string& target) { return target + ":"; },
       IsCompletePng,
       {}},
      {"split",
       "k12-1.bdf",
       [](const Inputs& inputs, const std::string& target) {
         return std::vector<std::string>{"split", inputs / "source.bdf", "--dir", FolderOf(target)};
       },
       // The failure names whichever of the three files it met.
       2,
       [](const std::string& target) {
         return AfxDisplayFileName(target) + ": the BDF file cannot be created";
       },
       [](const std::string& target) { return FolderOf(target) + "/"; },
       IsCompleteBdf,
       {"6x12rk.bdf", "k12-2.bdf"}},
      {"merge",
       "zelmio.ttf",
       [](const Inputs& inputs, const std::string& target) {
         return std::vector<std::string>{"merge", inputs / "font.ttf", inputs / "font14.ttf", "-o", target};
       },
       2,
       [](const std::string&) { return std::string("TTFファイルの作成に失敗しました。"); },
       [](const std::string&) { return std::string("TTFファイルの書き込みに失敗しました。"); },
       [](const std::string& bytes) { return !bytes.empty() && bytes == MergedFontBytes(); },
       {}},
      // The target's folder is the user's font folder: $XDG_DATA_HOME/fonts.
      {"install",
       "font.ttf",
       [](const Inputs& inputs, const std::string&) {
         // A file of the font's name that install did not write is left
         // alone without --force; with it, the target is any output's.
         return std::vector<std::string>{"install", "--force", inputs / "font.ttf"};
       },
       2,
       [](const std::string& target) { return "cannot create " + AfxDisplayFileName(target); },
       [](const std::string& target) { return AfxDisplayFileName(target) + ": "; },
       [](const std::string& bytes) { return IsCompleteFont(bytes, false); },
       {},
       [fontconfig = InstallFontconfigFile()](const std::string& target) {
         const std::string home = FolderOf(FolderOf(target));
         ::setenv("XDG_DATA_HOME", home.c_str(), 1);
         ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
         ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
         // Without fc-cache to run, install only warns that the cache is
         // stale; its files are what this table is about (and fc-cache
         // waits a second or two per run for the folder's time stamps).
         ::setenv("PATH", "/nonexistent", 1);
         ::setenv("FONTCONFIG_FILE", fontconfig.c_str(), 1);
       },
       true},
  };
  return writers;
}

// What a case leads to.
enum class Outcome { Written, Refused, WriteFailed };

struct TargetCase {
  const char* name;
  bool asNobody;  // run as an ordinary user (nobody when the tests run as root)
  // Makes the target `folder/fileName` (or what stands in its place);
  // the folder exists and belongs to the account the writer runs as.
  std::function<void(const std::string& folder, const std::string& fileName)> setUp;
  Outcome outcome;
  // What must hold afterwards, beyond the outcome: "" or the problems.
  std::function<std::string(const Writer&, const std::string& folder)> check;
  std::function<bool()> inChild = {};  // a limit to set before the program starts
  // The writer says that it rewrote the target in place, which is not atomic.
  bool rewrittenInPlace = false;
  // Only root can set it up (a file or link of another user).
  bool needsRoot = false;
  // For a target that is a link: what must hold for a writer that replaces
  // the link itself (the outcome is then Written), beyond a complete file
  // in the link's place.
  std::function<std::string(const Writer&, const std::string& folder)> linkTargetKept = {};
};

// A complete regular file where the link was.
std::string LinkItselfReplaced(const Writer& w, const std::string& folder) {
  const std::string target = folder + "/" + w.fileName;
  return Problem(!fs::is_symlink(target) && fs::is_regular_file(target), "the link is still there") +
         Problem(w.complete(ReadFileText(target)), "the file in its place is not complete");
}

std::string DeviceKept(const char* device) {
  struct stat status {};
  ::lstat(device, &status);
  return Problem(S_ISCHR(status.st_mode), std::string(device) + " is no longer a device");
}

// Made by nobody: a link, in a folder that anyone may write, to a private
// file of root's beside that folder.
void PlantLink(const std::string& folder, const std::string& name) {
  const std::string victim = folder + ".victim";
  WriteWholeFile(victim, "secret");
  ::chmod(victim.c_str(), 0600);
  ::chmod(folder.c_str(), 01777);
  const std::string link = folder + "/" + name;
  EXPECT_EQ(
      child_test::RunAsNobody([&] { return ::symlink(victim.c_str(), link.c_str()) == 0 ? "" : "no link"; }),
      "");
}

// The target file, read through the name the writer was given.
std::string TargetBytes(const Writer& writer, const std::string& folder) {
  return ReadFileText(folder + "/" + writer.fileName);
}

// Exactly these names in the folder: nothing left beside them.
std::string OnlyEntries(const std::string& folder, std::set<std::string> names) {
  const std::set<std::string> found = FolderEntries(folder);
  std::string list;
  for (const std::string& name : found) list += "'" + name + "' ";
  return Problem(found == names, "the folder holds " + list);
}

std::set<std::string> WithCompanions(const Writer& writer, std::set<std::string> names) {
  names.insert(writer.companions.begin(), writer.companions.end());
  return names;
}

const std::string OldBytes = "the old output\n";

bool SmallFileSizeLimit() {
  const rlimit limit{64, 64};
  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

const std::vector<TargetCase>& TargetCases() {
  static const std::vector<TargetCase> cases = {
      {"new file", false, [](const std::string&, const std::string&) {}, Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         return OnlyEntries(folder, WithCompanions(w, {w.fileName}));
       }},
      {"existing file, mode 0640 kept", false,
       [](const std::string& folder, const std::string& name) {
         WriteWholeFile(folder + "/" + name, OldBytes);
         ::chmod((folder + "/" + name).c_str(), 0640);
       },
       Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::stat((folder + "/" + w.fileName).c_str(), &status);
         return Problem((status.st_mode & 07777) == 0640, "mode not kept") +
                OnlyEntries(folder, WithCompanions(w, {w.fileName}));
       }},
      {"folder", false,
       [](const std::string& folder, const std::string& name) { fs::create_directory(folder + "/" + name); },
       Outcome::Refused,
       [](const Writer& w, const std::string& folder) {
         return Problem(fs::is_empty(folder + "/" + w.fileName), "written into the folder") +
                OnlyEntries(folder, {w.fileName});
       }},
      {"symbolic link: the file it names is replaced",
       false,
       [](const std::string& folder, const std::string& name) {
         fs::create_directory(folder + "/data");
         WriteWholeFile(folder + "/data/real", OldBytes);
         fs::create_symlink("data/real", folder + "/" + name);
       },
       Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         return Problem(fs::is_symlink(folder + "/" + w.fileName), "the link is gone") +
                Problem(w.complete(ReadFileText(folder + "/data/real")), "the linked file is not new") +
                OnlyEntries(folder + "/data", {"real"});
       },
       {},
       false,
       false,
       [](const Writer& w, const std::string& folder) {
         return Problem(ReadFileText(folder + "/data/real") == OldBytes, "the linked file changed") +
                OnlyEntries(folder + "/data", {"real"}) + OnlyEntries(folder, {"data", w.fileName});
       }},
      {"dangling link creates its file",
       false,
       [](const std::string& folder, const std::string& name) {
         fs::create_symlink("made", folder + "/" + name);
       },
       Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         return Problem(fs::is_symlink(folder + "/" + w.fileName), "the link is gone") +
                Problem(w.complete(ReadFileText(folder + "/made")), "the named file was not made") +
                OnlyEntries(folder, WithCompanions(w, {w.fileName, "made"}));
       },
       {},
       false,
       false,
       [](const Writer& w, const std::string& folder) { return OnlyEntries(folder, {w.fileName}); }},
      {"owner kept when root", false,
       [](const std::string& folder, const std::string& name) {
         WriteWholeFile(folder + "/" + name, OldBytes);
         const child_test::Unprivileged nobody = child_test::NobodyAccount();
         if (child_test::RunningAsRoot()) ::chown((folder + "/" + name).c_str(), nobody.uid, nobody.gid);
       },
       Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::stat((folder + "/" + w.fileName).c_str(), &status);
         const bool root = child_test::RunningAsRoot();
         return Problem(!root || status.st_uid == child_test::NobodyAccount().uid, "owner not kept") +
                Problem(!root || status.st_gid == child_test::NobodyAccount().gid, "group not kept");
       }},
      {"link to a character device: written into",
       false,
       [](const std::string& folder, const std::string& name) {
         fs::create_symlink("/dev/null", folder + "/" + name);
       },
       Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::lstat("/dev/null", &status);
         return Problem(S_ISCHR(status.st_mode), "/dev/null is no longer a device") +
                Problem(fs::read_symlink(folder + "/" + w.fileName) == "/dev/null", "the link changed") +
                OnlyEntries(folder, WithCompanions(w, {w.fileName}));
       },
       {},
       false,
       false,
       [](const Writer& w, const std::string& folder) {
         return DeviceKept("/dev/null") + OnlyEntries(folder, {w.fileName});
       }},
      {"full device: the write fails, the device stays",
       false,
       [](const std::string& folder, const std::string& name) {
         fs::create_symlink("/dev/full", folder + "/" + name);
       },
       Outcome::WriteFailed,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::lstat("/dev/full", &status);
         return Problem(S_ISCHR(status.st_mode), "/dev/full is no longer a device") +
                OnlyEntries(folder, {w.fileName});
       },
       {},
       false,
       false,
       [](const Writer& w, const std::string& folder) {
         return DeviceKept("/dev/full") + OnlyEntries(folder, {w.fileName});
       }},
      {"write-protected file in a writable folder", true,
       [](const std::string& folder, const std::string& name) {
         WriteWholeFile(folder + "/" + name, OldBytes);
         ::chmod((folder + "/" + name).c_str(), 0444);
         if (child_test::RunningAsRoot()) ::chown((folder + "/" + name).c_str(), 0, 0);
       },
       Outcome::Refused,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::stat((folder + "/" + w.fileName).c_str(), &status);
         return Problem(TargetBytes(w, folder) == OldBytes, "the protected file changed") +
                Problem((status.st_mode & 07777) == 0444, "its mode changed") +
                OnlyEntries(folder, {w.fileName});
       }},
      {"writable file in a read-only folder: written in place",
       true,
       [](const std::string& folder, const std::string& name) {
         // Split's other two files must be writable there too.
         for (const std::string& each : {name, std::string("6x12rk.bdf"), std::string("k12-2.bdf")}) {
           WriteWholeFile(folder + "/" + each, OldBytes);
           ::chmod((folder + "/" + each).c_str(), 0666);
         }
         ::chmod(folder.c_str(), 0555);
         if (child_test::RunningAsRoot()) ::chown(folder.c_str(), 0, 0);
       },
       Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         ::chmod(folder.c_str(), 0755);
         return OnlyEntries(folder, {w.fileName, "6x12rk.bdf", "k12-2.bdf"});
       },
       {},
       true},
      // Whatever the kernel's fs.protected_symlinks is set to.
      {"another user's link in a sticky folder: refused",
       false,
       PlantLink,
       Outcome::Refused,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::stat((folder + ".victim").c_str(), &status);
         return Problem(ReadFileText(folder + ".victim") == "secret", "the linked file was replaced") +
                Problem((status.st_mode & 07777) == 0600, "its mode changed") +
                Problem(fs::is_symlink(folder + "/" + w.fileName), "the link went") +
                OnlyEntries(folder, {w.fileName});
       },
       {},
       false,
       true,
       [](const Writer& w, const std::string& folder) {
         struct stat status {};
         ::stat((folder + ".victim").c_str(), &status);
         return Problem(ReadFileText(folder + ".victim") == "secret", "the linked file was replaced") +
                Problem((status.st_mode & 07777) == 0600, "its mode changed") +
                OnlyEntries(folder, {w.fileName});
       }},
      {"file-size limit: a failed write, the old file kept", true,
       [](const std::string& folder, const std::string& name) {
         for (const std::string& each : {name, std::string("6x12rk.bdf"), std::string("k12-2.bdf")}) {
           WriteWholeFile(folder + "/" + each, OldBytes);
           const child_test::Unprivileged nobody = child_test::NobodyAccount();
           if (child_test::RunningAsRoot()) ::chown((folder + "/" + each).c_str(), nobody.uid, nobody.gid);
         }
       },
       Outcome::WriteFailed,
       [](const Writer& w, const std::string& folder) {
         return Problem(TargetBytes(w, folder) == OldBytes, "the old file changed") +
                OnlyEntries(folder, {w.fileName, "6x12rk.bdf", "k12-2.bdf"});
       },
       SmallFileSizeLimit},
      {"name with a newline", false, [](const std::string&, const std::string&) {}, Outcome::Written,
       [](const Writer& w, const std::string& folder) {
         return OnlyEntries(folder, WithCompanions(w, {w.fileName}));
       }},
  };
  return cases;
}

class ReplacingOutputTest : public ::testing::Test {
 protected:
  Inputs m_inputs;
};

TEST_F(ReplacingOutputTest, EveryWriterOnEveryKindOfTarget) {
  ASSERT_TRUE(m_inputs.ready());
  int serial = 0;
  for (const Writer& writer : Writers()) {
    for (const TargetCase& c : TargetCases()) {
      SCOPED_TRACE(testing::Message() << writer.name << ", " << c.name);
      if (c.needsRoot && !child_test::RunningAsRoot()) continue;
      std::string folder =
          c.asNobody ? child_test::FolderForNobody(m_inputs.folder(), "out" + std::to_string(++serial))
                     : m_inputs / ("out" + std::to_string(++serial));
      if (std::string(c.name).find("newline") != std::string::npos) folder += "/line\nbreak";
      if (writer.environment) folder += "/fonts";
      fs::create_directories(folder);
      if (c.asNobody && child_test::RunningAsRoot()) {
        const child_test::Unprivileged nobody = child_test::NobodyAccount();
        ASSERT_EQ(::chown(folder.c_str(), nobody.uid, nobody.gid), 0);
      }
      c.setUp(folder, writer.fileName);
      const std::string target = folder + "/" + writer.fileName;
      ProgramSetting setting{.folder = m_inputs.folder(), .asNobody = c.asNobody};
      setting.inChild = [limit = c.inChild, environment = writer.environment, target] {
        if (environment) environment(target);
        return !limit || limit();
      };
      const CliResult result = RunCli(writer.arguments(m_inputs, target), setting);
      const bool linkReplaced = writer.replacesLinks && c.linkTargetKept;
      switch (linkReplaced ? Outcome::Written : c.outcome) {
        case Outcome::Written:
          EXPECT_EQ(result.exitStatus, 0) << result.err;
          if (fs::is_regular_file(target)) {
            EXPECT_TRUE(writer.complete(ReadFileText(target))) << "incomplete output";
          }
          break;
        case Outcome::Refused:
          EXPECT_EQ(result.exitStatus, writer.failedStatus);
          EXPECT_NE(result.err.find(writer.createFailedText(target)), std::string::npos) << result.err;
          break;
        case Outcome::WriteFailed:
          EXPECT_EQ(result.exitStatus, writer.failedStatus);
          EXPECT_NE(result.err.find(writer.writeFailedText(target)), std::string::npos) << result.err;
          break;
      }
      // No message names a temporary: the only names are the user's.
      EXPECT_EQ(result.err.find("/."), std::string::npos) << result.err;
      // The in-place warning, only for the in-place write.
      const std::string inPlace =
          "the folder is not writable: " + AfxDisplayFileName(target) + " rewritten in place";
      EXPECT_EQ(result.err.find(inPlace) != std::string::npos, c.rewrittenInPlace) << result.err;
      if (linkReplaced) {
        EXPECT_EQ(LinkItselfReplaced(writer, folder) + c.linkTargetKept(writer, folder), "");
      } else {
        EXPECT_EQ(c.check(writer, folder), "");
      }
    }
  }
}

// A FIFO as the output: the writer writes into it while a reader reads, and
// it stays a FIFO.
TEST_F(ReplacingOutputTest, FifoIsWrittenIntoNotReplaced) {
  ASSERT_TRUE(m_inputs.ready());
  for (const Writer& writer : Writers()) {
    // install's target follows its environment: the table above covers it.
    if (writer.environment) continue;
    SCOPED_TRACE(writer.name);
    const std::string folder = m_inputs / (std::string("fifo-") + writer.name);
    fs::create_directory(folder);
    const std::string fifo = folder + "/" + writer.fileName;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] {
      const int fd = ::open(fifo.c_str(), O_RDONLY);
      char buffer[65536];
      for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, got);
      ::close(fd);
    });
    const CliResult result = RunCli(writer.arguments(m_inputs, fifo), m_inputs.folder());
    reader.join();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(writer.complete(received)) << received.size() << " bytes";
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
  }
}

// An output that is one of the inputs, under its own name, through a link
// or as a second hard link: refused before anything is read, exit 64, the
// message names both, nothing changes.
TEST_F(ReplacingOutputTest, OutputThatIsAnInputIsRefused) {
  ASSERT_TRUE(m_inputs.ready());
  fs::create_symlink("k12-1.bdf", m_inputs / "link-to-plane1");
  fs::create_hard_link(m_inputs / "k12-2.bdf", m_inputs / "second-name");
  fs::create_symlink("font.ttf", m_inputs / "link-to-font");
  struct SameFileCase {
    std::vector<std::string> arguments;
    std::string output;
    std::string input;
  };
  const std::vector<SameFileCase> cases = {
      {{"convert", "-q", "-o", "6x12rk.bdf"}, "6x12rk.bdf", "6x12rk.bdf"},
      {{"convert", "-q", "-o", "link-to-plane1"}, "link-to-plane1", "k12-1.bdf"},
      {{"convert", "-q", "-o", m_inputs / "second-name"}, m_inputs / "second-name", "k12-2.bdf"},
      {{"convert", "-q", "--roman", "font.ttf", "-o", "./font.ttf"}, "./font.ttf", "font.ttf"},
      {{"preview", "font.ttf", "-o", "font.ttf"}, "font.ttf", "font.ttf"},
      {{"split", "link-to-plane1", "--dir", "."}, "k12-1.bdf", "link-to-plane1"},
      {{"merge", "font.ttf", "font14.ttf", "-o", "./font14.ttf"}, "./font14.ttf", "font14.ttf"},
      {{"merge", "link-to-font", "font14.ttf", "-o", "font.ttf"}, "font.ttf", "link-to-font"},
  };
  for (const SameFileCase& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " -o " + c.output);
    const std::set<std::string> before = FolderEntries(m_inputs.folder());
    std::vector<std::string> contents;
    for (const std::string& name : before) contents.push_back(ReadFileText(m_inputs / name));
    const CliResult result = RunCli(c.arguments, m_inputs.folder());
    EXPECT_EQ(result.exitStatus, 64) << result.err;
    EXPECT_NE(result.err.find(c.output), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.input), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("を読み込み中"), std::string::npos) << "an input was read: " << result.err;
    EXPECT_EQ(FolderEntries(m_inputs.folder()), before);
    std::size_t i = 0;
    for (const std::string& name : before) EXPECT_EQ(ReadFileText(m_inputs / name), contents[i++]) << name;
  }
  // The same name for input and output is fine when the output is a device.
  EXPECT_EQ(
      RunCli({"convert", "-q", "--plane2", "/dev/null", "-o", "/dev/null"}, m_inputs.folder()).exitStatus, 0);
}

// /dev/stdout and /dev/fd/N are the program's own descriptors: the output
// goes into them as the shell set them up (a pipe, a file appended to),
// never onto a file renamed in their place.
TEST_F(ReplacingOutputTest, OwnDescriptorsAreWrittenIntoAsTheyAre) {
  ASSERT_TRUE(m_inputs.ready());
  for (const Writer& writer : Writers()) {
    // install's target follows its environment: the table above covers it.
    if (writer.environment) continue;
    if (!writer.companions.empty()) continue;  // split names its own files
    SCOPED_TRACE(writer.name);
    // Standard output holds the output alone, however it is named; what
    // the writer says of it goes to standard error.
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
      const CliResult piped = RunCli(writer.arguments(m_inputs, name), m_inputs.folder());
      EXPECT_EQ(piped.exitStatus, 0) << piped.err;
      EXPECT_TRUE(writer.complete(piped.out)) << name << ": " << piped.out.size() << " bytes";
      if (std::string(writer.name) == "preview") {
        EXPECT_NE(piped.err.find("wrote " + name), std::string::npos) << piped.err;
      }
    }

    const std::string log = m_inputs / (std::string("log-") + writer.name);
    WriteWholeFile(log, "earlier line\n");
    ProgramSetting intoTheLog{.folder = m_inputs.folder()};
    intoTheLog.inChild = [&log] {
      const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
      return fd >= 0 && ::dup2(fd, 5) == 5;
    };
    const CliResult appended = RunCli(writer.arguments(m_inputs, "/dev/fd/5"), intoTheLog);
    EXPECT_EQ(appended.exitStatus, 0) << appended.err;
    const std::string bytes = ReadFileText(log);
    ASSERT_EQ(bytes.rfind("earlier line\n", 0), 0u);
    EXPECT_TRUE(writer.complete(bytes.substr(13))) << bytes.size() << " bytes";
    EXPECT_FALSE(fs::is_symlink(log));
  }
}

// convert's summary, when the font goes to standard output, goes to
// standard error.
TEST_F(ReplacingOutputTest, SummaryOfAFontOnStandardOutputGoesToStandardError) {
  ASSERT_TRUE(m_inputs.ready());
  const CliResult piped = RunCli({"convert", "-o", "/dev/stdout"}, m_inputs.folder());
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_TRUE(IsCompleteFont(piped.out, false)) << piped.out.size() << " bytes";
  EXPECT_NE(piped.err.find("font: /dev/stdout: written"), std::string::npos) << piped.err;
  // Into a file, the summary stays on standard output.
  const CliResult named = RunCli({"convert", "-o", "named.ttf"}, m_inputs.folder());
  EXPECT_EQ(named.exitStatus, 0) << named.err;
  EXPECT_NE(named.out.find("font: named.ttf: written"), std::string::npos) << named.out;
}

// split's three files under one name are refused before any is written,
// as an output that is an input is: a link from one to another, a link to
// a file not made yet, a second hard link. Nothing changes.
TEST_F(ReplacingOutputTest, SplitOutputsThatAreOneFileAreRefused) {
  ASSERT_TRUE(m_inputs.ready());
  struct OneFileCase {
    const char* name;
    std::function<void(const std::string& folder)> setUp;
    std::string output;  // the later of the two names the message gives
    std::string other;
  };
  const std::vector<OneFileCase> cases = {
      {"plane 2 a link to plane 1",
       [](const std::string& folder) {
         WriteWholeFile(folder + "/k12-1.bdf", OldBytes);
         fs::create_symlink("k12-1.bdf", folder + "/k12-2.bdf");
       },
       "k12-2.bdf", "k12-1.bdf"},
      {"both links to one file not made yet",
       [](const std::string& folder) {
         fs::create_symlink("one.bdf", folder + "/k12-1.bdf");
         fs::create_symlink("./one.bdf", folder + "/k12-2.bdf");
       },
       "k12-2.bdf", "k12-1.bdf"},
      {"plane 2 a link to plane 1, not made yet",
       [](const std::string& folder) { fs::create_symlink("k12-1.bdf", folder + "/k12-2.bdf"); }, "k12-2.bdf",
       "k12-1.bdf"},
      {"the Roman file a second hard link of plane 1",
       [](const std::string& folder) {
         WriteWholeFile(folder + "/k12-1.bdf", OldBytes);
         fs::create_hard_link(folder + "/k12-1.bdf", folder + "/6x12rk.bdf");
       },
       "k12-1.bdf", "6x12rk.bdf"},
  };
  int serial = 0;
  for (const OneFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = m_inputs / ("one" + std::to_string(++serial));
    fs::create_directory(folder);
    c.setUp(folder);
    const std::set<std::string> before = FolderEntries(folder);
    const CliResult result = RunCli({"split", m_inputs / "source.bdf", "--dir", folder}, m_inputs.folder());
    EXPECT_EQ(result.exitStatus, 64) << result.err;
    EXPECT_NE(result.err.find(folder + "/" + c.output + " is the same file as the output " + folder + "/" +
                              c.other),
              std::string::npos)
        << result.err;
    EXPECT_EQ(FolderEntries(folder), before);
    if (fs::exists(folder + "/k12-1.bdf")) {
      EXPECT_EQ(ReadFileText(folder + "/k12-1.bdf"), OldBytes);
    }
  }
}

// On a file system without hard links, without a swap of two names, that
// keeps no modes or owners (FAT through FUSE gives EPERM for link, EINVAL
// for the swap, and refuses fchmod and fchown; the preloaded library plays
// it): every writer
// replaces its outputs, and SIGKILL at any point of split's commit leaves
// all three files there, old or new.
TEST_F(ReplacingOutputTest, FileSystemWithoutLinksModesOrOwners) {
  ASSERT_TRUE(m_inputs.ready());
  const std::string plan = "link:*:" + std::to_string(EPERM) + ";exchange:*:" + std::to_string(EINVAL) +
                           ";fchmod:*:" + std::to_string(ENOSYS) + ";fchown:*:" + std::to_string(ENOSYS);
  const std::string counts = m_inputs / "call-counts";
  for (const Writer& writer : Writers()) {
    if (writer.environment) continue;
    SCOPED_TRACE(writer.name);
    const std::string folder = m_inputs / (std::string("fat-") + writer.name);
    fs::create_directory(folder);
    const std::set<std::string> names = WithCompanions(writer, {writer.fileName});
    for (const std::string& name : names) WriteWholeFile(folder + "/" + name, "old " + name);
    ProgramSetting setting = FailingCall(m_inputs.folder(), "none:0", counts);
    setting.environment["PELLORIN_FAIL_CALLS"] = plan;
    const CliResult result = RunCli(writer.arguments(m_inputs, folder + "/" + writer.fileName), setting);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(FolderEntries(folder), names);
    EXPECT_TRUE(writer.complete(ReadFileText(folder + "/" + writer.fileName)));
  }

  const std::string folder = m_inputs / "fat-killed";
  fs::create_directory(folder);
  const std::vector<std::string> names = {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"};
  for (const std::string& name : names) WriteWholeFile(folder + "/" + name, OldBytes);
  ProgramSetting setting = FailingCall(m_inputs.folder(), "none:0", counts);
  setting.environment["PELLORIN_FAIL_CALLS"] = plan;
  setting.collectOutput = false;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunCli({"split", m_inputs / "source.bdf", "--dir", folder}, setting).exitStatus, 0);
  const long span = std::max<long>(
      1000, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count());
  std::mt19937 random(31);
  std::uniform_int_distribution<long> delay(0, span);
  for (int run = 0; run < 100; ++run) {
    for (const std::string& name : names) WriteWholeFile(folder + "/" + name, OldBytes);
    StartedProgram split(CliCommand({"split", m_inputs / "source.bdf", "--dir", folder}), setting);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    split.Signal(SIGKILL);
    split.Finish();
    for (const std::string& name : names) {
      const std::string bytes = ReadFileText(folder + "/" + name);
      ASSERT_TRUE(bytes == OldBytes || IsCompleteBdf(bytes))
          << "run " << run << ": " << name << " missing or torn";
    }
  }

  // A real FAT image would need fusefat and mkfs.vfat, which the build
  // does not install.
  std::printf("note: no real FAT image was mounted; the preloaded library stood in for one\n");
}

// The whole program meets a failed rename, link or fsync at each point of
// its commit in turn (through a preloaded library): every writer exits as
// for a failed write, and its outputs are all old (split's three files
// together), with nothing beside them; without a failure, all are new.
TEST_F(ReplacingOutputTest, FailureAtEachPointOfTheCommitLeavesAllOld) {
  ASSERT_TRUE(m_inputs.ready());
  const std::string counts = m_inputs / "call-counts";
  auto countOf = [&counts](const std::string& call) {
    const std::string text = ReadFileText(counts);
    const std::size_t at = text.find(call + " ");
    return at == std::string::npos ? 0u
                                   : static_cast<unsigned>(std::stoul(text.substr(at + call.size() + 1)));
  };
  for (const Writer& writer : Writers()) {
    // install's target follows its environment: the table above covers it.
    if (writer.environment) continue;
    const std::string folder = m_inputs / (std::string("commit-") + writer.name);
    fs::create_directory(folder);
    const std::string target = folder + "/" + writer.fileName;
    std::set<std::string> names = WithCompanions(writer, {writer.fileName});
    auto writeOld = [&] {
      for (const std::string& name : names) WriteWholeFile(folder + "/" + name, "old " + name);
    };
    for (const std::string call : {"rename", "link", "fsync"}) {
      writeOld();
      ASSERT_EQ(RunCli(writer.arguments(m_inputs, target), FailingCall(m_inputs.folder(), "none:0", counts))
                    .exitStatus,
                0);
      const unsigned calls = countOf(call);
      EXPECT_GE(calls, names.size()) << writer.name << " " << call;
      for (unsigned n = 1; n <= calls; ++n) {
        SCOPED_TRACE(testing::Message() << writer.name << ", " << call << " " << n << " of " << calls);
        writeOld();
        const CliResult result =
            RunCli(writer.arguments(m_inputs, target),
                   FailingCall(m_inputs.folder(), call + ":" + std::to_string(n), counts));
        EXPECT_EQ(result.exitStatus, writer.failedStatus) << result.err;
        EXPECT_NE(result.err.find(writer.writeFailedText(target)), std::string::npos) << result.err;
        EXPECT_EQ(FolderEntries(folder), names);
        for (const std::string& name : names) EXPECT_EQ(ReadFileText(folder + "/" + name), "old " + name);
      }
    }
    EXPECT_EQ(RunCli(writer.arguments(m_inputs, target), m_inputs.folder()).exitStatus, 0);
    EXPECT_EQ(FolderEntries(folder), names);
    for (const std::string& name : names) EXPECT_NE(ReadFileText(folder + "/" + name), "old " + name);
  }
}

// A writable file in a read-only folder is rewritten in place; a write that
// fails at any point of that rewrite (each pwrite in turn, through the
// preloaded library) puts the old bytes back, for every writer.
TEST_F(ReplacingOutputTest, InPlaceWriteFailureAtEachPointPutsTheOldBytesBack) {
  ASSERT_TRUE(m_inputs.ready());
  for (const Writer& writer : Writers()) {
    // install's target follows its environment: the table above covers it.
    if (writer.environment) continue;
    SCOPED_TRACE(writer.name);
    const std::string home =
        child_test::FolderForNobody(m_inputs.folder(), std::string("home-") + writer.name);
    const std::string folder = home + "/ro";
    fs::create_directory(folder);
    const std::set<std::string> names = WithCompanions(writer, {writer.fileName});
    std::string oldBytes(100000, '\0');
    for (std::size_t i = 0; i < oldBytes.size(); ++i) oldBytes[i] = static_cast<char>(i * 13 + 1);
    auto writeOld = [&] {
      for (const std::string& name : names) {
        WriteWholeFile(folder + "/" + name, oldBytes);
        ::chmod((folder + "/" + name).c_str(), 0666);
      }
    };
    writeOld();
    ::chmod(folder.c_str(), 0555);
    if (child_test::RunningAsRoot()) {
      ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    }
    const std::string counts = home + "/counts";
    const std::string target = folder + "/" + writer.fileName;
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const CliResult clean = RunCli(writer.arguments(m_inputs, target),
                                   FailingCall(m_inputs.folder(), "none:0", counts, /*asNobody=*/true));
    ASSERT_EQ(clean.exitStatus, 0) << clean.err;
    for (const std::string& name : names)
      ASSERT_TRUE(writer.complete(ReadFileText(folder + "/" + name))) << name;
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not rewritten in place";
    const std::string text = ReadFileText(counts);
    const unsigned calls = static_cast<unsigned>(std::stoul(text.substr(text.find("pwrite ") + 7)));
    EXPECT_GE(calls, 2 * names.size()) << "the staged bytes and the rewrite";
    for (unsigned n = 1; n <= calls; ++n) {
      SCOPED_TRACE(testing::Message() << "pwrite " << n << " of " << calls);
      writeOld();
      const CliResult result =
          RunCli(writer.arguments(m_inputs, target),
                 FailingCall(m_inputs.folder(), "pwrite:" + std::to_string(n), counts, /*asNobody=*/true));
      EXPECT_EQ(result.exitStatus, writer.failedStatus) << result.err;
      EXPECT_NE(result.err.find(writer.writeFailedText(target)), std::string::npos) << result.err;
      EXPECT_EQ(FolderEntries(folder), names);
      for (const std::string& name : names)
        EXPECT_TRUE(ReadFileText(folder + "/" + name) == oldBytes) << name;
    }
    ::chmod(folder.c_str(), 0755);
  }
}

// Output names that are long or odd: a clear error or a file in the named
// folder, never a crash or a file elsewhere.
TEST_F(ReplacingOutputTest, LongAndOddOutputNames) {
  ASSERT_TRUE(m_inputs.ready());
  const std::string folder = m_inputs / "names";
  fs::create_directory(folder);
  const std::string longName = folder + "/" + std::string(5000, 'x');
  for (const Writer& writer : Writers()) {
    // install's target follows its environment: the table above covers it.
    if (writer.environment) continue;
    if (writer.companions.size() > 0) continue;  // split takes a folder, not a file name
    SCOPED_TRACE(writer.name);
    const CliResult result = RunCli(writer.arguments(m_inputs, longName), m_inputs.folder());
    EXPECT_EQ(result.exitStatus, writer.failedStatus) << result.err;
    EXPECT_NE(result.err.find(writer.createFailedText(longName)), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("書き込み"), std::string::npos) << "reported as a write failure";
    EXPECT_TRUE(fs::is_empty(folder));
  }
  const CliResult preview = RunCli(Writers()[1].arguments(m_inputs, longName), m_inputs.folder());
  EXPECT_NE(preview.err.find("File name too long"), std::string::npos) << preview.err;
  const CliResult split = RunCli({"split", m_inputs / "source.bdf", "--dir", longName}, m_inputs.folder());
  EXPECT_NE(split.exitStatus, 0);
  EXPECT_NE(split.err.find("File name too long"), std::string::npos) << split.err;
  EXPECT_TRUE(fs::is_empty(folder));
}

// pellorin-cli started without waiting for it, its output streams on
// /dev/null.
ProgramSetting Unwatched(const std::string& workingFolder) {
  return ProgramSetting{.folder = workingFolder, .collectOutput = false};
}

// Two complete fonts that differ: the one already at the target and the one
// each run writes.
class TwoFonts : public ReplacingOutputTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_inputs.ready());
    fs::create_directory(m_inputs / "fonts");
    ASSERT_EQ(RunCli({"convert", "-q", "--plane1", "/dev/null", "-o", "fonts/old.ttf"}, m_inputs.folder())
                  .exitStatus,
              0);
    ASSERT_EQ(RunCli({"convert", "-q", "-o", "fonts/new.ttf"}, m_inputs.folder()).exitStatus, 0);
    m_old = ReadFileText(m_inputs / "fonts/old.ttf");
    m_new = ReadFileText(m_inputs / "fonts/new.ttf");
    ASSERT_TRUE(IsCompleteFont(m_inputs / "fonts/old.ttf"));
    ASSERT_TRUE(IsCompleteFont(m_inputs / "fonts/new.ttf"));
    ASSERT_NE(m_old, m_new);
    fs::create_directory(m_inputs / "target");
    m_target = m_inputs / "target/zelmio12.ttf";
    WriteWholeFile(m_target, m_old);
  }

  // How long one clean conversion takes, to aim the signals inside it.
  long CleanRunMicroseconds() {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCli({"convert", "-q", "-o", m_target}, Unwatched(m_inputs.folder())).exitStatus, 0);
    const auto took = std::chrono::steady_clock::now() - start;
    WriteWholeFile(m_target, m_old);
    return std::max<long>(1000, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
  }

  std::string m_old;
  std::string m_new;
  std::string m_target;
};

// SIGKILL at random points of 200 conversions onto one font: afterwards the
// target is always the old or the new complete font. A killed run may leave
// a hidden temporary, which no later run takes for the font, and which the
// next run into the folder removes.
TEST_F(TwoFonts, KilledConversionsLeaveTheOldOrTheNewFont) {
  const long span = CleanRunMicroseconds();
  std::mt19937 random(20241);
  std::uniform_int_distribution<long> delay(0, span);
  unsigned killed = 0;
  for (int run = 0; run < 200; ++run) {
    StartedProgram conversion(CliCommand({"convert", "-q", "-o", m_target}), Unwatched(m_inputs.folder()));
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    conversion.Signal(SIGKILL);
    const CliResult ending = conversion.Finish();
    killed += ending.signal == SIGKILL ? 1 : 0;
    const std::string now = ReadFileText(m_target);
    ASSERT_TRUE(now == m_old || now == m_new) << "run " << run << ": " << now.size() << " bytes";
    for (const std::string& name : FolderEntries(m_inputs / "target")) {
      ASSERT_TRUE(name == "zelmio12.ttf" || name.rfind(".zelmio12.ttf.", 0) == 0) << name;
    }
  }
  EXPECT_GT(killed, 0u);
  RecordProperty("killed", static_cast<int>(killed));
  RecordProperty("leftovers", static_cast<int>(FolderEntries(m_inputs / "target").size() - 1));
  // A clean run writes the new font and removes what killed runs left.
  ASSERT_EQ(RunCli({"convert", "-q", "-o", m_target}, m_inputs.folder()).exitStatus, 0);
  EXPECT_EQ(ReadFileText(m_target), m_new);
  EXPECT_EQ(FolderEntries(m_inputs / "target"), std::set<std::string>{"zelmio12.ttf"});

  // fontconfig, scanning the folder as a font folder, finds the one font
  // and none of the leftovers.
  const std::string config = m_inputs / "fonts.conf";
  WriteWholeFile(config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + m_inputs / "target" +
                             "</dir><cachedir>" + m_inputs / "fc-cache" + "</cachedir></fontconfig>\n");
  const child_test::ProgramEnd listed = child_test::RunProgram(
      {"fc-list", "--format", "%{file}\\n"}, ProgramSetting{.environment = {{"FONTCONFIG_FILE", config}}});
  EXPECT_EQ(listed.exitStatus, 0) << listed.err;
  EXPECT_EQ(listed.out, m_target + "\n");
}

// Two conversions racing on one target, 50 times: both succeed, and the
// target is one of the two complete fonts, nothing beside it.
TEST_F(TwoFonts, RacingConversionsLeaveOneCompleteFont) {
  for (int race = 0; race < 50; ++race) {
    StartedProgram first(CliCommand({"convert", "-q", "-o", m_target}), Unwatched(m_inputs.folder()));
    StartedProgram second(CliCommand({"convert", "-q", "--plane1", "/dev/null", "-o", m_target}),
                          Unwatched(m_inputs.folder()));
    EXPECT_EQ(first.Finish().exitStatus, 0);
    EXPECT_EQ(second.Finish().exitStatus, 0);
    const std::string now = ReadFileText(m_target);
    ASSERT_TRUE(now == m_old || now == m_new) << "race " << race << ": " << now.size() << " bytes";
    ASSERT_EQ(FolderEntries(m_inputs / "target"), std::set<std::string>{"zelmio12.ttf"});
  }
  EXPECT_TRUE(IsCompleteFont(m_target));
}

// Ctrl-C, or any other signal that ends a program, at random points of
// conversions: a run ends by the signal or finishes; the target is the old
// or the new font, and nothing is ever left beside it.
TEST_F(TwoFonts, InterruptedConversionsLeaveNoTemporary) {
  const long span = CleanRunMicroseconds();
  std::mt19937 random(7);
  std::uniform_int_distribution<long> delay(0, span);
  ProgramSetting setting = Unwatched(m_inputs.folder());
  // SIGQUIT and SIGXCPU would leave a core file.
  setting.inChild = [] {
    const rlimit noCore{0, 0};
    return ::setrlimit(RLIMIT_CORE, &noCore) == 0;
  };
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXCPU, SIGUSR1, SIGUSR2}) {
    const int runs = signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP ? 40 : 20;
    for (int run = 0; run < runs; ++run) {
      WriteWholeFile(m_target, m_old);
      StartedProgram conversion(CliCommand({"convert", "-q", "-o", m_target}), setting);
      std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
      conversion.Signal(signalNumber);
      const CliResult ending = conversion.Finish();
      ASSERT_TRUE(ending.exitStatus == 0 || ending.signal == signalNumber)
          << ending.exitStatus << " " << ending.signal;
      const std::string now = ReadFileText(m_target);
      ASSERT_TRUE(now == m_old || now == m_new) << "run " << run << ": " << now.size() << " bytes";
      ASSERT_EQ(FolderEntries(m_inputs / "target"), std::set<std::string>{"zelmio12.ttf"})
          << "signal " << signalNumber;
    }
  }
}

// Eight runs at once onto one folder, round after round (into an empty
// folder every other round), each splitting a source of its own: every run
// succeeds, and the folder then holds one run's whole set of three files,
// never a mix of two runs' files, never one missing, nothing beside them.
TEST_F(ReplacingOutputTest, ConcurrentSplitsOntoOneFolderLeaveOneWholeSet) {
  ASSERT_TRUE(m_inputs.ready());
  constexpr int Runs = 8;
  constexpr int Rounds = 100;
  std::vector<std::string> sources;
  for (int i = 0; i < Runs; ++i) {
    std::string text = bdf_fixture::SmallUnicodeSourceText();
    const std::string family = std::string("Fixture") + static_cast<char>('A' + i);
    for (std::size_t at = 0; (at = text.find("Fixture", at)) != std::string::npos; at += family.size())
      text.replace(at, 7, family);
    sources.push_back(m_inputs / ("source-" + std::to_string(i) + ".bdf"));
    WriteWholeFile(sources.back(), text);
  }
  const std::string folder = m_inputs / "together";
  fs::create_directory(folder);
  const std::set<std::string> names = {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"};
  // Which run's source a written file came from: the letter of its family.
  auto runOf = [](const std::string& bytes) {
    const std::size_t at = bytes.find("Fixture");
    return at == std::string::npos || at + 7 >= bytes.size() ? '?' : bytes[at + 7];
  };
  ASSERT_EQ(RunCli({"split", sources[1], "--dir", folder}, m_inputs.folder()).exitStatus, 0);
  for (const std::string& name : names) ASSERT_EQ(runOf(ReadFileText(folder + "/" + name)), 'B') << name;

  int failures = 0;
  int mixed = 0;
  int incomplete = 0;
  std::string firstProblem;
  for (int round = 0; round < Rounds; ++round) {
    if (round % 2 == 1) {
      for (const std::string& name : FolderEntries(folder)) fs::remove(folder + "/" + name);
    }
    std::vector<std::unique_ptr<StartedProgram>> runs;
    for (const std::string& source : sources) {
      runs.push_back(std::make_unique<StartedProgram>(CliCommand({"split", source, "--dir", folder}),
                                                      ProgramSetting{.folder = m_inputs.folder()}));
    }
    for (auto& run : runs) {
      const CliResult end = run->Finish();
      if (end.exitStatus == 0) continue;
      ++failures;
      if (firstProblem.empty()) firstProblem = "round " + std::to_string(round) + ": " + end.err;
    }
    if (FolderEntries(folder) != names) {
      ++incomplete;
      if (firstProblem.empty())
        firstProblem = "round " + std::to_string(round) + ": " + OnlyEntries(folder, names);
      continue;
    }
    std::set<char> from;
    for (const std::string& name : names) {
      const std::string bytes = ReadFileText(folder + "/" + name);
      from.insert(IsCompleteBdf(bytes) ? runOf(bytes) : '?');
    }
    if (from.size() != 1 || *from.begin() == '?') ++mixed;
  }
  EXPECT_EQ(failures, 0) << firstProblem;
  EXPECT_EQ(incomplete, 0) << firstProblem;
  EXPECT_EQ(mixed, 0);
}

// Eight conversions at once onto one existing font, 100 times: none fails,
// and the font is whole after each round, alone in its folder.
TEST_F(TwoFonts, ConcurrentConversionsOntoOneFontAllSucceed) {
  int failures = 0;
  std::string firstProblem;
  for (int round = 0; round < 100; ++round) {
    std::vector<std::unique_ptr<StartedProgram>> runs;
    for (int i = 0; i < 8; ++i) {
      runs.push_back(std::make_unique<StartedProgram>(CliCommand({"convert", "-q", "-o", m_target}),
                                                      ProgramSetting{.folder = m_inputs.folder()}));
    }
    for (auto& run : runs) {
      const CliResult end = run->Finish();
      if (end.exitStatus == 0) continue;
      ++failures;
      if (firstProblem.empty()) firstProblem = "round " + std::to_string(round) + ": " + end.err;
    }
    ASSERT_EQ(ReadFileText(m_target), m_new) << "round " << round;
    ASSERT_EQ(FolderEntries(m_inputs / "target"), std::set<std::string>{"zelmio12.ttf"}) << "round " << round;
  }
  EXPECT_EQ(failures, 0) << firstProblem;
}

// While root writes a picture into a sticky folder that anyone may write,
// nobody keeps making and removing a link of that name to a private file of
// root's. The writer follows no such link at any moment: the private file
// never changes. This holds whatever the kernel's fs.protected_symlinks is
// set to, since the writer applies that rule itself.
TEST_F(ReplacingOutputTest, LinkSwappedInDuringTheWriteNeverReplacesAnotherFile) {
  ASSERT_TRUE(m_inputs.ready());
  if (!child_test::RunningAsRoot()) GTEST_SKIP() << "needs root writing and another user planting links";
  const std::string sticky = m_inputs / "sticky";
  fs::create_directory(sticky);
  ::chmod(sticky.c_str(), 01777);
  const std::string victim = m_inputs / "secret";
  WriteWholeFile(victim, "secret");
  ::chmod(victim.c_str(), 0600);
  const std::string target = sticky + "/out.png";

  const pid_t planter = ::fork();
  ASSERT_GE(planter, 0);
  if (planter == 0) {
    if (!child_test::DropToNobody()) ::_exit(125);
    // The link stands most of the time, and is away now and then, so that
    // a writer may look at the name between the two.
    for (;;) {
      ::symlink(victim.c_str(), target.c_str());
      ::usleep(500);
      ::unlink(target.c_str());
      ::usleep(100);
    }
  }
  int written = 0;
  for (int run = 0; run < 60; ++run) {
    const CliResult result =
        RunCli({"preview", m_inputs / "font.ttf", "-o", target, "--text", "A"}, m_inputs.folder());
    written += result.exitStatus == 0 ? 1 : 0;
    if (ReadFileText(victim) != "secret") break;
  }
  ::kill(planter, SIGKILL);
  int status = 0;
  ::waitpid(planter, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the planter did not run";
  EXPECT_EQ(ReadFileText(victim), "secret");
  struct stat victimStatus {};
  ::stat(victim.c_str(), &victimStatus);
  EXPECT_EQ(victimStatus.st_mode & 07777, 0600u);
  RecordProperty("written", written);
}

}  // namespace
