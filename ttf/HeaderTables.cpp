// head, hhea, vhea, maxp, post and OS/2, then the glyph counts and the hmtx /
// vmtx arrays once the cmap steps have numbered the glyphs.
// The em and the extents they share are in FontMetrics.h. Every field left
// out below is 0.
#include <algorithm>
#include <iterator>

#include "TtfBuilder.h"

void CTtfBuilder::PrepareHead() {
  m_head = HeadTable{};
  m_head.majorVersion = 1;
  m_head.minorVersion = 0;
  m_head.fontRevision = 0x00010000;
  m_head.checkSumAdjustment = 0;  // set in the serialised bytes, never here
  m_head.magicNumber = 0x5F0F3CF5;
  // Baseline at y = 0, left sidebearing point at x = 0, integer ppem only.
  m_head.flags = 0x000B;
  m_head.unitsPerEm = UnitsPerEm;
  m_head.xMin = 0;
  // One unit short of the descender (-36); fonts already installed carry -35,
  // and the file stays byte for byte what they are.
  m_head.yMin = -(Descender - 1);
  m_head.xMax = UnitsPerEm - 1;
  m_head.yMax = Ascender;
  m_head.macStyle = 0;
  m_head.lowestRecPPEM = 12;
  m_head.fontDirectionHint = 1;
  m_head.indexToLocFormat = 1;
  m_head.glyphDataFormat = 0;
}

void CTtfBuilder::PrepareHhea() {
  m_hhea = HheaTable{};
  m_hhea.majorVersion = 1;
  m_hhea.minorVersion = 0;
  m_hhea.ascender = Ascender;
  m_hhea.descender = -Descender;
  m_hhea.lineGap = 0;
  m_hhea.advanceWidthMax = FullWidthAdvance;
  m_hhea.minLeftSideBearing = 0;
  m_hhea.minRightSideBearing = 1;
  m_hhea.xMaxExtent = UnitsPerEm - 1;
  m_hhea.caretSlopeRise = 1;
  m_hhea.caretSlopeRun = 0;
  m_hhea.caretOffset = 0;
  m_hhea.metricDataFormat = 0;
  m_hhea.numberOfHMetrics = 0;  // numGlyphs, set once the glyphs are numbered
}

void CTtfBuilder::PrepareVhea() {
  m_vhea = VheaTable{};
  m_vhea.version = 0x00010000;
  m_vhea.ascent = Ascender;
  m_vhea.descent = Descender;  // positive here, unlike hhea's descender
  m_vhea.lineGap = 0;
  m_vhea.advanceHeightMax = VerticalAdvance;
  m_vhea.minTopSideBearing = 0;
  m_vhea.minBottomSideBearing = 0;
  m_vhea.yMaxExtent = UnitsPerEm;
  m_vhea.caretSlopeRise = 0;
  m_vhea.caretSlopeRun = 1;
  m_vhea.caretOffset = 0;
  m_vhea.metricDataFormat = 0;
  m_vhea.numOfLongVerMetrics = 0;  // numGlyphs, set once the glyphs are numbered
}

// The font has no outlines, yet readers expect a version 1.0 maxp with these
// limits filled in.
void CTtfBuilder::PrepareMaxp() {
  m_maxp = MaxpTable{};
  m_maxp.version = 0x00010000;
  m_maxp.numGlyphs = 0;  // set once the glyphs are numbered
  m_maxp.maxPoints = 202;
  m_maxp.maxContours = 25;
  m_maxp.maxCompositePoints = 99;
  m_maxp.maxCompositeContours = 6;
  m_maxp.maxZones = 2;
  m_maxp.maxTwilightPoints = 16;
  m_maxp.maxStorage = 4096;
  m_maxp.maxFunctionDefs = 150;
  m_maxp.maxInstructionDefs = 0;
  m_maxp.maxStackElements = 1024;
  m_maxp.maxSizeOfInstructions = 357;
  m_maxp.maxComponentElements = 1;
  m_maxp.maxComponentDepth = 1;
}

// Version 3.0: no glyph names.
void CTtfBuilder::PreparePost() {
  m_post = PostTable{};
  m_post.version = 0x00030000;
  m_post.italicAngle = 0;
  m_post.underlinePosition = -17;
  m_post.underlineThickness = 19;
  // 0 although every glyph of a width class has one advance: half-width and
  // full-width glyphs differ.
  m_post.isFixedPitch = 0;
  m_post.minMemType42 = 0;
  m_post.maxMemType42 = 0;
  m_post.minMemType1 = 0;
  m_post.maxMemType1 = 0;
}

void CTtfBuilder::PrepareOs2() {
  static constexpr std::uint8_t Panose[10] = {2, 11, 6, 9, 7, 2, 5, 8, 2, 4};

  m_os2 = Os2Table{};
  m_os2.version = 1;
  m_os2.xAvgCharWidth = HalfWidthAdvance;
  m_os2.usWeightClass = 400;
  m_os2.usWidthClass = 5;
  m_os2.fsType = 0;
  m_os2.ySubscriptXSize = 128;
  m_os2.ySubscriptYSize = 128;
  m_os2.ySubscriptXOffset = 0;
  m_os2.ySubscriptYOffset = 92;
  m_os2.ySuperscriptXSize = 128;
  m_os2.ySuperscriptYSize = 128;
  m_os2.ySuperscriptXOffset = 0;
  m_os2.ySuperscriptYOffset = Ascender;
  m_os2.yStrikeoutSize = 13;
  m_os2.yStrikeoutPosition = 66;
  m_os2.sFamilyClass = 0;
  std::copy(std::begin(Panose), std::end(Panose), m_os2.panose);
  m_os2.ulUnicodeRange1 = 0;
  m_os2.ulUnicodeRange2 = 0;
  m_os2.ulUnicodeRange3 = 0;
  m_os2.ulUnicodeRange4 = 0;
  m_os2.achVendID = "Ruk ";
  m_os2.fsSelection = 0x0040;  // REGULAR
  // The first and last Shift_JIS codes of the character map.
  m_os2.usFirstCharIndex = 0x0020;
  m_os2.usLastCharIndex = 0xFCFC;
  m_os2.sTypoAscender = Ascender;
  m_os2.sTypoDescender = -Descender;
  m_os2.sTypoLineGap = 0;
  m_os2.usWinAscent = Ascender;
  m_os2.usWinDescent = Descender;
  m_os2.ulCodePageRange1 = 0x00020000;  // bit 17: JIS/Japan
  m_os2.ulCodePageRange2 = 0;
}

// Every glyph has a full metrics entry in both tables, so the long-metric
// counts equal numGlyphs and no bearing-only array follows.
void CTtfBuilder::PrepareGlyphCounts(const GlyphNumbering& numbering) {
  m_maxp.numGlyphs = static_cast<std::uint16_t>(numbering.NumGlyphs());
  m_vhea.numOfLongVerMetrics = m_maxp.numGlyphs;
  m_hhea.numberOfHMetrics = m_maxp.numGlyphs;
}

// Every glyph starts full width; AddGlyph narrows the single-byte glyphs it
// places. One resize with a fill value, never entry by entry.
void CTtfBuilder::PrepareMetrics(const GlyphNumbering& numbering) {
  LongMetric defaultHorizontal{};
  defaultHorizontal.advance = FullWidthAdvance;  // advanceWidth
  defaultHorizontal.sideBearing = 0;             // lsb
  m_hmtx.clear();
  m_hmtx.resize(numbering.NumGlyphs(), defaultHorizontal);

  LongMetric defaultVertical{};
  defaultVertical.advance = VerticalAdvance;  // advanceHeight
  defaultVertical.sideBearing = 0;            // topSideBearing
  m_vmtx.clear();
  m_vmtx.resize(numbering.NumGlyphs(), defaultVertical);
}
