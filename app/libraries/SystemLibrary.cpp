#include "SystemLibrary.h"

void* OpenSystemLibrary(const char* soname, std::string* why) {
  // Bound lazily, as the loader binds the libraries a program is linked
  // with; a library that is there already (the dialog's toolkit brings
  // FreeType) is only counted again.
  void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (!library && why) {
    const char* reason = ::dlerror();
    *why = reason ? reason : std::string(soname) + " cannot be loaded";
  }
  return library;
}
