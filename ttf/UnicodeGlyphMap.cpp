/*
 * Turns an edition's character list into a code point to glyph map and ligature rules.
 * MapPlacedCharacters looks up each Shift_JIS code in the builder, keeps the ids whose glyph is
 * marked as placed, and passes them on to ResolveUnicodeCharacters, which works from its arguments
 * alone. The placement marks must therefore be final before the map is requested.
 */
#include "UnicodeGlyphMap.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "TtfBuilder.h"

UnicodeGlyphMap ResolveUnicodeCharacters(std::span<const UnicodeCharacter> characters,
                                         std::span<const std::uint16_t> glyphIds) {
  if (glyphIds.size() != characters.size()) throw std::invalid_argument("a glyph id for every character");
  UnicodeGlyphMap glyphs;
  std::vector<CodePointGlyph>& characterMap = glyphs.characterMap;
  characterMap.reserve(characters.size());
  std::vector<std::size_t> twoCodePoints;
  // Characters in code point order, as the program's own list is, give the
  // map as they come; any other order is sorted afterwards.
  bool ascending = true;
  for (std::size_t index = 0; index < characters.size(); ++index) {
    const UnicodeCharacter& character = characters[index];
    // A second code point of 0 means a single-code-point character. The others wait for the
    // complete map, since their parts may come later in the list.
    if (character.second != 0) {
      twoCodePoints.push_back(index);
      continue;
    }
    if (glyphIds[index] == 0) continue;
    if (!characterMap.empty() && character.first <= characterMap.back().codePoint) {
      if (character.first == characterMap.back().codePoint) continue;  // the first taker keeps it
      ascending = false;
    }
    characterMap.push_back({character.first, glyphIds[index]});
  }
  auto byCodePoint = [](const CodePointGlyph& a, const CodePointGlyph& b) {
    return a.codePoint < b.codePoint;
  };
  if (!ascending) {
    // Stability keeps equal code points in input order, and unique retains the first of each run,
    // so the earliest character's glyph survives.
    std::stable_sort(characterMap.begin(), characterMap.end(), byCodePoint);
    characterMap.erase(std::unique(characterMap.begin(), characterMap.end(),
                                   [](const CodePointGlyph& a, const CodePointGlyph& b) {
                                     return a.codePoint == b.codePoint;
                                   }),
                       characterMap.end());
  }

  auto mapped = [&](char32_t codePoint) -> std::uint16_t {
    auto found =
        std::lower_bound(characterMap.begin(), characterMap.end(), CodePointGlyph{codePoint, 0}, byCodePoint);
    return found != characterMap.end() && found->codePoint == codePoint ? found->glyphId : 0;
  };
  std::set<std::pair<std::uint16_t, std::uint16_t>> sequences;
  for (std::size_t index : twoCodePoints) {
    const UnicodeCharacter& character = characters[index];
    const std::uint16_t ligatureGlyph = glyphIds[index];
    const std::uint16_t base = mapped(character.first);
    const std::uint16_t mark = mapped(character.second);
    // Sequences whose code points differ can still give the same glyph pair when glyphs are
    // shared; the set lets one rule through for each pair.
    if (ligatureGlyph == 0 || base == 0 || mark == 0 || !sequences.emplace(base, mark).second) continue;
    glyphs.ligatures.push_back({{base, mark}, ligatureGlyph});
  }
  return glyphs;
}

// A code whose glyph received no image stands for no character.
UnicodeGlyphMap CTtfBuilder::MapPlacedCharacters() const {
  if (!m_edition.MapsUnicode()) return {};
  const std::span<const UnicodeCharacter> characters = *m_edition.unicodeCharacters;
  std::vector<std::uint16_t> glyphIds(characters.size());
  for (std::size_t index = 0; index < glyphIds.size(); ++index) {
    const std::uint16_t glyphId = LookupGlyphId(characters[index].sjisCode);
    // Ids start at 0 and stay so for an unplaced glyph, which also drops any ligature that has it
    // as base, mark or result.
    if (glyphId != 0 && m_glyphPlaced[glyphId]) glyphIds[index] = glyphId;
  }
  return ResolveUnicodeCharacters(characters, glyphIds);
}
