// cmap of the Unicode edition: the font's two Shift_JIS subtables unchanged,
// beside a format-4 subtable for the Basic Multilingual Plane and a format-12
// subtable for every code point, each reached from both the Unicode and the
// Windows platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "CmapTable.h"
#include "FontDirectory.h"
#include "OpenType.h"
#include "TableBytes.h"

struct CodePointGlyph {
  char32_t codePoint;
  std::uint16_t glyphId;
};

// Each subtable's layout is worked out from the mapping before its bytes, so
// that they can go straight to their place in the file. Both take the
// mapping in ascending, distinct code points with glyph ids other than 0 and
// keep a view of it; format 4 keeps the code points below 0xFFFF.
class CmapFormat4Layout {
 public:
  // std::length_error when the subtable would exceed 64 KiB.
  explicit CmapFormat4Layout(std::span<const CodePointGlyph> mapping);
  std::size_t Size() const { return m_size; }
  // Writes Size() bytes to a place that holds zeros.
  void WriteTo(std::uint8_t* place) const;

 private:
  // A segment either maps its codes through idDelta alone or reads them from
  // the glyph id array.
  struct Segment {
    std::uint16_t startCode;
    std::uint16_t endCode;
    std::uint16_t idDelta;
    bool viaGlyphIdArray;
    std::uint32_t arrayStart;  // index into the glyph id array
    std::uint32_t firstIndex;  // the mapping's entries that the array holds, inclusive
    std::uint32_t lastIndex;
  };

  std::span<const CodePointGlyph> m_bmp;
  std::vector<Segment> m_segments;
  std::size_t m_size = 0;
};

class CmapFormat12Layout {
 public:
  explicit CmapFormat12Layout(std::span<const CodePointGlyph> mapping);
  std::size_t Size() const;
  // Writes Size() bytes.
  void WriteTo(std::uint8_t* place) const;

 private:
  std::span<const CodePointGlyph> m_mapping;
  std::vector<std::uint64_t> m_groupStarts;  // a bit per entry that starts a group
  std::size_t m_groupCount = 0;
};

// std::invalid_argument unless the mapping is as the layouts take it.
void CheckCmapMapping(std::span<const CodePointGlyph> mapping);

// Each subtable on its own, in a buffer.
TableBuffer SerializeCmapFormat4(std::span<const CodePointGlyph> mapping);
TableBuffer SerializeCmapFormat12(std::span<const CodePointGlyph> mapping);

// The cmap table in its pieces, in file order: the header with the encoding
// records in the standard order (platform, then encoding), the (1,0) and
// (3,2) subtables as the default font has them (held by the caller), then
// the two Unicode subtables, laid out by the writer straight into the file.
// The pieces refer to this object and to the mapping, which must outlive
// them.
struct UnicodeCmapPieces {
  TableBuffer headAndRecords;
  std::span<const std::uint8_t> format0;
  std::span<const std::uint8_t> sjisFormat4;
  CmapFormat4Layout unicodeFormat4;
  CmapFormat12Layout unicodeFormat12;

  std::vector<TablePiece> InFileOrder() const;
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
