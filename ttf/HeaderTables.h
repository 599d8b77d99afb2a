// head, hhea, vhea, maxp and post, and the hmtx / vmtx entries.
#pragma once

#include "OpenType.h"

// Lays out font header tables and metric entries as byte-exact big-endian records, so field order
// and width are the file format itself and the size assertions guard against padding.
struct HeadTable {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
  BeFixed fontRevision;
  // Computed over the whole font with this field at zero, so it has to be filled in after every
  // other byte is final.
  BeUint32 checkSumAdjustment;
  BeUint32 magicNumber;
  BeUint16 flags;
  BeUint16 unitsPerEm;
  // Plain bytes get no byte-order help from a type: the most significant goes first.
  std::uint8_t created[8];
  std::uint8_t modified[8];
  BeInt16 xMin;
  BeInt16 yMin;
  BeInt16 xMax;
  BeInt16 yMax;
  BeUint16 macStyle;
  BeUint16 lowestRecPPEM;
  BeInt16 fontDirectionHint;
  // Must agree with how loca is written: 0 for 16-bit halved offsets, 1 for 32-bit ones.
  BeInt16 indexToLocFormat;
  BeInt16 glyphDataFormat;
};
// The fields add up to 54, not a multiple of 4, so a member with 4-byte alignment would round the
// size to 56 and fail here.
static_assert(sizeof(HeadTable) == 54);

struct HheaTable {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
  BeInt16 ascender;
  BeInt16 descender;
  BeInt16 lineGap;
  BeUint16 advanceWidthMax;
  BeInt16 minLeftSideBearing;
  BeInt16 minRightSideBearing;
  BeInt16 xMaxExtent;
  BeInt16 caretSlopeRise;
  BeInt16 caretSlopeRun;
  BeInt16 caretOffset;
  BeInt16 reserved[4];
  BeInt16 metricDataFormat;
  // Counts the full LongMetric entries in hmtx; later glyphs repeat the last advance and store
  // only a bearing. With 10 glyphs and 3 here, hmtx takes 3 * 4 + 7 * 2 = 26 bytes.
  BeUint16 numberOfHMetrics;
};
static_assert(sizeof(HheaTable) == 36);

struct VheaTable {
  BeFixed version;
  BeInt16 ascent;
  BeInt16 descent;
  BeInt16 lineGap;
  BeInt16 advanceHeightMax;
  BeInt16 minTopSideBearing;
  BeInt16 minBottomSideBearing;
  BeInt16 yMaxExtent;
  BeInt16 caretSlopeRise;
  BeInt16 caretSlopeRun;
  BeInt16 caretOffset;
  BeInt16 reserved[4];
  BeInt16 metricDataFormat;
  // Plays the same part for vmtx.
  BeUint16 numOfLongVerMetrics;
};
static_assert(sizeof(VheaTable) == 36);

struct MaxpTable {
  // Version 1.0 has all 32 bytes; version 0.5 stops after numGlyphs, at 6.
  BeFixed version;
  BeUint16 numGlyphs;
  BeUint16 maxPoints;
  BeUint16 maxContours;
  BeUint16 maxCompositePoints;
  BeUint16 maxCompositeContours;
  BeUint16 maxZones;
  BeUint16 maxTwilightPoints;
  BeUint16 maxStorage;
  BeUint16 maxFunctionDefs;
  BeUint16 maxInstructionDefs;
  BeUint16 maxStackElements;
  BeUint16 maxSizeOfInstructions;
  BeUint16 maxComponentElements;
  BeUint16 maxComponentDepth;
};
static_assert(sizeof(MaxpTable) == 32);

struct PostTable {
  BeFixed version;
  BeFixed italicAngle;
  BeInt16 underlinePosition;
  BeInt16 underlineThickness;
  BeUint32 isFixedPitch;
  BeUint32 minMemType42;
  BeUint32 maxMemType42;
  BeUint32 minMemType1;
  BeUint32 maxMemType1;
};
static_assert(sizeof(PostTable) == 32);

// One hmtx entry (advanceWidth, lsb) or vmtx entry (advanceHeight,
// topSideBearing): both are a 16-bit advance and a 16-bit bearing.
struct LongMetric {
  BeUint16 advance;
  BeInt16 sideBearing;
};
static_assert(sizeof(LongMetric) == 4);
