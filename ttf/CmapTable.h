// cmap: the code ranges, the glyph numbering and the two subtables.
#pragma once

#include <cstdint>

#include "OpenType.h"

struct SjisCodeRange {
  std::uint16_t start;
  std::uint16_t end;  // inclusive
};

// The Shift_JIS codes the font covers: 0x20..0x7E, 0xA0..0xDF, then for each
// lead byte 0x81..0x9F and 0xE0..0xFC its trail bytes 0x40..0x7E and 0x80..0xFC.
constexpr std::uint16_t SjisCodeRangeCount = 122;
extern const SjisCodeRange SjisCodeRanges[SjisCodeRangeCount];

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

// Macintosh Roman (format 0) and Windows ShiftJIS (format 4).
constexpr unsigned CmapEncodingRecordCount = 2;

struct CmapHead {
  CmapHeader header;
  EncodingRecord encodingRecords[CmapEncodingRecordCount];
};
static_assert(sizeof(CmapHead) == 20);

struct CmapFormat0 {
  BeUint16 format;
  BeUint16 length;
  BeUint16 language;
  std::uint8_t glyphIdArray[256];
};
static_assert(sizeof(CmapFormat0) == 262);

// One segment per code range, then the closing 0xFFFF segment.
constexpr unsigned Format4SegCount = SjisCodeRangeCount + 1;

struct CmapFormat4 {
  BeUint16 format;
  BeUint16 length;
  BeUint16 language;
  BeUint16 segCountX2;
  BeUint16 searchRange;
  BeUint16 entrySelector;
  BeUint16 rangeShift;
  BeUint16 endCode[Format4SegCount];
  BeUint16 reservedPad;
  BeUint16 startCode[Format4SegCount];
  BeUint16 idDelta[Format4SegCount];  // modulo 2^16
  BeUint16 idRangeOffset[Format4SegCount];
};
static_assert(sizeof(CmapFormat4) == 16 + 4 * 2 * Format4SegCount);
static_assert(sizeof(CmapFormat4) == 1000);

// The whole table: the subtables follow the encoding records in this order.
struct CmapTable {
  CmapHead head;
  CmapFormat0 format0;
  CmapFormat4 format4;
};
static_assert(sizeof(CmapTable) == 1282);

// The glyph numbering the cmap step makes: glyph 0 is .notdef, then the
// single-byte codes, then the double-byte ones, each in code order. The later
// steps size and index their tables by it.
struct GlyphNumbering {
  std::uint16_t firstSingleByteGlyphId = 0;
  std::uint16_t lastSingleByteGlyphId = 0;
  std::uint16_t firstDoubleByteGlyphId = 0;
  std::uint16_t lastGlyphId = 0;

  std::uint32_t SingleByteGlyphCount() const { return lastSingleByteGlyphId - firstSingleByteGlyphId + 1u; }
  std::uint32_t DoubleByteGlyphCount() const { return lastGlyphId - firstDoubleByteGlyphId + 1u; }
  std::uint32_t NumGlyphs() const { return lastGlyphId + 1u; }
};
