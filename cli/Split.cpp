// pellorin-cli split: makes the converter's four inputs from one Unicode
// bitmap font, so that a user who has only a modern 12-pixel font can still
// build the Shift_JIS X0213 font. The reading is FreeType's, the placement
// app/CellPlacement's and the writing bdf/BdfWriter's: this file is the
// command line.
#include <getopt.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "app/convert/ConversionDriver.h"
#include "app/split/BdfWriter.h"
#include "app/split/CellPlacement.h"
#include "app/split/UnicodeBitmapFont.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/PathNames.h"
#include "framework/ReplacingFile.h"

const char SplitUsage[] = "usage: pellorin-cli split FONT [--dir D]\n";

namespace {

// The files are the converter's default inputs: one file serves both
// JIS X0201 halves.
std::string SplitHelp() {
  return "\n"
         "Makes " +
         ConversionFiles{}.romanBdf + ", " + ConversionFiles{}.plane1Bdf + " and " +
         ConversionFiles{}.plane2Bdf +
         " in folder D (default: the current\n"
         "folder) from a Unicode bitmap font of 12 pixels (BDF or PCF, also gzip-\n"
         "compressed, such as /usr/share/fonts/X11/misc/b12.pcf.gz), ready for\n"
         "pellorin-cli convert. Each glyph is placed in its 6 x 12 or 12 x 12 cell from\n"
         "its bounding box and the font's ascent; what falls outside the cell is cut\n"
         "off and counted. A font of another even size N from 8 to 32 pixels gives\n"
         "the inputs of convert at that size, under the size's names (N=16: 8x16rk.bdf,\n"
         "k16-1.bdf and k16-2.bdf).\n"
         "\n"
         "Exit status: 0 done; 1 the font cannot be read or is not a Unicode BDF or PCF\n"
         "font of such a size; 2 the folder cannot be written (no file is left then); 64\n"
         "a bad command line, or an output would replace the font.\n";
}

struct SplitOptions {
  std::string sourceFile;
  std::string folder = ".";
};

const option SplitLongOptions[] = {
    {"dir", required_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

ParseResult BadCommandLine(const std::string& problem) {
  return ::BadCommandLine("split", SplitUsage, problem);
}

ParseResult ParseSplitOptions(int argc, char** argv, SplitOptions& options) {
  BeginOptionParse();
  for (;;) {
    int choice = getopt_long(argc, argv, ":d:h", SplitLongOptions, nullptr);
    if (choice == -1) break;
    switch (choice) {
      case 'd':
        if (*optarg == '\0') return BadCommandLine("option '--dir' needs a folder");
        options.folder = optarg;
        break;
      case 'h':
        return ParseResult::Help;
      default:
        return BadCommandLine(OptionProblem(choice, argv, "a folder"));
    }
  }
  if (optind >= argc) return BadCommandLine("the Unicode font to split is missing");
  if (*argv[optind] == '\0') return BadCommandLine("the name of the font to split is empty");
  options.sourceFile = argv[optind++];
  if (optind < argc) return BadCommandLine(std::string("unexpected argument '") + argv[optind] + "'");
  return ParseResult::Run;
}

constexpr char CreateFailed[] = "the BDF file cannot be created";
constexpr char WriteFailed[] = "the BDF file cannot be written";

// Puts the three files in place, all or none: each is written whole before
// any target changes, and when one cannot be put in place the others keep
// (or get back) their old content. A failure names the file as the user will
// look for it, not the new file beside it that the failing call was made on.
// Each file's text is made just before it is written, in the storage of the
// one before (at first `room`), so that no more than one of them is held at
// a time and their memory is taken once.
void ReplaceCellFontFiles(const std::vector<std::string>& targetNames,
                          const std::vector<CellFontFile>& cellFonts, std::string room) {
  std::vector<std::unique_ptr<CReplacingFile>> outputs;
  std::vector<CReplacingFile*> files;
  for (std::size_t i = 0; i < targetNames.size(); ++i) {
    outputs.push_back(std::make_unique<CReplacingFile>(targetNames[i]));
    CFileException failure;
    if (!outputs.back()->Open(&failure)) {
      failure.m_strPrompt = CreateFailed;
      throw failure;
    }
    try {
      std::string text = BdfFileText(cellFonts[i].font, std::move(room));
      outputs.back()->Write(text.data(), static_cast<unsigned>(text.size()));
      room = std::move(text);
    } catch (CFileException& error) {
      error.m_what = CFileException::What::output;
      error.m_strFileName = targetNames[i];
      error.m_strPrompt = WriteFailed;
      throw;
    }
    files.push_back(outputs.back().get());
  }
  // Two names for one file (a link, or a link to a file yet to be made)
  // would leave one font where the set needs two.
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!files[i]->IsSameTarget(*files[j])) continue;
      CFileException failure(CFileException::What::request, "the output %1 is the same file as the output %2",
                             targetNames[i]);
      failure.m_strOtherFileName = targetNames[j];
      throw failure;
    }
  }
  try {
    CReplacingFile::CommitAll(files);
  } catch (CFileException& error) {
    // It names the target it met.
    error.m_what = CFileException::What::output;
    error.m_strPrompt = WriteFailed;
    throw;
  }
}

// A file of folder D; in the default folder, the bare name, as the messages
// say it.
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : AfxPathInFolder(folder, name);
}

// The output files' names, known before the source is read: the converter's
// default inputs in the output folder.
std::vector<std::string> CellFontFileNames(const std::string& folder) {
  const ConversionFiles defaults;
  return {InFolder(folder, defaults.romanBdf), InFolder(folder, defaults.plane1Bdf),
          InFolder(folder, defaults.plane2Bdf)};
}

}  // namespace

int RunSplit(int argc, char** argv) {
  SplitOptions options;
  switch (ParseSplitOptions(argc, argv, options)) {
    case ParseResult::Help:
      std::fputs(SplitUsage, stdout);
      std::fputs(SplitHelp().c_str(), stdout);
      return ExitSuccess;
    case ParseResult::Bad:
      return ExitUsage;
    case ParseResult::Run:
      break;
  }

  try {
    // Splitting a font over itself would lose it: refused before it is read.
    for (const std::string& target : CellFontFileNames(options.folder)) {
      if (!IsSameFile(target, options.sourceFile)) continue;
      CFileException failure(CFileException::What::request,
                             "the output %1 is the same file as the font to split, %2", target);
      failure.m_strOtherFileName = options.sourceFile;
      throw failure;
    }

    // FreeType's face is let go once the glyphs are in their cells: the
    // files are written without it, their text in the room of the source's
    // unpacked bytes (memory that is there already costs less than new).
    std::vector<CellFontFile> cellFonts;
    std::string room;
    {
      // In a statement of its own, so that the packed bytes are gone before
      // FreeType reads the unpacked ones.
      std::string unpacked = UnpackedSourceFont(options.sourceFile, ReadSourceFontFile(options.sourceFile));
      CUnicodeBitmapFont source(options.sourceFile, std::move(unpacked));
      cellFonts = SplitIntoCellFonts(source);
      room = std::move(source).TakeBytes();
    }

    std::vector<std::string> targetNames;
    for (const CellFontFile& file : cellFonts) targetNames.push_back(InFolder(options.folder, file.fileName));
    ReplaceCellFontFiles(targetNames, cellFonts, std::move(room));

    for (std::size_t i = 0; i < cellFonts.size(); ++i) {
      std::printf("%s: %zu glyphs, %lu pixels clipped\n", AfxDisplayFileName(targetNames[i]).c_str(),
                  cellFonts[i].font.glyphs.size(), cellFonts[i].clippedPixels);
    }
  } catch (const CFileException& failure) {
    return Fail(failure);
  }
  return ExitSuccess;
}
