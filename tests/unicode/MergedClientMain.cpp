// The start of the merged-font client tests: the fonts exist, and
// FONTCONFIG_FILE names the private configuration, before any client
// library reads its configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "MergedFonts.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchDir.h"

namespace merged_test {

namespace {

// Makes the fonts once, before the tests run, and shares them through this pointer to a local of
// main. Each size's PCF files become BDF files, convert turns those into one font per edition, and
// merge joins an edition's sizes into one file. The first step that fails sets `missing` and ends
// the work, but main runs the tests all the same.
const MergedFonts* g_fonts = nullptr;

const std::string FontFolder = "/usr/share/fonts/X11/misc/";

// Shinonome's JIS X0201 font (Roman and Katakana) and its JIS X0208 font,
// a subset of plane 1, of each size; it has no plane 2.
struct ShinonomeSize {
  unsigned pixels;
  const char* romanKatakana;
  const char* kanji;
};
// Merging looks the converted fonts up by the sizes in MergedSizes, so each of those needs a row
// here.
constexpr ShinonomeSize ShinonomeSizes[] = {
    {12, "shnm6x12r.pcf.gz", "shnmk12.pcf.gz"},
    {14, "shnm7x14r.pcf.gz", "shnmk14.pcf.gz"},
    {16, "shnm8x16r.pcf.gz", "shnmk16.pcf.gz"},
};

struct EditionRun {
  MergedEdition edition;
  // Null adds no argument to the command, which gives the default edition.
  const char* option;  // convert's, or none
  const char* name;
};
constexpr EditionRun EditionRuns[] = {
    {MergedEdition::Default, nullptr, "default"},
    {MergedEdition::Unicode, "--unicode", "unicode"},
    {MergedEdition::Outline, "--outline", "outline"},
};

// Runs the command; a failure is a test failure and leaves `missing` set.
bool Run(const std::vector<std::string>& command, const std::string& folder, MergedFonts& fonts) {
  const child_test::ProgramEnd end =
      child_test::RunProgram(command, child_test::ProgramSetting{.folder = folder});
  if (end.exitStatus == 0) return true;
  // Reads command[1], so a command needs at least two elements.
  fonts.missing = command[0] + " " + command[1] + " failed";
  ADD_FAILURE() << command[0] << " " << command[1] << " exited " << end.exitStatus << ": " << end.err;
  return false;
}

MergedFonts MakeMergedFonts(const ScratchDir& dir) {
  MergedFonts fonts;
  for (const ShinonomeSize& size : ShinonomeSizes) {
    for (const char* file : {size.romanKatakana, size.kanji}) {
      if (!std::filesystem::exists(FontFolder + file)) {
        // Only noted in `missing`, with no test failure recorded, unlike a convert or merge that
        // fails.
        fonts.missing =
            FontFolder + file + " is missing (xfonts-shinonome, which scripts/install-deps installs)";
        return fonts;
      }
    }
  }
  const std::string folder = dir / "sizes";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(dir / "fonts");
  for (const ShinonomeSize& size : ShinonomeSizes) {
    const std::string n = std::to_string(size.pixels);
    // For 12 pixels these are 12-rk.bdf and 12-1.bdf.
    const std::string romanKatakana = folder + "/" + n + "-rk.bdf", kanji = folder + "/" + n + "-1.bdf";
    for (auto [pcf, bdf] : {std::pair{size.romanKatakana, romanKatakana}, std::pair{size.kanji, kanji}}) {
      const child_test::ProgramEnd pcf2bdf = child_test::RunProgram({"pcf2bdf", "-o", bdf, FontFolder + pcf});
      if (pcf2bdf.exitStatus != 0) {
        fonts.missing = "pcf2bdf " + std::string(pcf) + " exited " + std::to_string(pcf2bdf.exitStatus) +
                        " (pcf2bdf is installed by scripts/install-deps): " + pcf2bdf.err;
        return fonts;
      }
    }
    for (const EditionRun& run : EditionRuns) {
      const std::string font = folder + "/" + run.name + n + ".ttf";
      // One BDF serves both --roman and --katakana, since the JIS X0201 font holds both sets;
      // /dev/null gives an empty plane 2.
      std::vector<std::string> command = {
          PELLORIN_CLI,  "convert",  "-q",  "--size",   n,           "--roman", romanKatakana, "--katakana",
          romanKatakana, "--plane1", kanji, "--plane2", "/dev/null", "-o",      font};
      if (run.option) command.push_back(run.option);
      // Shinonome has no plane 2: the warning says so, and convert goes on.
      const child_test::ProgramEnd end = child_test::RunProgram(command);
      if (end.exitStatus != 0) {
        fonts.missing = "convert --size " + n + " failed";
        ADD_FAILURE() << "convert --size " << n << " exited " << end.exitStatus << ": " << end.err;
        return fonts;
      }
      fonts.sized[run.edition][size.pixels] = font;
    }
  }
  for (const EditionRun& run : EditionRuns) {
    // Only the Unicode edition is in the folder that fontconfig sees.
    const std::string merged = run.edition == MergedEdition::Unicode
                                   ? dir / "fonts/zelmio.ttf"
                                   : folder + "/zelmio-" + run.name + ".ttf";
    std::vector<std::string> command = {PELLORIN_CLI, "merge"};
    // The files go in the order of MergedSizes, and the outline test relies on the first one
    // supplying the merged font's outlines.
    for (unsigned pixels : MergedSizes) command.push_back(fonts.sized[run.edition][pixels]);
    command.insert(command.end(), {"-o", merged});
    if (!Run(command, folder, fonts)) return fonts;
    fonts.merged[run.edition] = merged;
  }
  // This file takes the place of the system's configuration, and its one font folder holds just
  // the merged Unicode edition, so installed fonts cannot answer a query. The cache stays in the
  // scratch folder too.
  fonts.fontconfigFile =
      dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" + (dir / "fonts") +
                                  "</dir>\n  <cachedir>" + (dir / "cache") + "</cachedir>\n</fontconfig>\n");
  // The 1 replaces a value that is already set. An earlier return skips this line and leaves the
  // environment as it was.
  setenv("FONTCONFIG_FILE", fonts.fontconfigFile.c_str(), 1);
  return fonts;
}

}  // namespace

const MergedFonts& Fonts() {
  // Catches a call made before main has set the pointer, such as from a static initializer.
  if (!g_fonts) throw std::logic_error("the fonts are made in main");
  return *g_fonts;
}

}  // namespace merged_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing needs no fonts, so it skips the slow conversions. The flag is known only once
  // InitGoogleTest has parsed the arguments.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  ScratchDir dir;
  const merged_test::MergedFonts fonts = merged_test::MakeMergedFonts(dir);
  // `fonts` must outlive the test run, since Fonts() hands out references to it.
  merged_test::g_fonts = &fonts;
  return RUN_ALL_TESTS();
}
