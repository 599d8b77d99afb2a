/*
 * Reports what fontconfig offers: the files behind given families, the folders it searches and the
 * configuration files it reads. AskFontconfig first gets the entry points, which are looked up
 * once per process and shared by later calls, then loads a configuration of its own, queries it
 * and destroys it. The results are copied into plain strings, so nothing in the returned view
 * depends on fontconfig's memory.
 */
#include "FontconfigView.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <mutex>

#include "framework/FileException.h"

namespace {

// libfontconfig, loaded when install asks it rather than with the program:
// every other command would map it and expat for nothing (a conversion's
// peak memory grows by a twentieth). Each entry point keeps the type of its
// own declaration.
struct FontconfigLibrary {
  decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts;
  decltype(&::FcConfigDestroy) FcConfigDestroy;
  decltype(&::FcConfigGetFontDirs) FcConfigGetFontDirs;
  decltype(&::FcConfigGetConfigFiles) FcConfigGetConfigFiles;
  decltype(&::FcStrListNext) FcStrListNext;
  decltype(&::FcStrListDone) FcStrListDone;
  decltype(&::FcPatternCreate) FcPatternCreate;
  decltype(&::FcPatternAddString) FcPatternAddString;
  decltype(&::FcPatternGetString) FcPatternGetString;
  decltype(&::FcPatternDestroy) FcPatternDestroy;
  decltype(&::FcObjectSetCreate) FcObjectSetCreate;
  decltype(&::FcObjectSetAdd) FcObjectSetAdd;
  decltype(&::FcObjectSetDestroy) FcObjectSetDestroy;
  decltype(&::FcFontList) FcFontList;
  decltype(&::FcFontSetDestroy) FcFontSetDestroy;
};

// The type is deduced from the field being filled, so the cast gives the pointer that entry
// point's declared signature.
template <typename EntryPoint>
bool Bind(void* library, const char* name, EntryPoint& entry) {
  entry = reinterpret_cast<EntryPoint>(::dlsym(library, name));
  return entry != nullptr;
}

// The first call does the loading; a failure is remembered, and each later call throws it again
// without another try. The library is never closed, because the returned pointers lead into it.
const FontconfigLibrary& LoadedFontconfig() {
  static FontconfigLibrary fc{};
  static std::string failure;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    void* library = ::dlopen(PELLORIN_FONTCONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      failure = ::dlerror();
      return;
    }
#define PELLORIN_BIND(entry) Bind(library, #entry, fc.entry)
    // The chain stops at the first name not found, leaving the later fields null.
    const bool complete = PELLORIN_BIND(FcInitLoadConfigAndFonts) && PELLORIN_BIND(FcConfigDestroy) &&
                          PELLORIN_BIND(FcConfigGetFontDirs) && PELLORIN_BIND(FcConfigGetConfigFiles) &&
                          PELLORIN_BIND(FcStrListNext) && PELLORIN_BIND(FcStrListDone) &&
                          PELLORIN_BIND(FcPatternCreate) && PELLORIN_BIND(FcPatternAddString) &&
                          PELLORIN_BIND(FcPatternGetString) && PELLORIN_BIND(FcPatternDestroy) &&
                          PELLORIN_BIND(FcObjectSetCreate) && PELLORIN_BIND(FcObjectSetAdd) &&
                          PELLORIN_BIND(FcObjectSetDestroy) && PELLORIN_BIND(FcFontList) &&
                          PELLORIN_BIND(FcFontSetDestroy);
#undef PELLORIN_BIND
    if (!complete) {
      failure = PELLORIN_FONTCONFIG_LIBRARY " lacks its entry points";
      fc = {};
    }
  });
  // FcFontSetDestroy is bound last, so it is set only when all the others are; a field added after
  // it would escape this test.
  if (!fc.FcFontSetDestroy) {
    throw CFileException(CFileException::What::output, "cannot ask fontconfig what it offers", {}, failure);
  }
  return fc;
}

// Uses up the list: FcStrListDone frees it, so the caller must not touch it again. A null list
// gives no names.
std::vector<std::string> Names(const FontconfigLibrary& fc, FcStrList* list) {
  std::vector<std::string> names;
  if (!list) return names;
  while (const FcChar8* name = fc.FcStrListNext(list))
    names.emplace_back(reinterpret_cast<const char*>(name));
  fc.FcStrListDone(list);
  return names;
}

// Matches on the family alone and asks for the file alone. FcFontList merges equal results, so a
// file with several faces of one family comes back once.
std::vector<std::string> FamilyFiles(const FontconfigLibrary& fc, FcConfig* config,
                                     const std::string& family) {
  std::vector<std::string> files;
  FcPattern* pattern = fc.FcPatternCreate();
  FcObjectSet* objects = fc.FcObjectSetCreate();
  FcFontSet* faces = nullptr;
  if (pattern && objects &&
      fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())) &&
      fc.FcObjectSetAdd(objects, FC_FILE)) {
    faces = fc.FcFontList(config, pattern, objects);
  }
  if (faces) {
    for (int index = 0; index < faces->nfont; ++index) {
      FcChar8* file = nullptr;
      if (fc.FcPatternGetString(faces->fonts[index], FC_FILE, 0, &file) == FcResultMatch) {
        // The text belongs to the face's pattern, so it is copied before the set is destroyed.
        files.emplace_back(reinterpret_cast<const char*>(file));
      }
    }
    fc.FcFontSetDestroy(faces);
  }
  if (objects) fc.FcObjectSetDestroy(objects);
  if (pattern) fc.FcPatternDestroy(pattern);
  // A family without fonts gives an empty set, not null. Null means that a step failed, which must
  // not pass for "no files".
  if (!faces) throw std::bad_alloc();
  return files;
}

}  // namespace

FontconfigView AskFontconfig(const std::vector<std::string>& families) {
  const FontconfigLibrary& fc = LoadedFontconfig();
  // Loaded anew on each call, so a font or drop-in written a moment ago is taken into account.
  FcConfig* config = fc.FcInitLoadConfigAndFonts();
  if (!config) {
    throw CFileException(CFileException::What::output, "cannot ask fontconfig what it offers", {},
                         "it gives no configuration");
  }
  FontconfigView view;
  try {
    // Files follow the order of the families; one that carries two of them appears twice.
    for (const std::string& family : families) {
      const std::vector<std::string> files = FamilyFiles(fc, config, family);
      view.familyFiles.insert(view.familyFiles.end(), files.begin(), files.end());
    }
    view.fontFolders = Names(fc, fc.FcConfigGetFontDirs(config));
    view.configFiles = Names(fc, fc.FcConfigGetConfigFiles(config));
  } catch (...) {
    fc.FcConfigDestroy(config);
    throw;
  }
  fc.FcConfigDestroy(config);
  return view;
}
