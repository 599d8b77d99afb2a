// The start of both dialog test programs. Fontconfig reads its configuration
// once, when something first asks it for fonts, so the private configuration
// is written and named in FONTCONFIG_FILE before the QApplication exists.
#include <QApplication>
#include <cstdlib>

#include "DialogTestSupport.h"
#include "res/DialogTemplates.h"
#include "res/IconGroups.h"
#include "res/StringTable.h"
#include "res/VersionInfo.h"

namespace dialog_test {
// Each program says which font folders its private configuration sees.
std::vector<std::string> PrepareFontFolders(const ScratchDir& dir);
}  // namespace dialog_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ScratchDir fontConfigDir;
  std::string config =
      dialog_test::WriteFontConfig(fontConfigDir, dialog_test::PrepareFontFolders(fontConfigDir));
  setenv("FONTCONFIG_FILE", config.c_str(), 1);

  QApplication application(argc, argv);
  AfxSetStringTable(ResFindString);
  AfxSetWinResources({ResFindDialog, ResFindIconGroup, &PellorinVersionInfo});
  return RUN_ALL_TESTS();
}
