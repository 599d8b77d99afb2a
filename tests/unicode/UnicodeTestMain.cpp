// The start of the client test programs: the fonts and the private fontconfig
// configuration exist, and FONTCONFIG_FILE names it, before any client
// library reads its configuration.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "UnicodeFonts.h"
#include "framework/AfxCore.h"
#include "res/StringTable.h"

namespace unicode_test {
void SetFonts(const UnicodeFonts* fonts);
// Each program starts what it needs once the fonts exist (Qt its application).
int RunClientTests(int argc, char** argv);
}  // namespace unicode_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  AfxSetStringTable(ResFindString);
  ScratchDir dir;
  const unicode_test::UnicodeFonts fonts = unicode_test::PrepareUnicodeFonts(dir);
  unicode_test::SetFonts(&fonts);
#ifdef PELLORIN_OUTLINE_CLIENTS
  // The outline programs' clients see the outline edition of the same face.
  setenv("FONTCONFIG_FILE", fonts.outlineFontconfigFile.c_str(), 1);
#endif
  return unicode_test::RunClientTests(argc, argv);
}
