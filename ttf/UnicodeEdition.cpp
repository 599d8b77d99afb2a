#include "UnicodeEdition.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "Os2UnicodeRanges.h"
#include "UnicodeNameTable.h"

UnicodeGlyphMap ResolveUnicodeCharacters(const UnicodeCharacters& characters,
                                         const std::function<std::uint16_t(std::uint16_t)>& glyphOf) {
  std::map<char32_t, std::uint16_t> characterMap;
  for (const UnicodeCharacter& character : characters) {
    if (character.second != 0) continue;
    const std::uint16_t glyphId = glyphOf(character.sjisCode);
    if (glyphId != 0) characterMap.emplace(character.first, glyphId);  // the first taker keeps it
  }
  auto mapped = [&characterMap](char32_t codePoint) -> std::uint16_t {
    auto found = characterMap.find(codePoint);
    return found == characterMap.end() ? 0 : found->second;
  };

  UnicodeGlyphMap glyphs;
  std::set<std::pair<std::uint16_t, std::uint16_t>> sequences;
  for (const UnicodeCharacter& character : characters) {
    if (character.second == 0) continue;
    const std::uint16_t ligatureGlyph = glyphOf(character.sjisCode);
    const std::uint16_t base = mapped(character.first);
    const std::uint16_t mark = mapped(character.second);
    if (ligatureGlyph == 0 || base == 0 || !sequences.emplace(base, mark).second) continue;
    glyphs.ligatures.push_back({{base, mark}, ligatureGlyph});
  }
  glyphs.characterMap.reserve(characterMap.size());
  for (const auto& [codePoint, glyphId] : characterMap) glyphs.characterMap.push_back({codePoint, glyphId});
  return glyphs;
}

UnicodeEditionTables MakeUnicodeEditionTables(const DefaultCharacterTables& defaults,
                                              const UnicodeGlyphMap& glyphs) {
  std::vector<char32_t> codePoints;
  codePoints.reserve(glyphs.characterMap.size());
  for (const CodePointGlyph& entry : glyphs.characterMap) codePoints.push_back(entry.codePoint);

  return {
      SerializeUnicodeCmap(defaults.cmapFormat0, defaults.cmapSjisFormat4, glyphs.characterMap),
      SerializeUnicodeNameTable(defaults.name),
      UnicodeEditionOs2(*defaults.os2, codePoints),
      SerializeGsub(glyphs.ligatures),
  };
}
