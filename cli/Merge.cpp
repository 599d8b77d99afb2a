// pellorin-cli merge: fonts of one edition and different sizes, each made
// by convert, into one font whose strikes are all of theirs, so that every
// size a program asks for is drawn from its own bitmaps. The reading, the
// checks and the merging are app/merge's: this file is the command line.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "app/merge/FontMerge.h"
#include "app/merge/MergeFiles.h"
#include "app/merge/SizedFont.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "ttf/FontSize.h"

const char MergeUsage[] = "usage: pellorin-cli merge FONT FONT... -o|--output F\n";

namespace {

const char MergeHelp[] =
    "\n"
    "Makes one font, family \"Zelmio\", of fonts that pellorin-cli convert made at\n"
    "different sizes, all of one edition (the default, the Unicode or the outline\n"
    "edition): it has the strikes of them all, so that each size is drawn from its\n"
    "own bitmaps, and the scaled sizes of the 12-dot font that no strike has, each\n"
    "from the largest font below it. The character maps, the metrics and, in the\n"
    "outline edition, the outlines are those of the first FONT: name first the one\n"
    "whose outlines should serve the sizes that no strike has.\n"
    "\n"
    "  -o, --output F  the font to write (it may not be one of the FONTs)\n"
    "\n"
    "Exit status: 0 done; 1 a FONT cannot be read, is not a font of one size made\n"
    "by convert, or does not go with the others (another edition, or a size named\n"
    "twice); 2 the font could not be written; 64 a bad command line (fewer than\n"
    "two fonts, no -o, an F ending in .woff2), or the font would replace one of\n"
    "the FONTs.\n";

const option MergeLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// The order of fontFiles matters: the others are compared with the first, whose character maps the
// merged font takes. An empty outputFile means that no -o was given, as an empty value is refused
// while parsing.
struct MergeOptions {
  std::vector<std::string> fontFiles;
  std::string outputFile;
};

// Hides the global function of the same name in this namespace, so the call inside needs its :: to
// reach the one with three arguments.
ParseResult BadCommandLine(const std::string& problem) {
  return ::BadCommandLine("merge", MergeUsage, problem);
}

ParseResult ParseMergeOptions(int argc, char** argv, MergeOptions& options) {
  BeginOptionParse();
  for (;;) {
    int choice = getopt_long(argc, argv, ":o:h", MergeLongOptions, nullptr);
    if (choice == -1) break;
    // Tested before the switch, so that -o "" gets its own message and not the one for a missing
    // -o. optarg is null for an option without a value, hence the first test.
    if (optarg && *optarg == '\0') return BadCommandLine(EmptyValueProblem(choice, MergeLongOptions));
    switch (choice) {
      case 'o':
        options.outputFile = optarg;
        break;
      case 'h':
        return ParseResult::Help;
      default:
        return BadCommandLine(OptionProblem(choice, argv, "a file name"));
    }
  }
  for (; optind < argc; ++optind) {
    if (*argv[optind] == '\0') return BadCommandLine("the name of a font to merge is empty");
    options.fontFiles.push_back(argv[optind]);
  }
  // Counts names only: whether the sizes differ can be told once the files have been read.
  if (options.fontFiles.size() < 2)
    return BadCommandLine("merge takes two fonts at least, of different sizes");
  if (options.outputFile.empty()) return BadCommandLine("the font to write is missing: give -o F");
  // A web font goes without strikes, which are all that merge adds.
  if (NamesWebFont(options.outputFile))
    return BadCommandLine("merge writes a TrueType font: a web font would drop every strike it merges");
  return ParseResult::Run;
}

// "12, 13 and 14"
std::string Listed(const std::vector<unsigned>& numbers) {
  std::string text;
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    // For 12, 13, 14: at index 1 the sum is 2, not the count 3, so a comma; at index 2 it is 3, so
    // " and ". One number gets no separator, and an empty list gives an empty text.
    if (index > 0) text += index + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(numbers[index]);
  }
  return text;
}

// The fonts as they were named, each read and recognised; every one that
// cannot be taken is reported, and any of them ends the command.
std::vector<SizedFont> RecogniseFonts(const MergeOptions& options, CExitStatus& exitStatus) {
  std::vector<SizedFont> fonts;
  for (const std::string& fileName : options.fontFiles) {
    try {
      fonts.push_back(RecogniseSizedFont(fileName, ReadFontFile(fileName)));
    } catch (const CFileException& failure) {
      // The loop goes on after a failure, so one run tells of each font that cannot be taken. The
      // result is then shorter than the list of names, and RunMerge returns on exitStatus before
      // using it.
      ReportFailure(failure);
      exitStatus.Add(failure);
    }
  }
  return fonts;
}

void WarnOfUnmappedCharacters(const std::vector<SizedFont>& fonts) {
  // Starts at the second font, since the first is the measure; with an empty vector the body, and
  // so front(), is not reached.
  for (std::size_t index = 1; index < fonts.size(); ++index) {
    const std::size_t missing = CharactersMissingFromFirst(fonts.front(), fonts[index]);
    if (missing == 0) continue;
    const std::string what = "warning: " + std::to_string(missing) +
                             (missing == 1 ? " character" : " characters") + " that the first font, " +
                             AfxDisplayFileName(fonts.front().fileName) +
                             ", does not map: the merged font maps the first font's only";
    std::fprintf(stderr, "pellorin-cli: %s\n",
                 AfxMessageLine(AfxMessage(what, fonts[index].fileName, "")).c_str());
  }
}

}  // namespace

// Works in stages, each ending the command if it failed: the output is compared with the inputs,
// the fonts are read, then checked against each other, and only then is the merged font made and
// written. A failure before the last stage comes before the output is written.
int RunMerge(int argc, char** argv) {
  MergeOptions options;
  switch (ParseMergeOptions(argc, argv, options)) {
    case ParseResult::Help:
      std::fputs(MergeUsage, stdout);
      std::fputs(MergeHelp, stdout);
      return ExitSuccess;
    case ParseResult::Bad:
      return ExitUsage;
    case ParseResult::Run:
      break;
  }

  // Merging a font over itself would lose it: refused before anything is read.
  for (const std::string& fontFile : options.fontFiles) {
    if (!IsSameFile(options.outputFile, fontFile)) continue;
    // The request kind has status 64 in the table, the same as a bad command line. The first match
    // ends the command.
    CFileException failure(CFileException::What::request, "the output %1 is the same file as the font %2",
                           options.outputFile);
    failure.m_strOtherFileName = fontFile;
    return Fail(failure);
  }

  CExitStatus exitStatus;
  const std::vector<SizedFont> fonts = RecogniseFonts(options, exitStatus);
  // Conflicts are sought only in a full set: with a font left out, front() might not be the first
  // one named.
  if (exitStatus.Value() != ExitSuccess) return exitStatus.Value();
  for (const CFileException& conflict : MergeConflicts(fonts)) {
    ReportFailure(conflict);
    exitStatus.Add(conflict);
  }
  if (exitStatus.Value() != ExitSuccess) return exitStatus.Value();
  WarnOfUnmappedCharacters(fonts);

  const CMergedFont merged(fonts);
  try {
    WriteFontFile(options.outputFile, merged.File().Pieces());
  } catch (const CFileException& failure) {
    return Fail(failure);
  }
  std::vector<unsigned> sizes;
  for (const SizedFont& font : fonts) sizes.push_back(font.pixels);
  // The fonts may be named in another order, such as 16 before 12; sorted, the line reads "12 and
  // 16".
  std::sort(sizes.begin(), sizes.end());
  // When the font itself goes to standard output, the summary must not mix with its bytes.
  std::FILE* const out = IsStandardOutput(options.outputFile) ? stderr : stdout;
  // front() exists here: the parser demands two names, and a font that could not be taken has
  // already ended the command.
  std::fprintf(out, "%s: %s of %s dots, strikes at %s ppem, %zu bytes\n",
               AfxDisplayFileName(options.outputFile).c_str(), EditionName(fonts.front().edition),
               Listed(sizes).c_str(), Listed(MergedStrikePpems(fonts)).c_str(), merged.File().FileLength());
  return ExitSuccess;
}
