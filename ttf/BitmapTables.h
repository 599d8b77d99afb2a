// EBLC, EBSC and EBDT: the two bitmap strikes (N and N + 1 ppem, 12 and 13
// for the 12-dot font) sharing one set of images, and the sizes offered by
// scaling the first.
#pragma once

#include <cstdint>

#include "FontSize.h"
#include "OpenType.h"

// The images of the 12-dot font: ImageHeight rows each, SingleByteImageWidth
// or DoubleByteImageWidth pixels wide, drawn for ImagePpem, the size of the
// first strike. A font of another size has its own (FontSize.h).
constexpr std::uint8_t ImagePpem = TwelveDots.pixels;
constexpr std::uint8_t ImageHeight = TwelveDots.pixels;
constexpr std::uint8_t SingleByteImageWidth = TwelveDots.HalfWidth();
constexpr std::uint8_t DoubleByteImageWidth = TwelveDots.FullWidth();

// Byte fields that start at 0, so a strike or a scale names only the values
// it sets.
struct SbitLineMetrics {
  std::int8_t ascender = 0;
  std::int8_t descender = 0;
  std::uint8_t widthMax = 0;
  std::int8_t caretSlopeNumerator = 0;
  std::int8_t caretSlopeDenominator = 0;
  std::int8_t caretOffset = 0;
  std::int8_t minOriginSB = 0;
  std::int8_t minAdvanceSB = 0;
  std::int8_t maxBeforeBL = 0;
  std::int8_t minAfterBL = 0;
  std::int8_t pad1 = 0;
  std::int8_t pad2 = 0;
};
static_assert(sizeof(SbitLineMetrics) == 12);

// Shared by EBLC's index subtables (and read by EBDT's readers through them).
struct BigGlyphMetrics {
  std::uint8_t height = 0;
  std::uint8_t width = 0;
  std::int8_t horiBearingX = 0;
  std::int8_t horiBearingY = 0;
  std::uint8_t horiAdvance = 0;
  std::int8_t vertBearingX = 0;
  std::int8_t vertBearingY = 0;
  std::uint8_t vertAdvance = 0;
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

// N ppem, the images' own size, and N + 1 ppem.
constexpr unsigned StrikeCount = 2;

struct EblcTable {
  EblcHeader header;
  BitmapSizeTable bitmapSizeTables[StrikeCount];
  StrikeIndexBlock indexBlocks[StrikeCount];
};
static_assert(sizeof(EblcTable) == 216);

// Where the two blocks of images lie in EBDT's image array, which follows
// its header: the single-byte glyphs, then the double-byte ones and the
// vertical forms.
struct ImageBlocks {
  std::uint32_t singleByteOffset = 0;
  std::uint32_t singleByteSize = 0;
  std::uint32_t doubleByteOffset = 0;
  std::uint32_t doubleByteSize = 0;
  // Bytes of one image in each block.
  std::uint32_t singleByteImageSize = 0;
  std::uint32_t doubleByteImageSize = 0;
};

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

// The sizes the 12-dot font offers by scaling its 12-ppem strike.
constexpr std::uint32_t ScaledSizeCount = 17;
extern const std::uint8_t ScaledSizes[ScaledSizeCount];

// The sizes a font of `size` offers by scaling its first strike: for 12
// pixels the list above; for another size each of them scaled by N/12 and
// rounded, once, leaving out the strikes' own sizes and those beyond a byte.
// Ascending; returns how many it wrote, at most ScaledSizeCount.
unsigned ScaledSizesFor(const FontSize& size, std::uint8_t (&sizes)[ScaledSizeCount]);

// The scale that offers `ppem` by scaling the strike `source`: the strike's
// ascender scaled to `ppem` and rounded half up, the rest of the cell below
// the baseline. A font of one size scales its first strike; a font of
// several sizes each scaled size from the strike nearest below it.
BitmapScale ScaleOfStrike(const BitmapSizeTable& source, std::uint8_t ppem);

// Room for the most scales a font has; header.numSizes says how many of
// them the file holds.
struct EbscTable {
  EbscHeader header;
  BitmapScale bitmapScales[ScaledSizeCount];
};
static_assert(sizeof(EbscTable) == 484);

struct EbdtHeader {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
};
static_assert(sizeof(EbdtHeader) == 4);
