#include "UnicodeEdition.h"

#include <algorithm>
#include <bit>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "Os2UnicodeRanges.h"
#include "UnicodeNameTable.h"

UnicodeGlyphMap ResolveUnicodeCharacters(const UnicodeCharacters& characters,
                                         const std::function<std::uint16_t(std::uint16_t)>& glyphOf) {
  // The characters come in Shift_JIS order, scattered over Unicode. The
  // Basic Multilingual Plane goes into a table indexed by code point, read
  // out in order; the few beyond it are sorted. Both are cheaper than
  // sorting the whole map.
  constexpr char32_t PlaneSize = 0x10000;
  constexpr unsigned WordBits = 64;
  std::vector<std::uint16_t> bmpGlyphs(PlaneSize, 0);
  // Which code points of the plane are taken, so that reading them out skips
  // the empty stretches a word at a time.
  std::vector<std::uint64_t> taken(PlaneSize / WordBits, 0);
  std::vector<CodePointGlyph> beyondBmp;
  std::size_t bmpCount = 0;
  for (const UnicodeCharacter& character : characters) {
    if (character.second != 0) continue;
    const std::uint16_t glyphId = glyphOf(character.sjisCode);
    if (glyphId == 0) continue;
    if (character.first >= PlaneSize) {
      beyondBmp.push_back({character.first, glyphId});
    } else if (bmpGlyphs[character.first] == 0) {  // the first taker keeps it
      bmpGlyphs[character.first] = glyphId;
      taken[character.first / WordBits] |= std::uint64_t{1} << (character.first % WordBits);
      ++bmpCount;
    }
  }
  std::stable_sort(beyondBmp.begin(), beyondBmp.end(), [](const CodePointGlyph& a, const CodePointGlyph& b) {
    return a.codePoint < b.codePoint;
  });
  beyondBmp.erase(std::unique(beyondBmp.begin(), beyondBmp.end(),
                              [](const CodePointGlyph& a, const CodePointGlyph& b) {
                                return a.codePoint == b.codePoint;
                              }),
                  beyondBmp.end());

  UnicodeGlyphMap glyphs;
  std::vector<CodePointGlyph>& characterMap = glyphs.characterMap;
  characterMap.reserve(bmpCount + beyondBmp.size());
  for (std::size_t word = 0; word < taken.size(); ++word) {
    for (std::uint64_t bits = taken[word]; bits != 0; bits &= bits - 1) {
      const auto codePoint =
          static_cast<char32_t>(word * WordBits + static_cast<unsigned>(std::countr_zero(bits)));
      characterMap.push_back({codePoint, bmpGlyphs[codePoint]});
    }
  }
  characterMap.insert(characterMap.end(), beyondBmp.begin(), beyondBmp.end());
  auto mapped = [&](char32_t codePoint) -> std::uint16_t {
    if (codePoint < PlaneSize) return bmpGlyphs[codePoint];
    auto found =
        std::lower_bound(beyondBmp.begin(), beyondBmp.end(), codePoint,
                         [](const CodePointGlyph& entry, char32_t value) { return entry.codePoint < value; });
    return found != beyondBmp.end() && found->codePoint == codePoint ? found->glyphId : 0;
  };

  std::set<std::pair<std::uint16_t, std::uint16_t>> sequences;
  for (const UnicodeCharacter& character : characters) {
    if (character.second == 0) continue;
    const std::uint16_t ligatureGlyph = glyphOf(character.sjisCode);
    const std::uint16_t base = mapped(character.first);
    const std::uint16_t mark = mapped(character.second);
    if (ligatureGlyph == 0 || base == 0 || mark == 0 || !sequences.emplace(base, mark).second) continue;
    glyphs.ligatures.push_back({{base, mark}, ligatureGlyph});
  }
  return glyphs;
}

namespace {

TableBuffer Joined(const FontTable& table) {
  TableBuffer bytes;
  for (std::span<const std::uint8_t> piece : table.pieces)
    bytes.insert(bytes.end(), piece.begin(), piece.end());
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
      MakeUnicodeCmap(CmapSubtable(defaults.cmap, 1, 0), CmapSubtable(defaults.cmap, 3, 2),
                      glyphs.characterMap),
      SerializeUnicodeNameTable(defaults.name),
      UnicodeEditionOs2(*defaults.os2, codePoints),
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

  find("cmap")->pieces = unicode.cmap.InFileOrder();
  find("name")->pieces = {unicode.name};
  find("OS/2")->pieces = {BytesOf(unicode.os2)};
  FontTable gsub;
  gsub.tag = "GSUB";
  gsub.pieces = {unicode.gsub};
  tables.insert(find("cmap") + 1, std::move(gsub));
  return SerialiseFont(tables);
}
