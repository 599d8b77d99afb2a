/*
 * Expands the header's list of libpng names into one symbol lookup each, run once when LoadPng is
 * first called.
 */
#include "PngFunctions.h"

#include "SystemLibrary.h"

namespace {

void ResolvePng(CFunctionResolver& resolve, PngFunctions& functions) {
#define PELLORIN_RESOLVE(name) resolve(#name, functions.name);
  PELLORIN_PNG_FUNCTIONS(PELLORIN_RESOLVE)
#undef PELLORIN_RESOLVE
}

}  // namespace

const PngFunctions* LoadPng(std::string* why) {
  return LoadSystemFunctions<PngFunctions>(PELLORIN_PNG_SONAME, ResolvePng, why);
}
