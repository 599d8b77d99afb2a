// pellorin-cli: the converter's jobs from a shell, without a display.
//
// Each subcommand gets the arguments from its own name on, so argv[0] of a
// subcommand is "convert", "preview", "split", "install" or "merge", as getopt expects.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "Commands.h"
#include "framework/AfxCore.h"
#include "framework/ReplacingFile.h"
#include "res/StringTable.h"
#include "res/Version.h"

namespace {

constexpr char Help[] =
    "\n"
    "  convert  builds a Shift_JIS X0213 bitmap TrueType font from four 12-dot\n"
    "           BDF files (JIS X0201 Roman and Katakana, JIS X0213 planes 1 and 2)\n"
    "  preview  draws the font's sample text into a PNG picture\n"
    "  split    makes the four BDF files from one Unicode 12-pixel BDF font\n"
    "  install  installs the font for the current user, or removes it\n"
    "  merge    makes one font of several sizes from fonts that convert made\n"
    "\n"
    "'pellorin-cli COMMAND --help' describes one command.\n";

struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

constexpr Subcommand Subcommands[] = {
    {"convert", RunConvert, ConvertUsage}, {"preview", RunPreview, PreviewUsage},
    {"split", RunSplit, SplitUsage},       {"install", RunInstall, InstallUsage},
    {"merge", RunMerge, MergeUsage},
};

// The subcommands' own usage lines, one after the other under the first
// "usage: ", then the options of the program itself.
std::string UsageText() {
  constexpr std::string_view Lead = "usage: ";
  std::string usage;
  for (const Subcommand& subcommand : Subcommands) {
    std::string_view lines = subcommand.usage;
    if (!usage.empty() && lines.substr(0, Lead.size()) == Lead) {
      usage.append(Lead.size(), ' ');
      lines.remove_prefix(Lead.size());
    }
    usage += lines;
  }
  usage.append(Lead.size(), ' ');
  usage += "pellorin-cli --help | --version\n";
  return usage;
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(UsageText().c_str(), stderr);
    return ExitUsage;
  }
  std::string_view command = argv[1];
  for (const Subcommand& subcommand : Subcommands) {
    if (command == subcommand.name) return subcommand.run(argc - 1, argv + 1);
  }
  if (command == "--help" || command == "-h") {
    std::fputs(UsageText().c_str(), stdout);
    std::fputs(Help, stdout);
    return ExitSuccess;
  }
  if (command == "--version") {
    std::puts("pellorin-cli " PELLORIN_VERSION_TEXT);
    return ExitSuccess;
  }
  std::fprintf(stderr, "pellorin-cli: unknown command '%s'\n", argv[1]);
  std::fputs(UsageText().c_str(), stderr);
  return ExitUsage;
}

// A rewrite in place is not atomic: a kill in the middle leaves the file
// torn. The user hears of it.
void SayRewrittenInPlace(const std::string& targetName) {
  std::fprintf(stderr, "pellorin-cli: warning: the folder is not writable: %s rewritten in place\n",
               AfxDisplayFileName(targetName).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  AfxSetStringTable(ResFindString);
  // A message box would be a "pellorin-cli: TEXT" line on standard error.
  AfxSetAppName("pellorin-cli");
  CReplacingFile::SetInPlaceNotice(SayRewrittenInPlace);
  try {
    return Dispatch(argc, argv);
  } catch (const CFileException& failure) {
    // Each command reports its own failures; this is where one it did not
    // expect would end.
    return Fail(failure);
  } catch (const std::exception& error) {
    // Only what no command expects gets here (memory exhausted, say).
    std::fprintf(stderr, "pellorin-cli: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
