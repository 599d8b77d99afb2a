// head, hhea, vhea, maxp and post, then the glyph counts and the hmtx / vmtx
// arrays once the cmap step has numbered the glyphs.
// Every font-unit value comes from the edition's em (FontMetrics.h). Every
// field left out below is 0.
#include "TtfBuilder.h"

void CTtfBuilder::PrepareHead(const EmMetrics& em) {
  m_head = HeadTable{};
  m_head.majorVersion = 1;
  m_head.minorVersion = 0;
  m_head.fontRevision = 0x00010000;
  m_head.checkSumAdjustment = 0;  // set in the serialised bytes, never here
  m_head.magicNumber = 0x5F0F3CF5;
  // Baseline at y = 0, left sidebearing point at x = 0, integer ppem only.
  m_head.flags = 0x000B;
  m_head.unitsPerEm = em.unitsPerEm;
  m_head.xMin = em.glyphBox.xMin;
  m_head.yMin = em.glyphBox.yMin;
  m_head.xMax = em.glyphBox.xMax;
  m_head.yMax = em.glyphBox.yMax;
  m_head.macStyle = 0;
  m_head.lowestRecPPEM = m_edition.size.pixels;  // the strike of the images' own size
  m_head.fontDirectionHint = 1;
  m_head.indexToLocFormat = 1;
  m_head.glyphDataFormat = 0;
}

void CTtfBuilder::PrepareHhea(const EmMetrics& em) {
  m_hhea = HheaTable{};
  m_hhea.majorVersion = 1;
  m_hhea.minorVersion = 0;
  m_hhea.ascender = em.ascender;
  m_hhea.descender = static_cast<std::int16_t>(-em.descender);
  m_hhea.lineGap = 0;
  m_hhea.advanceWidthMax = em.fullWidthAdvance;
  m_hhea.minLeftSideBearing = em.glyphBox.xMin;
  m_hhea.minRightSideBearing = static_cast<std::int16_t>(em.fullWidthAdvance - em.glyphBox.xMax);
  m_hhea.xMaxExtent = em.glyphBox.xMax;
  m_hhea.caretSlopeRise = 1;
  m_hhea.caretSlopeRun = 0;
  m_hhea.caretOffset = 0;
  m_hhea.metricDataFormat = 0;
  m_hhea.numberOfHMetrics = 0;  // numGlyphs, set once the glyphs are numbered
}

void CTtfBuilder::PrepareVhea(const EmMetrics& em) {
  m_vhea = VheaTable{};
  m_vhea.version = 0x00010000;
  m_vhea.ascent = em.ascender;
  m_vhea.descent = em.descender;  // positive here, unlike hhea's descender
  m_vhea.lineGap = 0;
  m_vhea.advanceHeightMax = static_cast<std::int16_t>(em.verticalAdvance);
  m_vhea.minTopSideBearing = 0;
  m_vhea.minBottomSideBearing = 0;
  m_vhea.yMaxExtent = static_cast<std::int16_t>(em.unitsPerEm);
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
void CTtfBuilder::PreparePost(const EmMetrics& em) {
  m_post = PostTable{};
  m_post.version = 0x00030000;
  m_post.italicAngle = 0;
  m_post.underlinePosition = em.underlinePosition;
  m_post.underlineThickness = em.underlineThickness;
  // 0 although every glyph of a width class has one advance: half-width and
  // full-width glyphs differ.
  m_post.isFixedPitch = 0;
  m_post.minMemType42 = 0;
  m_post.maxMemType42 = 0;
  m_post.minMemType1 = 0;
  m_post.maxMemType1 = 0;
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
void CTtfBuilder::PrepareMetrics(const GlyphNumbering& numbering, const EmMetrics& em) {
  LongMetric defaultHorizontal{};
  defaultHorizontal.advance = em.fullWidthAdvance;  // advanceWidth
  defaultHorizontal.sideBearing = 0;                // lsb
  m_hmtx.clear();
  m_hmtx.resize(numbering.NumGlyphs(), defaultHorizontal);

  LongMetric defaultVertical{};
  defaultVertical.advance = em.verticalAdvance;  // advanceHeight
  defaultVertical.sideBearing = 0;               // topSideBearing
  m_vmtx.clear();
  m_vmtx.resize(numbering.NumGlyphs(), defaultVertical);
}
