// The test programs (and the conversion's fuzz target) run the application's
// code, whose texts come from Pellorin's string table: it is handed to the
// framework as the program starts, before any test runs, as pellorin and
// pellorin-cli hand it over in main().
#include "framework/AfxCore.h"
#include "res/StringTable.h"

namespace {

[[maybe_unused]] const bool StringTableHandedOver = (AfxSetStringTable(ResFindString), true);

}  // namespace
