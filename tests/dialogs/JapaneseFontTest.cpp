// The dialog program started where fontconfig knows no Japanese font: it says
// so on standard error, instead of only drawing empty boxes.
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

const std::string NoJapaneseFont = "pellorin: no installed font has Japanese characters";

// Starts `pellorin` with a fontconfig configuration that sees `fontDirs`
// only, collects its standard error until `expected` shows or `seconds`
// pass, then ends the program.
std::string StandardErrorOfDialog(const std::vector<std::string>& fontDirs, const std::string& expected,
                                  int seconds) {
  ScratchDir dir;
  child_test::StartedProgram dialog(
      {PELLORIN_DIALOG_PROGRAM},
      child_test::ProgramSetting{
          .environment = {{"FONTCONFIG_FILE", dialog_test::WriteFontConfig(dir, fontDirs)},
                          {"QT_QPA_PLATFORM", "offscreen"}}});
  dialog.AwaitError(expected, std::chrono::seconds(seconds));
  dialog.Signal(SIGTERM);
  return dialog.Finish().err;
}

TEST(JapaneseFont, ItsAbsenceIsSaidOnStandardError) {
  ScratchDir empty;
  std::string err = StandardErrorOfDialog({empty.Path().string()}, NoJapaneseFont, 20);
  EXPECT_NE(err.find(NoJapaneseFont), std::string::npos) << err;
  EXPECT_NE(err.find("IPA Gothic"), std::string::npos) << err;
}

// With IPA Gothic, which the install rules require, nothing is said. The
// check comes before the dialog is shown; two seconds are ample for it.
TEST(JapaneseFont, WithIpaGothicNothingIsSaid) {
  std::string err = StandardErrorOfDialog({"/usr/share/fonts/opentype/ipafont-gothic"}, NoJapaneseFont, 2);
  EXPECT_EQ(err.find(NoJapaneseFont), std::string::npos) << err;
}

}  // namespace
