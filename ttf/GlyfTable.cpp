// A simple glyph is its header, endPtsOfContours, an empty instruction array,
// then one flag per point and the x and y steps from point to point. A pixel
// outline steps along one axis at a time, so at every point but a contour's
// first one of the two steps is zero and takes no byte.
#include "GlyfTable.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The flag bits and the byte count of one step along one axis.
struct AxisStep {
  std::uint8_t flags;
  unsigned bytes;
};

AxisStep StepOf(int step, std::uint8_t shortVector, std::uint8_t sameOrPositive) {
  if (step == 0) return {sameOrPositive, 0};
  if (std::abs(step) <= 0xFF)
    return {static_cast<std::uint8_t>(shortVector | (step > 0 ? sameOrPositive : 0)), 1};
  return {0, 2};
}

std::uint8_t* WriteStep(std::uint8_t* at, int step, unsigned bytes) {
  if (bytes == 1) {
    *at = static_cast<std::uint8_t>(std::abs(step));
  } else if (bytes == 2) {
    PutBe16(at, static_cast<std::uint16_t>(step));
  }
  return at + bytes;
}

// A run of equal flags is written as the flag with REPEAT_FLAG and a count of
// further repeats, where that is shorter: for runs of three and more.
std::uint8_t* WriteFlags(std::uint8_t* at, const std::uint8_t* flags, unsigned count) {
  constexpr unsigned MaxRepeats = 0xFF;
  for (unsigned i = 0; i < count;) {
    unsigned run = 1;
    while (i + run < count && flags[i + run] == flags[i] && run <= MaxRepeats) ++run;
    if (run >= 3) {
      *at++ = flags[i] | REPEAT_FLAG;
      *at++ = static_cast<std::uint8_t>(run - 1);
    } else {
      for (unsigned k = 0; k < run; ++k) *at++ = flags[i];
    }
    i += run;
  }
  return at;
}

}  // namespace

GlyphExtents OutlineExtents(const GlyphOutline& outline) {
  if (outline.pointCount == 0) return {};
  GlyphExtents extents{std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::max(),
                       std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::min()};
  for (unsigned i = 0; i < outline.pointCount; ++i) {
    const OutlinePoint point = outline.points[i];
    extents.xMin = std::min(extents.xMin, point.x);
    extents.yMin = std::min(extents.yMin, point.y);
    extents.xMax = std::max(extents.xMax, point.x);
    extents.yMax = std::max(extents.yMax, point.y);
  }
  return extents;
}

std::size_t WriteSimpleGlyph(const GlyphOutline& outline, std::uint8_t* place) {
  if (outline.contourCount == 0) return 0;
  const GlyphExtents extents = OutlineExtents(outline);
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

  // The steps are worked out twice, for the flags and for the coordinates,
  // as keeping them would cost more than the subtractions.
  std::uint8_t flags[MaxOutlinePoints];
  OutlinePoint previous{0, 0};
  for (unsigned i = 0; i < outline.pointCount; ++i) {
    const OutlinePoint point = outline.points[i];
    const AxisStep x = StepOf(point.x - previous.x, X_SHORT_VECTOR, X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR);
    const AxisStep y = StepOf(point.y - previous.y, Y_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR);
    flags[i] = ON_CURVE_POINT | x.flags | y.flags;
    previous = point;
  }
  at = WriteFlags(at, flags, outline.pointCount);

  previous = {0, 0};
  for (unsigned i = 0; i < outline.pointCount; ++i) {
    const int step = outline.points[i].x - previous.x;
    at = WriteStep(at, step, StepOf(step, X_SHORT_VECTOR, X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR).bytes);
    previous.x = outline.points[i].x;
  }
  for (unsigned i = 0; i < outline.pointCount; ++i) {
    const int step = outline.points[i].y - previous.y;
    at = WriteStep(at, step, StepOf(step, Y_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR).bytes);
    previous.y = outline.points[i].y;
  }
  const std::size_t length = static_cast<std::size_t>(at - place);
  assert(length <= MaxSimpleGlyphBytes);
  return length;
}

void CGlyfTableBuilder::AddGlyph(const GlyphOutline& outline) {
  const std::size_t start = m_glyf.size();
  const std::size_t length = WriteSimpleGlyph(outline, m_record);
  m_glyf.insert(m_glyf.end(), m_record, m_record + length);
  if (length & 1) m_glyf.push_back(0);
  m_recordStarts.push_back(static_cast<std::uint32_t>(start));
  m_recordEnds.push_back(static_cast<std::uint32_t>(start + length));

  const GlyphExtents extents = OutlineExtents(outline);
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
