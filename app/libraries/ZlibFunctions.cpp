/*
 * Looks up each listed zlib function on the first LoadZlib; a single missing name makes every call
 * return null.
 */
#include "ZlibFunctions.h"

#include "SystemLibrary.h"

namespace {

void ResolveZlib(CFunctionResolver& resolve, ZlibFunctions& functions) {
#define PELLORIN_RESOLVE(name) resolve(#name, functions.name);
  PELLORIN_ZLIB_FUNCTIONS(PELLORIN_RESOLVE)
#undef PELLORIN_RESOLVE
}

}  // namespace

const ZlibFunctions* LoadZlib(std::string* why) {
  return LoadSystemFunctions<ZlibFunctions>(PELLORIN_ZLIB_SONAME, ResolveZlib, why);
}
