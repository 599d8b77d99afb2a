// The outline edition: every glyph's image traced into a glyf outline, and
// what the outlines decide in head, hhea, vhea, maxp, hmtx and vmtx.
//
// The outlines are made from the images in the strikes' image array, so an
// outline is always exactly its bitmap: each pixel a square of the em's
// units per pixel, the cell's top-left pixel at x = 0 and the baseline two
// rows above the cell's bottom. The advances stay the bitmap editions', on
// this em; a glyph's left side bearing is its outline's xMin, its top side
// bearing the distance from the ascender to its yMax, as a vertical layout
// that puts the origin on the ascender line expects.
#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "GlyphOutline.h"
#include "TtfBuilder.h"

namespace {

// maxp 1.0 of glyphs without instructions or components: only the outlines'
// maxima, and the one zone every glyph has.
void SetOutlineMaxima(MaxpTable& maxp, const GlyfAndLoca& glyf) {
  maxp.maxPoints = glyf.maxPoints;
  maxp.maxContours = glyf.maxContours;
  maxp.maxCompositePoints = 0;
  maxp.maxCompositeContours = 0;
  maxp.maxZones = 1;
  maxp.maxTwilightPoints = 0;
  maxp.maxStorage = 0;
  maxp.maxFunctionDefs = 0;
  maxp.maxInstructionDefs = 0;
  maxp.maxStackElements = 0;
  maxp.maxSizeOfInstructions = 0;
  maxp.maxComponentElements = 0;
  maxp.maxComponentDepth = 0;
}

// The parts the glyphs are traced in: one per processor, up to a few, and
// none smaller than a few thousand glyphs, whose thread would cost more
// than it saves.
unsigned TracingParts(std::uint32_t numGlyphs) {
  constexpr unsigned MaxParts = 4;
  constexpr std::uint32_t LeastGlyphsPerPart = 2048;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return std::max(1u,
                  std::min({MaxParts, processors, static_cast<unsigned>(numGlyphs / LeastGlyphsPerPart)}));
}

}  // namespace

void CTtfBuilder::LayOutOutlines(PlacedGlyphTables& placed) const {
  auto& outlined = placed.outlined.emplace();
  const EmMetrics& em = m_edition.em;
  const FontSize& size = m_edition.size;
  const OutlineScale scale{static_cast<unsigned>(em.unitsPerEm / size.Pixels()), size.Descent()};

  // The image AddGlyph placed for a glyph, in the strikes' image array.
  auto pixelsOf = [this, &size](std::uint32_t glyphId) {
    const bool singleByte = glyphId <= m_numbering.lastSingleByteGlyphId;
    const std::uint32_t slotSize =
        singleByte ? m_imageBlocks.singleByteImageSize : m_imageBlocks.doubleByteImageSize;
    const std::uint32_t slotPosition =
        (singleByte ? m_imageBlocks.singleByteOffset : m_imageBlocks.doubleByteOffset) +
        slotSize * (glyphId -
                    (singleByte ? m_numbering.firstSingleByteGlyphId : m_numbering.firstDoubleByteGlyphId));
    return ReadFormat5Image(m_imageArray.data() + slotPosition,
                            singleByte ? size.HalfWidth() : size.FullWidth(), size.Pixels());
  };
  // Tracing is most of what the outline edition costs, and each glyph's
  // outline is its own: the glyphs are traced in parts at once, each part
  // into a glyf builder of its own, which the first then takes in order.
  const std::uint32_t numGlyphs = m_numbering.NumGlyphs();
  const unsigned parts = TracingParts(numGlyphs);
  // Every part's room is made here, before the threads start: memory a
  // thread takes comes from an arena of its own, which is mapped for it and
  // unmapped again, and every unmapping in a program that has run on
  // several processors interrupts each of them.
  std::vector<CGlyfTableBuilder> partTables(parts);
  std::vector<std::unique_ptr<GlyphOutline>> outlines(parts);
  auto partStart = [&](unsigned part) {
    return static_cast<std::uint32_t>(std::uint64_t{numGlyphs} * part / parts);
  };
  for (unsigned part = 0; part < parts; ++part) {
    // The first part takes every glyph in the end.
    partTables[part].Reserve(part == 0 ? numGlyphs : partStart(part + 1) - partStart(part));
    // One outline serves every glyph of a part: it has room for the largest.
    outlines[part] = std::make_unique<GlyphOutline>();
  }
  auto tracePart = [&](unsigned part) {
    CGlyfTableBuilder& glyf = partTables[part];
    GlyphOutline& outline = *outlines[part];
    for (std::uint32_t glyphId = partStart(part); glyphId < partStart(part + 1); ++glyphId) {
      outline.contourCount = outline.pointCount = 0;
      // A glyph that received no image is blank, and .notdef has none.
      if (glyphId != 0 && m_glyphPlaced[glyphId]) TraceGlyphOutline(pixelsOf(glyphId), scale, outline);
      glyf.AddGlyph(outline);
    }
  };
  {
    std::vector<std::future<void>> others;
    others.reserve(parts);
    for (unsigned part = 1; part < parts; ++part) {
      try {
        others.push_back(std::async(std::launch::async, tracePart, part));
      } catch (const std::system_error&) {
        tracePart(part);  // no thread to be had: the part is traced here
      }
    }
    tracePart(0);
    for (std::future<void>& other : others) other.get();
  }
  for (unsigned part = 1; part < parts; ++part) partTables[0].Append(partTables[part]);
  outlined.glyf = partTables[0].Finish();
  const GlyfAndLoca& tables = outlined.glyf;

  outlined.hmtx = m_hmtx;
  outlined.vmtx = m_vmtx;
  // hhea's and vhea's extremes are over the glyphs with contours, as
  // readers that recompute them take them; with no contour at all, 0.
  bool anyContour = false;
  std::int32_t minLeft = 0, minRight = 0, maxExtent = 0;
  std::int32_t minTop = 0, minBottom = 0, maxVerticalExtent = 0;
  for (std::uint32_t glyphId = 0; glyphId < numGlyphs; ++glyphId) {
    const GlyphExtents& box = tables.glyphExtents[glyphId];
    const bool inked = box != GlyphExtents{};
    const std::int16_t topSideBearing = inked ? static_cast<std::int16_t>(em.ascender - box.yMax) : 0;
    outlined.hmtx[glyphId].sideBearing = box.xMin;
    outlined.vmtx[glyphId].sideBearing = topSideBearing;
    if (!inked) continue;
    const std::int32_t advance = outlined.hmtx[glyphId].advance;
    const std::int32_t advanceHeight = outlined.vmtx[glyphId].advance;
    const std::int32_t left = box.xMin, right = advance - box.xMax, extent = box.xMax;
    const std::int32_t top = topSideBearing, bottom = advanceHeight - topSideBearing - (box.yMax - box.yMin);
    const std::int32_t verticalExtent = topSideBearing + (box.yMax - box.yMin);
    if (!anyContour) {
      minLeft = left, minRight = right, maxExtent = extent;
      minTop = top, minBottom = bottom, maxVerticalExtent = verticalExtent;
      anyContour = true;
    }
    minLeft = std::min(minLeft, left), minRight = std::min(minRight, right),
    maxExtent = std::max(maxExtent, extent);
    minTop = std::min(minTop, top), minBottom = std::min(minBottom, bottom);
    maxVerticalExtent = std::max(maxVerticalExtent, verticalExtent);
  }

  outlined.head = m_head;
  outlined.head.xMin = tables.fontExtents.xMin;
  outlined.head.yMin = tables.fontExtents.yMin;
  outlined.head.xMax = tables.fontExtents.xMax;
  outlined.head.yMax = tables.fontExtents.yMax;
  outlined.head.indexToLocFormat = static_cast<std::int16_t>(tables.indexToLocFormat);

  outlined.hhea = m_hhea;
  outlined.hhea.minLeftSideBearing = static_cast<std::int16_t>(minLeft);
  outlined.hhea.minRightSideBearing = static_cast<std::int16_t>(minRight);
  outlined.hhea.xMaxExtent = static_cast<std::int16_t>(maxExtent);

  outlined.vhea = m_vhea;
  outlined.vhea.minTopSideBearing = static_cast<std::int16_t>(minTop);
  outlined.vhea.minBottomSideBearing = static_cast<std::int16_t>(minBottom);
  outlined.vhea.yMaxExtent = static_cast<std::int16_t>(maxVerticalExtent);

  outlined.maxp = m_maxp;
  SetOutlineMaxima(outlined.maxp, tables);
}
