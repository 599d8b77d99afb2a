// pellorin-cli install: puts a converted font where this user's programs find
// it, or takes it away again.
#include <getopt.h>

#include <cstdio>
#include <string>

#include "CommandLine.h"
#include "Commands.h"
#include "app/convert/ConversionDriver.h"
#include "app/install/FontInstaller.h"

const char InstallUsage[] = "usage: pellorin-cli install [FONT] [--remove]\n";

namespace {

// A place as the help names it: under its variable ("$XDG_DATA_HOME/fonts")
// or under the home folder ("~/.local/share/fonts").
std::string UnderVariable(const XdgBaseFolder& base, const char* within) {
  return std::string("$") + base.variable + within;
}
std::string UnderHome(const XdgBaseFolder& base, const char* within = "") {
  return std::string("~") + base.defaultUnderHome + within;
}

// The names and folders are those that install uses. Made when asked for,
// as every command's help is: a run that prints no help builds none.
std::string InstallHelp() {
  return "\nInstalls FONT (default " + ConversionFiles{}.ttfFile +
         ") for the current user: copies it into\n" + UnderVariable(XdgDataHome, FontsFolderInDataHome) +
         " (default " + UnderHome(XdgDataHome, FontsFolderInDataHome) + "), writes\n" +
         UnderVariable(XdgConfigHome, DropInFileInConfigHome) + " (default under " +
         UnderHome(XdgConfigHome) +
         ")\n"
         "so that fontconfig accepts the bitmap-only face, and refreshes fontconfig's\n"
         "cache of that folder. Your own fonts.conf is left alone.\n"
         "\n"
         "  --remove    takes the font of that name and the drop-in file away again\n"
         "  --force     replaces a file of that name in the fonts folder that install\n"
         "              did not write\n"
         "\n"
         "Exit status: 0 done; 1 FONT is missing or not a font made by pellorin;\n"
         "2 a file could not be written or removed; 64 a bad command line.\n";
}

const option InstallLongOptions[] = {
    {"remove", no_argument, nullptr, 'r'},
    {"force", no_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

struct InstallOptions {
  std::string fontFile = ConversionFiles{}.ttfFile;
  bool remove = false;
  bool force = false;
};

ParseResult ParseInstallOptions(int argc, char** argv, InstallOptions& options) {
  BeginOptionParse();
  for (;;) {
    int choice = getopt_long(argc, argv, ":h", InstallLongOptions, nullptr);
    if (choice == -1) break;
    switch (choice) {
      case 'r':
        options.remove = true;
        break;
      case 'f':
        options.force = true;
        break;
      case 'h':
        return ParseResult::Help;
      default:
        return BadCommandLine("install", InstallUsage, OptionProblem(choice, argv, "a value"));
    }
  }
  if (optind < argc) {
    if (*argv[optind] == '\0') return BadCommandLine("install", InstallUsage, "the font's name is empty");
    options.fontFile = argv[optind++];
  }
  if (optind < argc) {
    return BadCommandLine("install", InstallUsage, std::string("unexpected argument '") + argv[optind] + "'");
  }
  return ParseResult::Run;
}

}  // namespace

int RunInstall(int argc, char** argv) {
  InstallOptions options;
  switch (ParseInstallOptions(argc, argv, options)) {
    case ParseResult::Help:
      std::fputs(InstallUsage, stdout);
      std::fputs(InstallHelp().c_str(), stdout);
      return ExitSuccess;
    case ParseResult::Bad:
      return ExitUsage;
    case ParseResult::Run:
      break;
  }

  InstallOutcome outcome;
  try {
    const UserFontPlaces places = UserFontPlacesFromEnvironment();
    outcome = options.remove ? RemoveFontForUser(options.fontFile, places)
                             : InstallFontForUser(options.fontFile, places, options.force);
  } catch (const CFileException& failure) {
    return Fail(failure);
  }

  if (options.remove) {
    if (outcome.somethingRemoved) {
      std::printf("removed %s and %s\n", outcome.installedFont.c_str(), outcome.configFile.c_str());
    } else {
      std::printf("nothing to remove: neither %s nor %s is there\n", outcome.installedFont.c_str(),
                  outcome.configFile.c_str());
    }
  } else {
    std::printf("installed %s\naccepted by %s\n", outcome.installedFont.c_str(), outcome.configFile.c_str());
    if (!outcome.hasUnicodeMap) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "pellorin-cli: warning: %s has no Unicode character map: most programs will not use it; "
                   "convert with --unicode\n",
                   options.fontFile.c_str());
    }
  }
  if (outcome.cacheProblem) {
    std::fflush(stdout);
    std::fprintf(stderr, "pellorin-cli: warning: %s; programs see the change after the next cache refresh\n",
                 outcome.cacheProblem->c_str());
  }
  return ExitSuccess;
}
