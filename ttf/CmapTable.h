// cmap: the code ranges, the glyph numbering, the character map's subtables
// and the table that holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "OpenType.h"

struct SjisCodeRange {
  std::uint16_t start;
  std::uint16_t end;  // inclusive
};

// The Shift_JIS codes the font covers: 0x20..0x7E, 0xA0..0xDF, then for each
// lead byte 0x81..0x9F and 0xE0..0xFC its trail bytes 0x40..0x7E and 0x80..0xFC.
constexpr std::uint16_t SjisCodeRangeCount = 122;
extern const SjisCodeRange SjisCodeRanges[SjisCodeRangeCount];

// The first byte of a double-byte Shift_JIS code.
constexpr bool IsSjisLeadByte(unsigned byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The glyph numbering the cmap step makes: glyph 0 is .notdef, then the
// single-byte codes, then the double-byte ones, each in code order, then the
// edition's vertical forms (VerticalForms.h), which no code maps. The later
// steps size and index their tables by it. The double-byte glyphs and the
// vertical forms are all full-width images: the strikes keep them in one
// block, which the double-byte glyph counts name.
struct GlyphNumbering {
  std::uint16_t firstSingleByteGlyphId = 0;
  std::uint16_t lastSingleByteGlyphId = 0;
  std::uint16_t firstDoubleByteGlyphId = 0;
  // One past the last double-byte code's glyph; lastGlyphId + 1 when the
  // edition has no vertical forms.
  std::uint16_t firstVerticalGlyphId = 0;
  std::uint16_t lastGlyphId = 0;

  std::uint32_t SingleByteGlyphCount() const { return lastSingleByteGlyphId - firstSingleByteGlyphId + 1u; }
  // The full-width block: the double-byte codes' glyphs and the vertical forms.
  std::uint32_t DoubleByteGlyphCount() const { return lastGlyphId - firstDoubleByteGlyphId + 1u; }
  std::uint32_t VerticalGlyphCount() const { return lastGlyphId + 1u - firstVerticalGlyphId; }
  std::uint32_t NumGlyphs() const { return lastGlyphId + 1u; }
};

struct CmapHeader {
  BeUint16 version;
  BeUint16 numTables;
};
static_assert(sizeof(CmapHeader) == 4);

struct EncodingRecord {
  BeUint16 platformID;
  BeUint16 encodingID;
  BeOffset32 subtableOffset;
};
static_assert(sizeof(EncodingRecord) == 8);

struct CmapFormat0 {
  BeUint16 format;
  BeUint16 length;
  BeUint16 language;
  std::uint8_t glyphIdArray[256];
};
static_assert(sizeof(CmapFormat0) == 262);

// The fixed fields before format 4's four segment arrays, the reservedPad
// after endCode, and its glyph id array.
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

struct CodePointGlyph {
  char32_t codePoint;
  std::uint16_t glyphId;
};

// A format-4 subtable: its segments are worked out before its bytes, so that
// they can go straight to their place in the file. The Shift_JIS subtable and
// the Unicode one are both laid out by it.
class CCmapFormat4Layout {
 public:
  // A segment either maps its codes through idDelta alone or reads them from
  // the glyph id array.
  struct Segment {
    std::uint16_t startCode;
    std::uint16_t endCode;
    std::uint16_t idDelta;  // modulo 2^16
    bool viaGlyphIdArray;
    std::uint32_t arrayStart;  // index into the glyph id array
    std::uint32_t firstIndex;  // the mapping's entries that the array holds, inclusive
    std::uint32_t lastIndex;
  };

  // No subtable yet: no segment, size 0.
  CCmapFormat4Layout() = default;
  // One segment per range, mapped through idDelta alone, numbering the codes
  // from `firstGlyphId` over the ranges in order; then the closing segment.
  // Segment i is range i.
  static CCmapFormat4Layout OfCodeRanges(std::span<const SjisCodeRange> ranges, std::uint16_t firstGlyphId);
  // The code points below 0xFFFF of a mapping in ascending, distinct code
  // points with glyph ids other than 0 (else std::invalid_argument), of
  // which the layout keeps a view; then the closing segment.
  // std::length_error when the subtable would exceed 64 KiB.
  static CCmapFormat4Layout OfMapping(std::span<const CodePointGlyph> mapping);

  std::size_t Size() const { return m_size; }
  std::span<const Segment> Segments() const { return m_segments; }
  // Writes Size() bytes to a place that holds zeros.
  void WriteTo(std::uint8_t* place) const;

 private:
  void AddClosingSegment();

  std::span<const CodePointGlyph> m_mapping;  // what the array segments read
  std::vector<Segment> m_segments;
  std::uint32_t m_glyphIdCount = 0;
  std::size_t m_size = 0;
};

// A format-12 subtable: a group per run of consecutive code points with
// consecutive glyph ids. It takes the mapping as format 4 does and keeps a
// view of it.
class CCmapFormat12Layout {
 public:
  CCmapFormat12Layout() = default;
  explicit CCmapFormat12Layout(std::span<const CodePointGlyph> mapping);
  std::size_t Size() const;
  // Writes Size() bytes.
  void WriteTo(std::uint8_t* place) const;

 private:
  std::span<const CodePointGlyph> m_mapping;
  std::vector<std::uint64_t> m_groupStarts;  // a bit per entry that starts a group
  std::size_t m_groupCount = 0;
};
