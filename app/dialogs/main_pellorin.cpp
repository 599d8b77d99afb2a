// `pellorin`: the dialog program. It takes no arguments of its own.
#include "ConverterApp.h"
#include "res/DialogTemplates.h"
#include "res/IconGroups.h"
#include "res/StringTable.h"
#include "res/VersionInfo.h"

// The one application object, built before main as the framework expects.
CConverterApp theApp;

int main(int argc, char** argv) {
  // The framework finds every text, template and icon in the program's own
  // resources.
  AfxSetStringTable(ResFindString);
  AfxSetWinResources({ResFindDialog, ResFindIconGroup, &PellorinVersionInfo});
  return AfxWinMain(argc, argv);
}
