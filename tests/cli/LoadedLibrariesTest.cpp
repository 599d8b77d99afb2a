// Which of the system's font and picture libraries each command loads, as
// the dynamic loader itself reports it (LD_DEBUG=files): FreeType, libpng
// and zlib only where a command uses them, so that a conversion or
// --version starts with the C library alone.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "cli/Commands.h"
#include "tests/support/KnownGlyphFont.h"
#include "tests/support/ScratchDir.h"

namespace {

using cli_test::CliResult;
using cli_test::RunCli;

const char EfontPcf[] = "/usr/share/fonts/X11/misc/b12.pcf.gz";
const std::vector<std::string> WatchedLibraries = {"libfreetype.so", "libpng16.so", "libz.so",
                                                   "libbrotlidec.so"};

// The watched libraries the loader opened, by the start of their names.
std::set<std::string> LoadedLibraries(const std::string& loaderLog) {
  std::set<std::string> loaded;
  for (const std::string& library : WatchedLibraries) {
    if (loaderLog.find("file=" + library) != std::string::npos) loaded.insert(library);
  }
  return loaded;
}

struct CommandCase {
  const char* what;
  std::vector<std::string> arguments;
  std::set<std::string> loads;
};

TEST(LoadedLibraries, EachCommandLoadsWhatItUses) {
  ScratchDir dir;
  const std::string font = WriteKnownGlyphFont(dir, {KnownLetterA, KnownKanji});
  for (const char* input : {"roman.bdf", "plane1.bdf", "plane2.bdf"}) dir.Write(input, "");
  const std::set<std::string> fontEngine = {"libfreetype.so", "libpng16.so", "libz.so", "libbrotlidec.so"};
  const CommandCase cases[] = {
      {"the version", {"--version"}, {}},
      {"the help", {"--help"}, {}},
      {"a conversion",
       {"convert", "-q", "--roman", "roman.bdf", "--katakana", "roman.bdf", "--plane1", "plane1.bdf",
        "--plane2", "plane2.bdf", "-o", "converted.ttf"},
       {}},
      // FreeType brings libpng and zlib along itself.
      {"a picture", {"preview", font, "-o", "picture.png"}, fontEngine},
      {"a split", {"split", EfontPcf, "--dir", "."}, fontEngine},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CliResult result = RunCli(
        c.arguments,
        {.folder = dir.Path().string(), .environment = {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", {}}}});
    ASSERT_EQ(result.exitStatus, ExitSuccess) << result.err;
    // The loader's report is there at all: it names the C library.
    ASSERT_NE(result.err.find("file=libc.so.6"), std::string::npos) << result.err;
    EXPECT_EQ(LoadedLibraries(result.err), c.loads);
  }
}

}  // namespace
