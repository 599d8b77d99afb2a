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
  // A default-made ConversionFiles is used only for its font name, so the help shows the same
  // default that InstallOptions starts from.
  return "\nInstalls FONT (default " + ConversionFiles{}.ttfFile +
         "), a font that convert or merge made, for the\n"
         "current user: copies it into " +
         UnderVariable(XdgDataHome, FontsFolderInDataHome) + " (default\n" +
         UnderHome(XdgDataHome, FontsFolderInDataHome) + "), writes\n" +
         UnderVariable(XdgConfigHome, DropInFileInConfigHome) + " (default under " +
         UnderHome(XdgConfigHome) +
         ")\n"
         "so that fontconfig accepts the bitmap-only faces of our families, refreshes\n"
         "fontconfig's cache of that folder, and checks that fontconfig offers the face.\n"
         "Your own fonts.conf, and a drop-in file that you edited, are left alone.\n"
         "\n"
         "  --remove    takes the font of that name away again, and the drop-in file\n"
         "              with the last font of ours that fontconfig offers\n"
         "  --force     replaces a file or link of that name in the fonts folder that\n"
         "              install did not write\n"
         "\n"
         "Exit status: 0 done, also when there was nothing to remove; 1 FONT is missing\n"
         "or not a font made by pellorin, or the file of its name in the fonts folder is\n"
         "not one that install writes; 2 a file could not be written or removed, or\n"
         "fontconfig does not offer the installed face; 64 a bad command line.\n";
}

// The letters r and f are only return values for the switch: the short option string is ":h", so
// -r and -f are not accepted.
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

// Takes the options first, then at most one operand as FONT; what was not named keeps its default.
ParseResult ParseInstallOptions(int argc, char** argv, InstallOptions& options) {
  BeginOptionParse();
  for (;;) {
    // The leading colon keeps getopt_long from printing its own messages, so the default case
    // words the problem itself.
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
  // By default getopt_long has moved the operands behind the options, so FONT may stand before or
  // after --remove; optind now points at the first operand.
  if (optind < argc) {
    // An empty name, such as an unset shell variable in quotes gives, is refused here and does not
    // fall back to the default font.
    if (*argv[optind] == '\0') return BadCommandLine("install", InstallUsage, "the font's name is empty");
    options.fontFile = argv[optind++];
  }
  // The increment above has passed FONT, so in "install a.ttf b.ttf" this names b.ttf.
  if (optind < argc) {
    return BadCommandLine("install", InstallUsage, std::string("unexpected argument '") + argv[optind] + "'");
  }
  return ParseResult::Run;
}

// One line on standard error, after what standard output holds so far.
void Warn(const std::string& text) {
  // Standard output is buffered when it goes to a file or pipe, standard error is not: without the
  // flush, a warning could come out ahead of the "installed" line printed before it.
  std::fflush(stdout);
  std::fprintf(stderr, "pellorin-cli: warning: %s\n", text.c_str());
}

}  // namespace

// Parses, installs or removes, then turns the outcome into text. Warnings leave the exit status at
// 0; a thrown CFileException or a removalFailure in the outcome ends in Fail.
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
    // Inside the try, so that a CFileException from finding the folders is reported like one from
    // the work itself.
    const UserFontPlaces places = UserFontPlacesFromEnvironment();
    outcome = options.remove ? RemoveFontForUser(options.fontFile, places)
                             : InstallFontForUser(options.fontFile, places, options.force);
  } catch (const CFileException& failure) {
    return Fail(failure);
  }

  if (options.remove) {
    for (const std::string& file : outcome.removed) std::printf("removed %s\n", file.c_str());
    // An empty list does not by itself change the exit status.
    if (outcome.removed.empty()) {
      std::printf("nothing to remove: %s is not installed\n", outcome.installedFont.c_str());
    }
    if (outcome.dropInKept == DropInKept::StillNeeded) {
      std::string others;
      for (const std::string& file : outcome.stillNeededBy) others += (others.empty() ? "" : ", ") + file;
      std::printf("kept %s: fontconfig still offers %s through it\n", outcome.configFile.c_str(),
                  others.c_str());
    }
  } else {
    std::printf("installed %s\n", outcome.installedFont.c_str());
    if (outcome.dropInKept == DropInKept::No) std::printf("accepted by %s\n", outcome.configFile.c_str());
    // The font is already in place here: a missing map is only warned about and does not undo the
    // install.
    if (!outcome.hasUnicodeMap) {
      Warn(options.fontFile +
           " has no Unicode character map: most programs will not use it; convert with --unicode");
    }
  }
  // Outside the two branches, because these reasons for leaving the drop-in file alone are told
  // for installing and removing alike.
  if (outcome.dropInKept == DropInKept::NotOurs) {
    Warn("kept " + outcome.configFile + " as it is: it is not the file that install writes");
  } else if (outcome.dropInKept == DropInKept::CannotTell) {
    Warn("kept " + outcome.configFile + ": " + outcome.cannotTellWhy);
  }
  // A stale cache only delays the change, so it is a warning and not a failure.
  if (outcome.cacheProblem) {
    Warn(*outcome.cacheProblem + "; programs see the change after the next cache refresh");
  }
  // What was removed is told before what could not be.
  if (outcome.removalFailure) return Fail(*outcome.removalFailure);
  return ExitSuccess;
}
