// EBLC, EBSC and EBDT: the two bitmap strikes (12 and 13 ppem) sharing one set
// of images, and the scaled sizes drawn from the 12-ppem strike.
#pragma once

#include <cstdint>

#include "OpenType.h"

struct SbitLineMetrics {
  std::int8_t ascender;
  std::int8_t descender;
  std::uint8_t widthMax;
  std::int8_t caretSlopeNumerator;
  std::int8_t caretSlopeDenominator;
  std::int8_t caretOffset;
  std::int8_t minOriginSB;
  std::int8_t minAdvanceSB;
  std::int8_t maxBeforeBL;
  std::int8_t minAfterBL;
  std::int8_t pad1;
  std::int8_t pad2;
};
static_assert(sizeof(SbitLineMetrics) == 12);

// Shared by EBLC's index subtables (and read by EBDT's readers through them).
struct BigGlyphMetrics {
  std::uint8_t height;
  std::uint8_t width;
  std::int8_t horiBearingX;
  std::int8_t horiBearingY;
  std::uint8_t horiAdvance;
  std::int8_t vertBearingX;
  std::int8_t vertBearingY;
  std::uint8_t vertAdvance;
};
static_assert(sizeof(BigGlyphMetrics) == 8);

struct EblcHeader {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
  BeUint32 numSizes;
};
static_assert(sizeof(EblcHeader) == 8);

struct BitmapSizeTable {
  BeOffset32 indexSubTableArrayOffset;
  BeUint32 indexTablesSize;
  BeUint32 numberOfIndexSubTables;
  BeUint32 colorRef;
  SbitLineMetrics hori;
  SbitLineMetrics vert;
  BeUint16 startGlyphIndex;
  BeUint16 endGlyphIndex;
  std::uint8_t ppemX;
  std::uint8_t ppemY;
  std::uint8_t bitDepth;
  std::int8_t flags;
};
static_assert(sizeof(BitmapSizeTable) == 48);

constexpr unsigned BitmapSizeTableCapacity = 16;

struct EblcHead {
  EblcHeader header;
  BitmapSizeTable bitmapSizeTables[BitmapSizeTableCapacity];
};
static_assert(sizeof(EblcHead) == 8 + 16 * 48);

struct IndexSubTableArrayEntry {
  BeUint16 firstGlyphIndex;
  BeUint16 lastGlyphIndex;
  BeOffset32 additionalOffsetToIndexSubtable;
};
static_assert(sizeof(IndexSubTableArrayEntry) == 8);

// Index format 2: every glyph of the range has one image size and one set of
// big metrics.
struct IndexSubTableFormat2 {
  BeUint16 indexFormat;
  BeUint16 imageFormat;
  BeOffset32 imageDataOffset;
  BeUint32 imageSize;
  BigGlyphMetrics bigMetrics;
};
static_assert(sizeof(IndexSubTableFormat2) == 20);

// One strike's index data: the single-byte glyphs, then the double-byte ones.
struct StrikeIndexBlock {
  IndexSubTableArrayEntry indexSubTableArray[2];
  IndexSubTableFormat2 singleByteSubTable;
  IndexSubTableFormat2 doubleByteSubTable;
};
static_assert(sizeof(StrikeIndexBlock) == 56);

struct EbscHeader {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
  BeUint32 numSizes;
};
static_assert(sizeof(EbscHeader) == 8);

struct BitmapScale {
  SbitLineMetrics hori;
  SbitLineMetrics vert;
  std::uint8_t ppemX;
  std::uint8_t ppemY;
  std::uint8_t substitutePpemX;
  std::uint8_t substitutePpemY;
};
static_assert(sizeof(BitmapScale) == 28);

constexpr unsigned BitmapScaleCapacity = 32;

struct EbscTable {
  EbscHeader header;
  BitmapScale bitmapScales[BitmapScaleCapacity];
};
static_assert(sizeof(EbscTable) == 8 + 32 * 28);

struct EbdtHeader {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
};
static_assert(sizeof(EbdtHeader) == 4);

// The sizes offered by scaling the 12-ppem strike.
constexpr std::uint32_t ScaledSizeCount = 17;
extern const std::uint8_t ScaledSizes[ScaledSizeCount];
