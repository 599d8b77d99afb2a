// The system's libraries that only some commands use, opened by their SONAME
// when a command first needs one instead of by the loader at every start.
// Loading FreeType, libpng and zlib (and Brotli through FreeType) takes a
// process about as long as starting it does: a conversion or --version, which
// use none of them, would pay that on every run.
//
// Each library is a table of the functions the program calls, each member
// named and typed as the library's header declares it, so that a call reads
// as the plain call does: `freeType.FT_Load_Glyph(face, glyph, flags)`.
#pragma once

#include <dlfcn.h>

#include <string>

// Fills a table from one opened library; the first name it lacks is kept.
class CFunctionResolver {
 public:
  explicit CFunctionResolver(void* library) : m_library(library) {}

  template <typename Function>
  void operator()(const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(::dlsym(m_library, name));
    if (!function && m_missing.empty()) m_missing = name;
  }

  // Empty when every name was found.
  const std::string& Missing() const { return m_missing; }

 private:
  void* m_library;
  std::string m_missing;
};

// The library opened by `soname`, its symbols kept to themselves; null, with
// the loader's reason in `why`, when it cannot be.
void* OpenSystemLibrary(const char* soname, std::string* why);

// The table of `Functions` from `soname`, filled once per process by
// `resolveAll`, which names every member to the resolver. Null when the
// library cannot be opened or lacks a function; `why`, when given, then
// says which. Each table type keeps its own result, whatever the library.
template <typename Functions>
const Functions* LoadSystemFunctions(const char* soname, void (*resolveAll)(CFunctionResolver&, Functions&),
                                     std::string* why) {
  struct Loaded {
    Functions functions{};
    std::string failure;
  };
  // Thread-safe, and done once: a library that is missing stays missing.
  static const Loaded loaded = [&] {
    Loaded result;
    void* library = OpenSystemLibrary(soname, &result.failure);
    if (!library) return result;
    CFunctionResolver resolver(library);
    resolveAll(resolver, result.functions);
    if (!resolver.Missing().empty()) {
      result.failure = std::string(soname) + " lacks " + resolver.Missing();
      result.functions = {};
    }
    return result;
  }();
  if (!loaded.failure.empty()) {
    if (why) *why = loaded.failure;
    return nullptr;
  }
  return &loaded.functions;
}
