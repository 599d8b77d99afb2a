// A simple glyph is its header, endPtsOfContours, an empty instruction array,
// then one flag per point and the x and y steps from point to point. A pixel
// outline steps along one axis at a time, so at every point but a contour's
// first one of the two steps is zero and takes no byte.
#include "GlyfTable.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace {

// Adds one step along one axis to the point's flag and to the axis's
// coordinate array: none for no step, a byte for a short one (its size, the
// sign in the flag), two for a long one.
inline std::uint8_t* AddStep(int step, std::uint8_t shortVector, std::uint8_t sameOrPositive,
                             std::uint8_t& flag, std::uint8_t* at) {
  if (step == 0) {
    flag |= sameOrPositive;
  } else if (step >= -0xFF && step <= 0xFF) {
    flag |= shortVector | (step > 0 ? sameOrPositive : 0);
    *at++ = static_cast<std::uint8_t>(step > 0 ? step : -step);
  } else {
    PutBe16(at, static_cast<std::uint16_t>(step));
    at += 2;
  }
  return at;
}

// A run of equal flags is written as the flag with REPEAT_FLAG and a count of
// further repeats, where that is shorter: for runs of three and more. Pixel
// outlines have none (their steps take turns along x and y), so the flags
// are copied up to the next run.
std::uint8_t* WriteFlags(std::uint8_t* at, const std::uint8_t* flags, unsigned count) {
  constexpr unsigned MaxRun = 0x100;
  for (unsigned i = 0; i < count;) {
    unsigned run = i;
    while (run + 2 < count && !(flags[run] == flags[run + 1] && flags[run] == flags[run + 2])) ++run;
    if (run + 2 >= count) run = count;
    at = std::copy(flags + i, flags + run, at);
    if (run == count) break;
    unsigned length = 3;
    while (run + length < count && flags[run + length] == flags[run] && length < MaxRun) ++length;
    *at++ = flags[run] | REPEAT_FLAG;
    *at++ = static_cast<std::uint8_t>(length - 1);
    i = run + length;
  }
  return at;
}

}  // namespace

GlyphExtents OutlineExtents(const GlyphOutline& outline) {
  if (outline.pointCount == 0) return {};
  int xMin = outline.points[0].x, yMin = outline.points[0].y, xMax = xMin, yMax = yMin;
  for (unsigned i = 1; i < outline.pointCount; ++i) {
    const OutlinePoint point = outline.points[i];
    xMin = std::min<int>(xMin, point.x);
    yMin = std::min<int>(yMin, point.y);
    xMax = std::max<int>(xMax, point.x);
    yMax = std::max<int>(yMax, point.y);
  }
  return {static_cast<std::int16_t>(xMin), static_cast<std::int16_t>(yMin), static_cast<std::int16_t>(xMax),
          static_cast<std::int16_t>(yMax)};
}

std::size_t WriteSimpleGlyph(const GlyphOutline& outline, std::uint8_t* place) {
  return WriteSimpleGlyph(outline, OutlineExtents(outline), place);
}

std::size_t WriteSimpleGlyph(const GlyphOutline& outline, const GlyphExtents& extents, std::uint8_t* place) {
  if (outline.contourCount == 0) return 0;
  GlyphHeader header;
  header.numberOfContours = static_cast<std::int16_t>(outline.contourCount);
  header.xMin = extents.xMin;
  header.yMin = extents.yMin;
  header.xMax = extents.xMax;
  header.yMax = extents.yMax;
  std::memcpy(place, &header, sizeof header);
  std::uint8_t* at = place + sizeof header;
  for (unsigned c = 0; c < outline.contourCount; ++c, at += sizeof(BeUint16))
    PutBe16(at, outline.endPoints[c]);
  PutBe16(at, 0);  // instructionLength
  at += sizeof(BeUint16);

  // One pass works out every step; the flags are then run-length coded, and
  // the x and y arrays follow them.
  std::uint8_t flags[MaxOutlinePoints];
  std::uint8_t xSteps[2 * MaxOutlinePoints + 1];
  std::uint8_t ySteps[2 * MaxOutlinePoints + 1];
  std::uint8_t* x = xSteps;
  std::uint8_t* y = ySteps;
  OutlinePoint previous{0, 0};
  for (unsigned i = 0; i < outline.pointCount; ++i) {
    const OutlinePoint point = outline.points[i];
    std::uint8_t flag = ON_CURVE_POINT;
    x = AddStep(point.x - previous.x, X_SHORT_VECTOR, X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR, flag, x);
    y = AddStep(point.y - previous.y, Y_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR, flag, y);
    flags[i] = flag;
    previous = point;
  }
  at = WriteFlags(at, flags, outline.pointCount);
  at = std::copy(xSteps, x, at);
  at = std::copy(ySteps, y, at);
  const std::size_t length = static_cast<std::size_t>(at - place);
  assert(length <= MaxSimpleGlyphBytes);
  return length;
}

void CGlyfTableBuilder::AddGlyph(const GlyphOutline& outline) {
  const std::size_t start = m_glyf.size();
  const GlyphExtents extents = OutlineExtents(outline);
  const std::size_t length = WriteSimpleGlyph(outline, extents, m_record);
  m_glyf.insert(m_glyf.end(), m_record, m_record + length);
  if (length & 1) m_glyf.push_back(0);
  m_recordStarts.push_back(static_cast<std::uint32_t>(start));
  m_recordEnds.push_back(static_cast<std::uint32_t>(start + length));

  m_tables.glyphExtents.push_back(extents);
  if (outline.contourCount == 0) return;
  GlyphExtents& font = m_tables.fontExtents;
  if (m_tables.maxContours == 0) {
    font = extents;
  } else {
    font.xMin = std::min(font.xMin, extents.xMin);
    font.yMin = std::min(font.yMin, extents.yMin);
    font.xMax = std::max(font.xMax, extents.xMax);
    font.yMax = std::max(font.yMax, extents.yMax);
  }
  m_tables.maxPoints = std::max(m_tables.maxPoints, static_cast<std::uint16_t>(outline.pointCount));
  m_tables.maxContours = std::max(m_tables.maxContours, static_cast<std::uint16_t>(outline.contourCount));
}

GlyfAndLoca CGlyfTableBuilder::Finish() {
  GlyfAndLoca tables = std::move(m_tables);
  const std::size_t glyphCount = m_recordStarts.size();
  // Readers take an empty glyf for a font without outlines (FreeType calls
  // the face bitmap-only, OTS refuses the table): when no glyph has a
  // contour, the first glyph gets a record of none, its box and instruction
  // length all zero.
  if (m_glyf.empty() && glyphCount > 0) {
    constexpr std::size_t EmptyRecordLength = sizeof(GlyphHeader) + sizeof(BeUint16);
    m_glyf.assign(EmptyRecordLength, 0);
    m_recordEnds[0] = EmptyRecordLength;
    for (std::size_t g = 1; g < glyphCount; ++g) m_recordStarts[g] = m_recordEnds[g] = EmptyRecordLength;
  }
  // The records already stand at even offsets; short offsets are those
  // halved, and the last of them is the end of glyf.
  if (m_glyf.size() / 2 <= std::numeric_limits<std::uint16_t>::max()) {
    tables.indexToLocFormat = LocaFormat::Short;
    tables.loca.resize(sizeof(BeUint16) * (glyphCount + 1));
    for (std::size_t g = 0; g < glyphCount; ++g)
      PutBe16(&tables.loca[sizeof(BeUint16) * g], static_cast<std::uint16_t>(m_recordStarts[g] / 2));
    PutBe16(&tables.loca[sizeof(BeUint16) * glyphCount], static_cast<std::uint16_t>(m_glyf.size() / 2));
    tables.glyf = std::move(m_glyf);
  } else {
    constexpr std::size_t LongAlignment = 4;
    tables.indexToLocFormat = LocaFormat::Long;
    tables.loca.resize(sizeof(BeUint32) * (glyphCount + 1));
    std::size_t size = 0;
    for (std::size_t g = 0; g < glyphCount; ++g) {
      const std::size_t length = m_recordEnds[g] - m_recordStarts[g];
      size += (length + LongAlignment - 1) / LongAlignment * LongAlignment;
    }
    tables.glyf.assign(size, 0);
    std::size_t offset = 0;
    for (std::size_t g = 0; g < glyphCount; ++g) {
      PutBe32(&tables.loca[sizeof(BeUint32) * g], static_cast<std::uint32_t>(offset));
      std::copy(m_glyf.begin() + m_recordStarts[g], m_glyf.begin() + m_recordEnds[g],
                tables.glyf.begin() + offset);
      const std::size_t length = m_recordEnds[g] - m_recordStarts[g];
      offset += (length + LongAlignment - 1) / LongAlignment * LongAlignment;
    }
    PutBe32(&tables.loca[sizeof(BeUint32) * glyphCount], static_cast<std::uint32_t>(offset));
    m_glyf.clear();
  }
  m_recordStarts.clear();
  m_recordEnds.clear();
  m_tables = GlyfAndLoca{};
  return tables;
}
