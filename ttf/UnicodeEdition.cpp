/*
 * Builds a font file whose cmap, name and OS/2 tables also carry Unicode, with a GSUB table beside
 * them. ResolveUnicodeCharacters pairs characters with glyph ids and yields a sorted character map
 * and ligature rules. SerialiseUnicodeEdition takes that result and the default font's tables, has
 * MakeUnicodeEditionTables derive the replacements, and swaps them into the list before
 * serialising. The list only views the new bytes, so the local buffers behind them must live until
 * that last step.
 */
#include "UnicodeEdition.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "Os2UnicodeRanges.h"
#include "UnicodeNameTable.h"

// Works in two passes, because a ligature needs the finished map: single code points fill and
// order it, then the two-code-point characters set aside look up their parts in it.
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
    if (character.second != 0) {
      twoCodePoints.push_back(index);
      continue;
    }
    if (glyphIds[index] == 0) continue;
    // Only the last entry is compared, so 0x41, 0x43, 0x42, 0x43 clears the flag at 0x42 and
    // stores 0x43 twice; the sort and unique below drop the second one.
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
    std::stable_sort(characterMap.begin(), characterMap.end(), byCodePoint);
    characterMap.erase(std::unique(characterMap.begin(), characterMap.end(),
                                   [](const CodePointGlyph& a, const CodePointGlyph& b) {
                                     return a.codePoint == b.codePoint;
                                   }),
                       characterMap.end());
  }

  // The binary search needs the map sorted by now. Glyph 0 was never stored, so a result of 0
  // means that the code point is absent.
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
    // The emplace stands last so that a rejected character does not claim its glyph pair; among
    // usable characters with the same pair, the first gives the ligature.
    if (ligatureGlyph == 0 || base == 0 || mark == 0 || !sequences.emplace(base, mark).second) continue;
    glyphs.ligatures.push_back({{base, mark}, ligatureGlyph});
  }
  return glyphs;
}

namespace {

TableBuffer Joined(const FontTable& table) {
  TableBuffer bytes;
  for (const TablePiece& piece : table.pieces) AppendTablePiece(bytes, piece);
  return bytes;
}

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
    // Format and length take two bytes each, so four must be present before the length at offset 2
    // is read. A subtable that overruns the table ends the search in the exception below.
    if (at + 4 > cmap.size()) break;
    const std::size_t length = GetBe16(cmap.data() + at + 2);
    if (at + length > cmap.size()) break;
    return cmap.subspan(at, length);
  }
  throw std::invalid_argument("cmap: the default font's subtable is missing");
}

}  // namespace

// The returned cmap pieces still point into defaults.cmap, whose bytes must outlive them;
// defaults.os2 must not be null.
UnicodeEditionTables MakeUnicodeEditionTables(const DefaultCharacterTables& defaults,
                                              const UnicodeGlyphMap& glyphs) {
  return {
      MakeUnicodeCmap(CmapSubtable(defaults.cmap, 1, 0), CmapSubtable(defaults.cmap, 3, 2),
                      glyphs.characterMap),
      SerializeUnicodeNameTable(defaults.name),
      UnicodeEditionOs2(*defaults.os2, glyphs.characterMap),
      SerializeGsub(glyphs.ligatures),
  };
}

std::vector<std::uint8_t> SerialiseUnicodeEdition(std::vector<FontTable> tables,
                                                  const UnicodeGlyphMap& glyphs) {
  auto find = [&tables](const char(&tag)[5]) {
    Tag wanted;
    wanted = tag;
    auto found = std::find_if(tables.begin(), tables.end(),
                              [&](const FontTable& table) { return table.tag == wanted; });
    if (found == tables.end()) throw std::invalid_argument(std::string("the default font has no ") + tag);
    return found;
  };
  const TableBuffer defaultCmap = Joined(*find("cmap"));
  const TableBuffer defaultName = Joined(*find("name"));
  const TableBuffer defaultOs2 = Joined(*find("OS/2"));
  if (defaultOs2.size() != sizeof(Os2Table)) throw std::invalid_argument("OS/2: not the version-1 table");
  const Os2Table os2 = LayoutAt<Os2Table>(defaultOs2.data(), 0);
  const UnicodeEditionTables unicode = MakeUnicodeEditionTables({defaultCmap, defaultName, &os2}, glyphs);

  // The defaults were joined into buffers of their own, so replacing the pieces here leaves the
  // Shift_JIS subtables that unicode.cmap points at intact.
  find("cmap")->pieces = unicode.cmap.InFileOrder();
  find("name")->pieces = {std::span<const std::uint8_t>(unicode.name)};
  find("OS/2")->pieces = {BytesOf(unicode.os2)};
  FontTable gsub;
  gsub.tag = "GSUB";
  gsub.pieces = {std::span<const std::uint8_t>(unicode.gsub)};
  tables.insert(find("cmap") + 1, std::move(gsub));
  return SerialiseFont(tables);
}
