// zlib, for split's gzip-compressed fonts, loaded when one is unpacked.
#pragma once

#include <zlib.h>

#include <string>

// Every zlib function the program calls. inflateInit2 is a macro over
// inflateInit2_, which also takes the header's version and stream size: the
// program calls that itself.
#define PELLORIN_ZLIB_FUNCTIONS(X) \
  X(inflateInit2_)                 \
  X(inflate)                       \
  X(inflateEnd)                    \
  X(zError)

struct ZlibFunctions {
#define PELLORIN_ZLIB_FUNCTION(name) decltype(&::name) name;
  PELLORIN_ZLIB_FUNCTIONS(PELLORIN_ZLIB_FUNCTION)
#undef PELLORIN_ZLIB_FUNCTION
};

// zlib's functions; null when the library cannot be loaded, with the reason
// in `why` when it is given.
const ZlibFunctions* LoadZlib(std::string* why = nullptr);
