// pellorin-cli: the converter's jobs from a shell, without a display.
//
// Each subcommand gets the arguments from its own name on, so argv[0] of a
// subcommand is "convert", "preview", "split" or "install", as getopt expects.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "Commands.h"
#include "framework/AfxCore.h"
#include "res/Resource.h"

namespace {

constexpr char Usage[] =
    "usage: pellorin-cli convert [--roman F] [--katakana F] [--plane1 F] [--plane2 F]\n"
    "                            [-o|--output F] [-q|--quiet]\n"
    "       pellorin-cli preview [FONT] [-o FILE.png] [--scale N] [--text TEXT]\n"
    "       pellorin-cli split UNICODE.bdf [--dir D]\n"
    "       pellorin-cli install [FONT] [--remove]\n"
    "       pellorin-cli --help | --version\n";

constexpr char Help[] =
    "\n"
    "  convert  builds a Shift_JIS X0213 bitmap TrueType font from four 12-dot\n"
    "           BDF files (JIS X0201 Roman and Katakana, JIS X0213 planes 1 and 2)\n"
    "  preview  draws the font's sample text into a PNG picture\n"
    "  split    makes the four BDF files from one Unicode 12-pixel BDF font\n"
    "  install  installs the font for the current user, or removes it\n"
    "\n"
    "'pellorin-cli COMMAND --help' describes one command.\n";

struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
};

constexpr Subcommand Subcommands[] = {
    {"convert", RunConvert},
    {"preview", RunPreview},
    {"split", RunSplit},
    {"install", RunInstall},
};

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(Usage, stderr);
    return ExitUsage;
  }
  std::string_view command = argv[1];
  for (const Subcommand& subcommand : Subcommands) {
    if (command == subcommand.name) return subcommand.run(argc - 1, argv + 1);
  }
  if (command == "--help" || command == "-h") {
    std::fputs(Usage, stdout);
    std::fputs(Help, stdout);
    return ExitSuccess;
  }
  if (command == "--version") {
    std::puts("pellorin-cli " PELLORIN_VERSION_TEXT);
    return ExitSuccess;
  }
  std::fprintf(stderr, "pellorin-cli: unknown command '%s'\n", argv[1]);
  std::fputs(Usage, stderr);
  return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Message boxes become "pellorin-cli: TEXT" lines on standard error.
  AfxSetAppName("pellorin-cli");
  try {
    return Dispatch(argc, argv);
  } catch (const std::exception& error) {
    // Only what no command expects gets here (memory exhausted, say).
    std::fprintf(stderr, "pellorin-cli: %s\n", error.what());
    return EXIT_FAILURE;
  }
}
