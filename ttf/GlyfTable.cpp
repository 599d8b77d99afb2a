// A simple glyph is its header, endPtsOfContours, an empty instruction array,
// then one flag per point and the x and y steps from point to point. A pixel
// outline steps along one axis at a time, so at every point but a contour's
// first one of the two steps is zero and takes no byte.
#include "GlyfTable.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// Eight 16-bit lanes, four points' x and y in turn: the steps of a glyph
// are worked out four points at a time, on the compiler's vectors.
typedef std::int16_t Lanes __attribute__((vector_size(16)));
typedef std::uint16_t UnsignedLanes __attribute__((vector_size(16)));
constexpr unsigned LaneCount = sizeof(Lanes) / sizeof(std::int16_t);
constexpr unsigned PointsPerLanes = LaneCount / 2;

// The coordinates of an outline, x and y in turn, after two zeros (the
// first step starts at 0, 0), and padded to whole lanes with copies of the
// last point, which change no extent.
struct LaneCoordinates {
  std::int16_t values[2 + 2 * MaxOutlinePoints + LaneCount];
};

// What one step is in glyf: its flag bits and its length in the
// coordinate array (the low and high byte of `info`), and the bytes to
// store, in memory order, of which the first `length` count: a short
// step's size, or a long step big-endian.
struct StepCodes {
  std::uint16_t info[2 * MaxOutlinePoints + LaneCount];
  std::uint16_t bytes[2 * MaxOutlinePoints + LaneCount];
};

// Each step's codes, and the extents of the points. A step of none sets
// the axis's SAME bit; one of 1 to 255 its SHORT bit, and SAME when
// positive; a longer one neither.
GlyphExtents CodeSteps(const OutlinePoint* points, unsigned count, LaneCoordinates& coordinates,
                       StepCodes& codes) {
  const unsigned laneBlocks = (count + PointsPerLanes - 1) / PointsPerLanes;
  std::int16_t* const values = coordinates.values;
  values[0] = values[1] = 0;
  std::memcpy(values + 2, points, sizeof(OutlinePoint) * count);
  for (unsigned i = count; i < laneBlocks * PointsPerLanes; ++i) {
    values[2 + 2 * i] = points[count - 1].x;
    values[3 + 2 * i] = points[count - 1].y;
  }
  static_assert(sizeof(OutlinePoint) == 2 * sizeof(std::int16_t) && offsetof(OutlinePoint, y) == 2);

  const Lanes shortVector = {X_SHORT_VECTOR, Y_SHORT_VECTOR, X_SHORT_VECTOR, Y_SHORT_VECTOR,
                             X_SHORT_VECTOR, Y_SHORT_VECTOR, X_SHORT_VECTOR, Y_SHORT_VECTOR};
  const Lanes sameOrPositive = {X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR,
                                X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR,
                                X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR,
                                X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR, Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR};
  Lanes lowest, highest;
  std::memcpy(&lowest, values + 2, sizeof lowest);
  highest = lowest;
  for (unsigned block = 0; block < laneBlocks; ++block) {
    Lanes current, previous;
    std::memcpy(&current, values + 2 + LaneCount * block, sizeof current);
    std::memcpy(&previous, values + LaneCount * block, sizeof previous);
    const Lanes lower = current < lowest;
    const Lanes higher = current > highest;
    lowest = (current & lower) | (lowest & ~lower);
    highest = (current & higher) | (highest & ~higher);

    const Lanes step = current - previous;
    const Lanes sign = step >> 15;
    const Lanes magnitude = (step ^ sign) - sign;
    const Lanes isShort = std::bit_cast<UnsignedLanes>(magnitude) - 1 < 0xFF;
    const Lanes isSame = std::bit_cast<UnsignedLanes>(step) <= 0xFF;
    const Lanes isLong = std::bit_cast<UnsignedLanes>(magnitude) > 0xFF;
    const Lanes isStep = step != 0;
    const Lanes length = -(isStep + isLong);
    const Lanes info = (isShort & shortVector) | (isSame & sameOrPositive) | (length << 8);
    const UnsignedLanes asUnsigned = std::bit_cast<UnsignedLanes>(step);
    Lanes shortBytes = magnitude;
    Lanes longBytes = step;
    if constexpr (std::endian::native == std::endian::little) {
      longBytes = std::bit_cast<Lanes>(asUnsigned >> 8) | (step << 8);
    } else {
      shortBytes = magnitude << 8;
    }
    const Lanes bytes = (shortBytes & isShort) | (longBytes & ~isShort);
    std::memcpy(codes.info + LaneCount * block, &info, sizeof info);
    std::memcpy(codes.bytes + LaneCount * block, &bytes, sizeof bytes);
  }
  GlyphExtents extents{lowest[0], lowest[1], highest[0], highest[1]};
  for (unsigned lane = 2; lane < LaneCount; lane += 2) {
    extents.xMin = std::min<std::int16_t>(extents.xMin, lowest[lane]);
    extents.yMin = std::min<std::int16_t>(extents.yMin, lowest[lane + 1]);
    extents.xMax = std::max<std::int16_t>(extents.xMax, highest[lane]);
    extents.yMax = std::max<std::int16_t>(extents.yMax, highest[lane + 1]);
  }
  return extents;
}

// A run of equal flags is written as the flag with REPEAT_FLAG and a count of
// further repeats, where that is shorter: for runs of three and more. Pixel
// outlines seldom have one (their steps take turns along x and y, save where
// one contour ends and the next begins): the glyph writer comes here only
// for an outline that has one.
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

// Whether three flags in a row are equal, so that WriteFlags codes a run:
// eight starts at a time, as the bytes of a word, where a zero byte of
// (a ^ b) | (a ^ c) is a run (the carries of the zero-byte test mark
// bytes above a zero wrongly, but never one without a zero below it).
bool HasRunOfThree(const std::uint8_t* flags, unsigned count) {
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  std::uint64_t runs = 0;
  unsigned i = 0;
  for (; i + 10 <= count; i += 8) {
    std::uint64_t first, second, third;
    std::memcpy(&first, flags + i, sizeof first);
    std::memcpy(&second, flags + i + 1, sizeof second);
    std::memcpy(&third, flags + i + 2, sizeof third);
    const std::uint64_t differences = (first ^ second) | (first ^ third);
    runs |= (differences - Ones) & ~differences & (Ones << 7);
  }
  for (; i + 2 < count; ++i) runs |= (flags[i] == flags[i + 1]) & (flags[i] == flags[i + 2]);
  return runs != 0;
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
  GlyphExtents extents;
  return WriteSimpleGlyph(outline, place, extents);
}

std::size_t WriteSimpleGlyph(const GlyphOutline& outline, std::uint8_t* place, GlyphExtents& extents) {
  extents = {};
  if (outline.contourCount == 0) return 0;
  const unsigned count = outline.pointCount;
  LaneCoordinates coordinates;
  StepCodes codes;
  extents = CodeSteps(outline.points, count, coordinates, codes);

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

  // The flags and the x steps go to their places as they stand when no run
  // of flags is coded, the y steps aside, to follow them. Each step stores
  // two bytes and moves on by its length.
  std::uint8_t* const flags = at;
  std::uint8_t* const xSteps = flags + count;
  std::uint8_t ySteps[2 * MaxOutlinePoints + 1];
  std::uint8_t* x = xSteps;
  std::uint8_t* y = ySteps;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned xInfo = codes.info[2 * i], yInfo = codes.info[2 * i + 1];
    std::memcpy(x, &codes.bytes[2 * i], sizeof(std::uint16_t));
    std::memcpy(y, &codes.bytes[2 * i + 1], sizeof(std::uint16_t));
    x += xInfo >> 8;
    y += yInfo >> 8;
    flags[i] = static_cast<std::uint8_t>(ON_CURVE_POINT | ((xInfo | yInfo) & 0xFF));
  }
  at = x;
  if (HasRunOfThree(flags, count)) [[unlikely]] {
    // The coded flags are shorter: the x steps move up behind them.
    std::uint8_t uncoded[MaxOutlinePoints];
    std::copy(flags, flags + count, uncoded);
    std::uint8_t* const codedEnd = WriteFlags(flags, uncoded, count);
    at = std::copy(xSteps, x, codedEnd);
  }
  at = std::copy(ySteps, y, at);
  const std::size_t length = static_cast<std::size_t>(at - place);
  assert(length <= MaxSimpleGlyphBytes);
  return length;
}

namespace {

// loca's two formats: the records' alignment, and the last offset each can
// hold (a short offset is the offset halved).
constexpr std::size_t ShortAlignment = 2;
constexpr std::size_t LongAlignment = 4;
constexpr std::size_t MaxShortLength =
    std::size_t{std::numeric_limits<std::uint16_t>::max()} * ShortAlignment;

// A traced 12-pixel glyph takes about 170 bytes at 64 units per pixel (60
// points, most steps one byte); room for more than that leaves the table
// where it is for all but unusually dense fonts, and room not written to
// takes no memory.
constexpr std::size_t TypicalRecordBytes = 256;

constexpr std::size_t AlignedLength(std::size_t length, std::size_t alignment) {
  return (length + alignment - 1) / alignment * alignment;
}

}  // namespace

void CGlyfTableBuilder::Reserve(std::size_t glyphCount) {
  m_glyf.reserve(glyphCount * TypicalRecordBytes);
  m_recordStarts.reserve(glyphCount);
  m_recordEnds.reserve(glyphCount);
  m_tables.glyphExtents.reserve(glyphCount);
}

// In place: every record moves up or stays, so they are moved from the last
// one down, each into the room its followers have left, behind it zeros.
void CGlyfTableBuilder::MoveRecordsToLongOffsets() {
  std::size_t length = 0;
  for (std::size_t g = 0; g < m_recordStarts.size(); ++g)
    length += AlignedLength(m_recordEnds[g] - m_recordStarts[g], LongAlignment);
  m_glyf.resize(length);
  std::size_t next = length;  // where the record after this one starts
  for (std::size_t g = m_recordStarts.size(); g-- > 0;) {
    const std::size_t recordLength = m_recordEnds[g] - m_recordStarts[g];
    const std::size_t start = next - AlignedLength(recordLength, LongAlignment);
    std::memmove(m_glyf.data() + start, m_glyf.data() + m_recordStarts[g], recordLength);
    std::fill(m_glyf.begin() + static_cast<std::ptrdiff_t>(start + recordLength),
              m_glyf.begin() + static_cast<std::ptrdiff_t>(next), 0);
    m_recordStarts[g] = static_cast<std::uint32_t>(start);
    m_recordEnds[g] = static_cast<std::uint32_t>(start + recordLength);
    next = start;
  }
  m_long = true;
}

// A later builder's records: all in one copy when they stand at offsets
// of the alignment they take here, else one by one.
void CGlyfTableBuilder::AppendRecords(const CGlyfTableBuilder& later) {
  if (!m_long && m_shortLength + later.m_shortLength > MaxShortLength) MoveRecordsToLongOffsets();
  if (m_long != later.m_long) {
    for (std::size_t g = 0; g < later.m_recordStarts.size(); ++g) {
      const std::uint32_t start = later.m_recordStarts[g];
      AddRecord(later.m_glyf.data() + start, later.m_recordEnds[g] - start);
    }
    return;
  }
  const auto base = static_cast<std::uint32_t>(m_glyf.size());
  m_glyf.insert(m_glyf.end(), later.m_glyf.begin(), later.m_glyf.end());
  for (std::size_t g = 0; g < later.m_recordStarts.size(); ++g) {
    m_recordStarts.push_back(base + later.m_recordStarts[g]);
    m_recordEnds.push_back(base + later.m_recordEnds[g]);
  }
  m_shortLength += later.m_shortLength;
}

void CGlyfTableBuilder::AddGlyph(const GlyphOutline& outline) {
  GlyphExtents extents;
  const std::size_t length = WriteSimpleGlyph(outline, m_record, extents);
  AddRecord(m_record, length);
  m_tables.glyphExtents.push_back(extents);
  AddFigures(extents, static_cast<std::uint16_t>(outline.pointCount),
             static_cast<std::uint16_t>(outline.contourCount));
}

void CGlyfTableBuilder::Append(const CGlyfTableBuilder& later) {
  AppendRecords(later);
  const GlyfAndLoca& figures = later.m_tables;
  m_tables.glyphExtents.insert(m_tables.glyphExtents.end(), figures.glyphExtents.begin(),
                               figures.glyphExtents.end());
  AddFigures(figures.fontExtents, figures.maxPoints, figures.maxContours);
}

void CGlyfTableBuilder::AddRecord(const std::uint8_t* record, std::size_t length) {
  m_shortLength += AlignedLength(length, ShortAlignment);
  if (!m_long && m_shortLength > MaxShortLength) MoveRecordsToLongOffsets();
  const std::size_t start = m_glyf.size();
  m_glyf.insert(m_glyf.end(), record, record + length);
  m_glyf.resize(AlignedLength(m_glyf.size(), m_long ? LongAlignment : ShortAlignment), 0);
  m_recordStarts.push_back(static_cast<std::uint32_t>(start));
  m_recordEnds.push_back(static_cast<std::uint32_t>(start + length));
}

// The box and maxima of glyphs with contours, none when `contours` is 0.
void CGlyfTableBuilder::AddFigures(const GlyphExtents& extents, std::uint16_t points,
                                   std::uint16_t contours) {
  if (contours == 0) return;
  GlyphExtents& font = m_tables.fontExtents;
  if (m_tables.maxContours == 0) {
    font = extents;
  } else {
    font.xMin = std::min(font.xMin, extents.xMin);
    font.yMin = std::min(font.yMin, extents.yMin);
    font.xMax = std::max(font.xMax, extents.xMax);
    font.yMax = std::max(font.yMax, extents.yMax);
  }
  m_tables.maxPoints = std::max(m_tables.maxPoints, points);
  m_tables.maxContours = std::max(m_tables.maxContours, contours);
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
  // The records stand at their places already; the last offset is the end
  // of glyf.
  if (!m_long) {
    tables.indexToLocFormat = LocaFormat::Short;
    tables.loca.resize(sizeof(BeUint16) * (glyphCount + 1));
    for (std::size_t g = 0; g < glyphCount; ++g)
      PutBe16(&tables.loca[sizeof(BeUint16) * g],
              static_cast<std::uint16_t>(m_recordStarts[g] / ShortAlignment));
    PutBe16(&tables.loca[sizeof(BeUint16) * glyphCount],
            static_cast<std::uint16_t>(m_glyf.size() / ShortAlignment));
  } else {
    tables.indexToLocFormat = LocaFormat::Long;
    tables.loca.resize(sizeof(BeUint32) * (glyphCount + 1));
    for (std::size_t g = 0; g < glyphCount; ++g)
      PutBe32(&tables.loca[sizeof(BeUint32) * g], m_recordStarts[g]);
    PutBe32(&tables.loca[sizeof(BeUint32) * glyphCount], static_cast<std::uint32_t>(m_glyf.size()));
  }
  tables.glyf = std::move(m_glyf);
  m_glyf = TableBuffer{};
  m_recordStarts.clear();
  m_recordEnds.clear();
  m_shortLength = 0;
  m_long = false;
  m_tables = GlyfAndLoca{};
  return tables;
}
