/*
 * Opens FreeType on the first call and looks up its functions by name; later calls get the same
 * table or failure.
 */
#include "FreeTypeFunctions.h"

#include "SystemLibrary.h"

namespace {

void ResolveFreeType(CFunctionResolver& resolve, FreeTypeFunctions& functions) {
#define PELLORIN_RESOLVE(name) resolve(#name, functions.name);
  PELLORIN_FREETYPE_FUNCTIONS(PELLORIN_RESOLVE)
#undef PELLORIN_RESOLVE
}

}  // namespace

const FreeTypeFunctions* LoadFreeType(std::string* why) {
  return LoadSystemFunctions<FreeTypeFunctions>(PELLORIN_FREETYPE_SONAME, ResolveFreeType, why);
}
