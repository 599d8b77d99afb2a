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

constexpr unsigned EncodingRecordCapacity = 32;

struct CmapHead {
  CmapHeader header;
  EncodingRecord encodingRecords[EncodingRecordCapacity];
};
static_assert(sizeof(CmapHead) == 4 + 32 * 8);

struct CmapFormat0 {
  BeUint16 format;
  BeUint16 length;
  BeUint16 language;
  std::uint8_t glyphIdArray[256];
};
static_assert(sizeof(CmapFormat0) == 262);

// The first 14 bytes of the format-4 subtable; its four arrays are growable.
struct CmapFormat4Head {
  BeUint16 format;
  BeUint16 length;
  BeUint16 language;
  BeUint16 segCountX2;
  BeUint16 searchRange;
  BeUint16 entrySelector;
  BeUint16 rangeShift;
};
static_assert(sizeof(CmapFormat4Head) == 14);
