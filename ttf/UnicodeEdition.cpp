#include "UnicodeEdition.h"

#include <algorithm>
#include <bit>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "Os2UnicodeRanges.h"
#include "UnicodeNameTable.h"

namespace {

// The characters come in Shift_JIS order, scattered over Unicode. They are
// put in code point order in two steps that each stay within a few pages of
// memory: spread out by the high bits of the code point into buckets of 256,
// then each bucket ordered through a small table indexed by the low byte,
// which also keeps the first taker of a code point.
constexpr char32_t BucketCodePoints = 256;
// Buckets up to the end of plane 2, the last that JIS X0213 reaches; code
// points beyond share one last bucket, which is sorted instead.
constexpr std::size_t BucketCount = 0x30000 / BucketCodePoints + 1;

std::size_t BucketOf(char32_t codePoint) {
  return std::min<std::size_t>(codePoint / BucketCodePoints, BucketCount - 1);
}

// Orders the entries of one bucket below the last by code point, keeping the
// first of each code point, and moves them to `out`, which lies at or before
// the bucket. Returns the end of what it wrote.
CodePointGlyph* OrderBucket(const CodePointGlyph* first, const CodePointGlyph* last, CodePointGlyph* out) {
  constexpr unsigned WordBits = 64;
  std::uint16_t glyphs[BucketCodePoints];
  std::uint64_t taken[BucketCodePoints / WordBits] = {};
  const char32_t base = first->codePoint & ~(BucketCodePoints - 1);
  for (const CodePointGlyph* entry = first; entry != last; ++entry) {
    const unsigned low = entry->codePoint & (BucketCodePoints - 1);
    const std::uint64_t bit = std::uint64_t{1} << (low % WordBits);
    if (taken[low / WordBits] & bit) continue;  // the first taker keeps it
    taken[low / WordBits] |= bit;
    glyphs[low] = entry->glyphId;
  }
  for (unsigned word = 0; word < std::size(taken); ++word) {
    for (std::uint64_t bits = taken[word]; bits != 0; bits &= bits - 1) {
      const unsigned low = word * WordBits + static_cast<unsigned>(std::countr_zero(bits));
      *out++ = {base + low, glyphs[low]};
    }
  }
  return out;
}

}  // namespace

UnicodeGlyphMap ResolveUnicodeCharacters(std::span<const UnicodeCharacter> characters,
                                         std::span<const std::uint16_t> glyphIds) {
  if (glyphIds.size() != characters.size()) throw std::invalid_argument("a glyph id for every character");
  auto mappedAlone = [&](std::size_t index) { return characters[index].second == 0 && glyphIds[index] != 0; };

  // Where each bucket starts, then the entries spread out in Shift_JIS order.
  std::vector<std::uint32_t> bucketStart(BucketCount + 1, 0);
  for (std::size_t index = 0; index < characters.size(); ++index) {
    if (mappedAlone(index)) ++bucketStart[BucketOf(characters[index].first) + 1];
  }
  for (std::size_t bucket = 0; bucket < BucketCount; ++bucket) bucketStart[bucket + 1] += bucketStart[bucket];
  UnicodeGlyphMap glyphs;
  std::vector<CodePointGlyph>& characterMap = glyphs.characterMap;
  characterMap.resize(bucketStart[BucketCount]);
  {
    std::vector<std::uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t index = 0; index < characters.size(); ++index) {
      if (mappedAlone(index)) {
        characterMap[next[BucketOf(characters[index].first)]++] = {characters[index].first, glyphIds[index]};
      }
    }
  }

  CodePointGlyph* const entries = characterMap.data();
  CodePointGlyph* out = entries;
  for (std::size_t bucket = 0; bucket + 1 < BucketCount; ++bucket) {
    if (bucketStart[bucket] != bucketStart[bucket + 1])
      out = OrderBucket(entries + bucketStart[bucket], entries + bucketStart[bucket + 1], out);
  }
  CodePointGlyph* const lastBucket = entries + bucketStart[BucketCount - 1];
  CodePointGlyph* const end = entries + bucketStart[BucketCount];
  auto byCodePoint = [](const CodePointGlyph& a, const CodePointGlyph& b) { return a.codePoint < b.codePoint; };
  std::stable_sort(lastBucket, end, byCodePoint);
  CodePointGlyph* const lastKept = std::unique(lastBucket, end, [](const CodePointGlyph& a, const CodePointGlyph& b) {
    return a.codePoint == b.codePoint;
  });
  out = out == lastBucket ? lastKept : std::copy(lastBucket, lastKept, out);
  characterMap.resize(static_cast<std::size_t>(out - entries));

  auto mapped = [&](char32_t codePoint) -> std::uint16_t {
    auto found = std::lower_bound(characterMap.begin(), characterMap.end(), CodePointGlyph{codePoint, 0},
                                  byCodePoint);
    return found != characterMap.end() && found->codePoint == codePoint ? found->glyphId : 0;
  };
  std::set<std::pair<std::uint16_t, std::uint16_t>> sequences;
  for (std::size_t index = 0; index < characters.size(); ++index) {
    const UnicodeCharacter& character = characters[index];
    if (character.second == 0) continue;
    const std::uint16_t ligatureGlyph = glyphIds[index];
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

  find("cmap")->pieces = unicode.cmap.InFileOrder();
  find("name")->pieces = {std::span<const std::uint8_t>(unicode.name)};
  find("OS/2")->pieces = {BytesOf(unicode.os2)};
  FontTable gsub;
  gsub.tag = "GSUB";
  gsub.pieces = {std::span<const std::uint8_t>(unicode.gsub)};
  tables.insert(find("cmap") + 1, std::move(gsub));
  return SerialiseFont(tables);
}
