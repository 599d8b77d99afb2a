// cmap of the Unicode edition: the font's two Shift_JIS subtables unchanged,
// beside a format-4 subtable for the Basic Multilingual Plane and a format-12
// subtable for every code point, each reached from both the Unicode and the
// Windows platform.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "CmapTable.h"
#include "OpenType.h"
#include "TableBytes.h"

struct CodePointGlyph {
  char32_t codePoint;
  std::uint16_t glyphId;
};

// Both take the mapping in ascending, distinct code points with glyph ids
// other than 0. Format 4 keeps the code points below 0xFFFF.
TableBuffer SerializeCmapFormat4(std::span<const CodePointGlyph> mapping);
TableBuffer SerializeCmapFormat12(std::span<const CodePointGlyph> mapping);

// The cmap table in its pieces, in file order: the header with the encoding
// records in the standard order (platform, then encoding), the (1,0) and
// (3,2) subtables as the default font has them (held by the caller), then
// the two Unicode subtables. The writer takes the pieces as they are, so the
// largest table of the font is never copied into one more buffer.
struct UnicodeCmapPieces {
  TableBuffer headAndRecords;
  std::span<const std::uint8_t> format0;
  std::span<const std::uint8_t> sjisFormat4;
  TableBuffer unicodeFormat4;
  TableBuffer unicodeFormat12;

  std::vector<std::span<const std::uint8_t>> InFileOrder() const {
    return {headAndRecords, format0, sjisFormat4, unicodeFormat4, unicodeFormat12};
  }
};

UnicodeCmapPieces MakeUnicodeCmap(std::span<const std::uint8_t> format0Subtable,
                                  std::span<const std::uint8_t> sjisFormat4Subtable,
                                  std::span<const CodePointGlyph> mapping);

// The same pieces joined into the whole table.
TableBuffer SerializeUnicodeCmap(std::span<const std::uint8_t> format0Subtable,
                                 std::span<const std::uint8_t> sjisFormat4Subtable,
                                 std::span<const CodePointGlyph> mapping);

// The fixed fields before format 4's four arrays and its glyph id array.
struct CmapFormat4Header {
  BeUint16 format;
  BeUint16 length;
  BeUint16 language;
  BeUint16 segCountX2;
  BeUint16 searchRange;
  BeUint16 entrySelector;
  BeUint16 rangeShift;
};
static_assert(sizeof(CmapFormat4Header) == 14);

struct CmapFormat12Header {
  BeUint16 format;
  BeUint16 reserved;
  BeUint32 length;
  BeUint32 language;
  BeUint32 numGroups;
};
static_assert(sizeof(CmapFormat12Header) == 16);

struct SequentialMapGroup {
  BeUint32 startCharCode;
  BeUint32 endCharCode;
  BeUint32 startGlyphID;
};
static_assert(sizeof(SequentialMapGroup) == 12);
