// fontconfig reads the Unicode edition's characters and languages, through
// the private configuration and straight from the files.
#include <fontconfig/fontconfig.h>
// fcfreetype.h needs fontconfig.h before it.
#include <fontconfig/fcfreetype.h>
#include <gtest/gtest.h>

#include "UnicodeFonts.h"
#include "app/charset/SjisUnicodeMap.h"

namespace unicode_test {
namespace {

// Checks one face at a time against the project's own character table. A face comes either from
// FcFreeTypeQuery on the file or from FcFontList through the configuration, and both ways end in a
// pattern that this struct owns and destroys. The charset and language set read from it still
// belong to the pattern, so they must not be used after the face is gone.
struct QueriedFace {
  FcPattern* pattern = nullptr;
  ~QueriedFace() {
    if (pattern) FcPatternDestroy(pattern);
  }
  FcCharSet* CharSet() const {
    FcCharSet* charset = nullptr;
    return pattern && FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch ? charset
                                                                                             : nullptr;
  }
  bool HasLanguage(const char* language) const {
    FcLangSet* languages = nullptr;
    // Only an exact match counts: a language set that differs just in territory gives
    // FcLangDifferentTerritory, which is false here.
    return pattern && FcPatternGetLangSet(pattern, FC_LANG, 0, &languages) == FcResultMatch &&
           FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>(language)) == FcLangEqual;
  }
};

void Query(const std::string& file, QueriedFace* face) {
  int count = 0;
  face->pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &count);
  // This ASSERT leaves only Query, not the calling test; the null pattern then makes CharSet()
  // null and HasLanguage() false.
  ASSERT_NE(face->pattern, nullptr) << file;
}

// The code points that the map gives glyphs for, characters of two code
// points aside (they are reached through the ligatures).
std::vector<char32_t> MappedCodePoints(const std::map<std::uint16_t, ExpectedGlyph>& glyphs) {
  std::vector<char32_t> codePoints;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.second == 0 && glyphs.count(character.sjisCode)) codePoints.push_back(character.first);
  }
  return codePoints;
}

// Each expected code point must be present and the totals must agree, which together rule out
// extra characters, as long as the list has no duplicates.
void ExpectCharSetOf(FcCharSet* charset, const std::vector<char32_t>& codePoints) {
  ASSERT_NE(charset, nullptr);
  for (char32_t codePoint : codePoints) {
    ASSERT_TRUE(FcCharSetHasChar(charset, codePoint)) << std::hex << "U+" << static_cast<unsigned>(codePoint);
  }
  EXPECT_EQ(FcCharSetCount(charset), codePoints.size());
}

TEST(FontconfigClientTest, EveryMappedCodePointIsInTheCharsetAndJapaneseIsAmongTheLanguages) {
  QueriedFace face;
  Query(Fonts().patternFont, &face);
  const std::vector<char32_t> codePoints = MappedCodePoints(Fonts().patternGlyphs);
  EXPECT_EQ(codePoints.size(), 11369u);
  ExpectCharSetOf(face.CharSet(), codePoints);
  EXPECT_TRUE(face.HasLanguage("ja"));
}

TEST(FontconfigClientTest, ThePrivateConfigurationListsTheFaceWithItsCharacters) {
  // The escaped hyphen keeps "-12" in the family name; bare, fontconfig would parse it as a point
  // size.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Zelmio\\-12"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_CHARSET, FC_LANG, FC_SCALABLE, nullptr);
  FcFontSet* faces = FcFontList(nullptr, pattern, objects);
  ASSERT_NE(faces, nullptr);
  ASSERT_EQ(faces->nfont, 1);
  // Destroying the font set destroys its patterns too, so the face takes a copy.
  QueriedFace face{FcPatternDuplicate(faces->fonts[0])};
  FcFontSetDestroy(faces);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);

  FcChar8* file = nullptr;
  ASSERT_EQ(FcPatternGetString(face.pattern, FC_FILE, 0, &file), FcResultMatch);
  EXPECT_EQ(reinterpret_cast<const char*>(file), Fonts().shinonomeFont);
  // Starts as true so that the check below passes only if the query wrote false.
  FcBool scalable = FcTrue;
  EXPECT_EQ(FcPatternGetBool(face.pattern, FC_SCALABLE, 0, &scalable), FcResultMatch);
  EXPECT_FALSE(scalable);
  ExpectCharSetOf(face.CharSet(), MappedCodePoints(Fonts().shinonomeGlyphs));
  EXPECT_TRUE(face.HasLanguage("ja"));
}

TEST(FontconfigClientTest, AFontWithoutGlyphsHasAnEmptyCharset) {
  QueriedFace face;
  Query(Fonts().emptyFont, &face);
  ASSERT_NE(face.CharSet(), nullptr);
  // Zero characters in a charset that exists, as against a pattern without one.
  EXPECT_EQ(FcCharSetCount(face.CharSet()), 0u);
  EXPECT_FALSE(face.HasLanguage("ja"));
}

}  // namespace
}  // namespace unicode_test
