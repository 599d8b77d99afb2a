#include "UnicodeEdition.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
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

namespace {

// The subtable that the encoding record (platformID, encodingID) points at,
// as long as its own 16-bit length field says (formats 0 and 4).
std::span<const std::uint8_t> CmapSubtable(std::span<const std::uint8_t> cmap, std::uint16_t platformID,
                                           std::uint16_t encodingID) {
  if (cmap.size() < sizeof(CmapHeader)) throw std::invalid_argument("cmap: table too short");
  const unsigned numTables = LayoutAt<CmapHeader>(cmap.data(), 0).numTables;
  for (unsigned index = 0; index < numTables; ++index) {
    const std::size_t recordAt = sizeof(CmapHeader) + sizeof(EncodingRecord) * index;
    if (recordAt + sizeof(EncodingRecord) > cmap.size()) break;
    const auto record = LayoutAt<EncodingRecord>(cmap.data(), recordAt);
    if (record.platformID != platformID || record.encodingID != encodingID) continue;
    const std::size_t at = record.subtableOffset;
    if (at + 4 > cmap.size()) break;
    const std::size_t length = GetBe16(cmap.data() + at + 2);
    if (at + length > cmap.size()) break;
    return cmap.subspan(at, length);
  }
  throw std::invalid_argument("cmap: the default font's subtable is missing");
}

}  // namespace

UnicodeEditionTables MakeUnicodeEditionTables(const DefaultCharacterTables& defaults,
                                              const UnicodeGlyphMap& glyphs) {
  std::vector<char32_t> codePoints;
  codePoints.reserve(glyphs.characterMap.size());
  for (const CodePointGlyph& entry : glyphs.characterMap) codePoints.push_back(entry.codePoint);

  return {
      SerializeUnicodeCmap(CmapSubtable(defaults.cmap, 1, 0), CmapSubtable(defaults.cmap, 3, 2),
                           glyphs.characterMap),
      SerializeUnicodeNameTable(defaults.name),
      UnicodeEditionOs2(*defaults.os2, codePoints),
      SerializeGsub(glyphs.ligatures),
  };
}
