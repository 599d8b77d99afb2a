/*
 * Lists the installed faces that match a fontconfig pattern, by family name to get a font file or
 * by language for a yes or no, and frees the fontconfig objects before returning.
 */
#include "FontFaceLookup.h"

#include <fontconfig/fontconfig.h>

std::string FindInstalledFaceFile(const std::string& family) {
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr);
  if (!pattern || !objects) {
    if (pattern) FcPatternDestroy(pattern);
    if (objects) FcObjectSetDestroy(objects);
    return file;
  }
  // A list, not a match: a match always answers with the nearest face, and
  // only the face of that very name will do.
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (FcFontSet* faces = FcFontList(nullptr, pattern, objects)) {
    // Ends at the first face that gives a path, so with several matches fontconfig's list order
    // decides.
    for (int i = 0; i < faces->nfont && file.empty(); ++i) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(faces->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path) {
        // The path points into the face set, so it is copied before the set is destroyed.
        file = reinterpret_cast<const char*>(path);
      }
    }
    FcFontSetDestroy(faces);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return file;
}

bool IsLanguageCovered(const std::string& lang) {
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcLangSet* langs = FcLangSetCreate();
  bool covered = false;
  // The pattern takes its own copy of the language set, so langs is still freed below. If any step
  // fails, the answer stays false.
  if (pattern && objects && langs && FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang.c_str())) &&
      FcPatternAddLangSet(pattern, FC_LANG, langs)) {
    if (FcFontSet* faces = FcFontList(nullptr, pattern, objects)) {
      covered = faces->nfont > 0;
      FcFontSetDestroy(faces);
    }
  }
  if (langs) FcLangSetDestroy(langs);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return covered;
}
