// The walk works on the pixel lattice with y down: line r is the top edge of
// row r, corner x of a line lies left of pixel x. A row is a bit mask with
// pixel x at bit x, so the corners of a line come from XORs of its two
// neighbouring rows, and the next corner along a line is one bit scan away.
// Every horizontal edge run of a line ends at two corners, and a contour is
// its horizontal runs joined by vertical ones; the walk visits corners only.
#include "GlyphOutline.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace {

using LineBits = std::uint64_t;  // corners 0 to 32 of a line, pixels -1 to 32 of a row

constexpr LineBits Bit(unsigned x) {
  return LineBits{1} << x;
}

// Pixel x moves from bit (width-1-x) to bit x.
std::uint32_t LeftPixelFirst(std::uint32_t row, unsigned width) {
  row = ((row >> 1) & 0x55555555u) | ((row & 0x55555555u) << 1);
  row = ((row >> 2) & 0x33333333u) | ((row & 0x33333333u) << 2);
  row = ((row >> 4) & 0x0F0F0F0Fu) | ((row & 0x0F0F0F0Fu) << 4);
  return __builtin_bswap32(row) >> (MaxGlyphSide - width);
}

// Headings on the lattice; North is towards line 0, the top.
enum class Heading { East, West, North, South };

struct Lattice {
  unsigned width = 0;
  unsigned height = 0;
  // ink[r + 1] is row r; the rows above and below the image are empty.
  LineBits ink[MaxGlyphSide + 2];
  // Per line: the corners, the left ends of the horizontal runs not yet
  // walked, the corners where four pixels meet as a checkerboard, and those
  // of them that the current walk has passed.
  LineBits corners[MaxGlyphSide + 1];
  LineBits unwalked[MaxGlyphSide + 1];
  LineBits checkerboard[MaxGlyphSide + 1];
  LineBits passed[MaxGlyphSide + 1];

  // The four pixels round corner x of line r.
  bool AboveLeft(unsigned x, unsigned r) const { return (ink[r] << 1 >> x) & 1; }
  bool AboveRight(unsigned x, unsigned r) const { return (ink[r] >> x) & 1; }
  bool BelowLeft(unsigned x, unsigned r) const { return (ink[r + 1] << 1 >> x) & 1; }
  bool BelowRight(unsigned x, unsigned r) const { return (ink[r + 1] >> x) & 1; }

  // The way on from a corner reached heading `heading`, ink kept on the
  // right. Where only two edges meet the way is the one that exists; at a
  // checkerboard corner, where four do, the walk turns right, round the
  // pixel it follows.
  Heading Turn(Heading heading, unsigned x, unsigned r) const {
    switch (heading) {
      case Heading::East:
        return BelowRight(x, r) ? Heading::North : Heading::South;
      case Heading::West:
        return AboveLeft(x, r) ? Heading::South : Heading::North;
      case Heading::South:
        return BelowLeft(x, r) ? Heading::East : Heading::West;
      case Heading::North:
        return AboveRight(x, r) ? Heading::West : Heading::East;
    }
    return heading;
  }

  unsigned NextCornerEast(unsigned x, unsigned r) const {
    return static_cast<unsigned>(std::countr_zero(corners[r] & (~LineBits{0} << (x + 1))));
  }
  unsigned NextCornerWest(unsigned x, unsigned r) const {
    return static_cast<unsigned>(63 - std::countl_zero(corners[r] & (Bit(x) - 1)));
  }
  unsigned NextCornerSouth(unsigned x, unsigned r) const {
    do ++r;
    while (!(corners[r] >> x & 1));
    return r;
  }
  unsigned NextCornerNorth(unsigned x, unsigned r) const {
    do --r;
    while (!(corners[r] >> x & 1));
    return r;
  }
};

void FindCorners(const GlyphPixels& pixels, Lattice& lattice) {
  const unsigned width = pixels.width, height = pixels.height;
  lattice.width = width;
  lattice.height = height;
  const std::uint32_t pixelBits = width == MaxGlyphSide ? ~std::uint32_t{0} : (std::uint32_t{1} << width) - 1;
  lattice.ink[0] = 0;
  for (unsigned r = 0; r < height; ++r)
    lattice.ink[r + 1] = LeftPixelFirst(pixels.rows[r] & pixelBits, width);
  lattice.ink[height + 1] = 0;
  for (unsigned r = 0; r <= height; ++r) {
    const LineBits above = lattice.ink[r], below = lattice.ink[r + 1];
    // A horizontal edge lies over pixel x where the rows differ; a corner is
    // where the edge starts or stops, or where the four pixels round it form
    // a checkerboard (edges on both sides, but the ink changes sides).
    const LineBits edges = above ^ below;
    const LineBits checkerboard = ((above << 1) ^ above) & edges & (edges << 1);
    const LineBits corners = ((edges << 1) ^ edges) | checkerboard;
    lattice.corners[r] = corners;
    lattice.unwalked[r] = corners & edges;
    lattice.checkerboard[r] = checkerboard;
    lattice.passed[r] = 0;
  }
}

class COutlineWriter {
 public:
  COutlineWriter(OutlineScale scale, unsigned height, GlyphOutline& outline)
      : m_unitsPerPixel(static_cast<int>(scale.unitsPerPixel)),
        m_topY(static_cast<int>(height - scale.rowsBelowBaseline) * m_unitsPerPixel),
        m_outline(outline) {}

  void Corner(unsigned x, unsigned r) {
    assert(m_outline.pointCount < MaxOutlinePoints);
    m_outline.points[m_outline.pointCount++] = {
        static_cast<std::int16_t>(static_cast<int>(x) * m_unitsPerPixel),
        static_cast<std::int16_t>(m_topY - static_cast<int>(r) * m_unitsPerPixel)};
  }
  void CloseContour() {
    assert(m_outline.contourCount < MaxOutlineContours);
    m_outline.endPoints[m_outline.contourCount++] = static_cast<std::uint16_t>(m_outline.pointCount - 1);
  }

 private:
  int m_unitsPerPixel;
  int m_topY;
  GlyphOutline& m_outline;
};

// Walks the contour whose lowest, leftmost corner is the left end of the
// unwalked run at x0 of line r0, writing its corners from that one on. True
// when the walk passed a corner twice.
bool WalkContour(Lattice& lattice, unsigned x0, unsigned r0, COutlineWriter& writer) {
  bool passedTwice = false;
  bool passedCheckerboard = false;
  auto pass = [&](unsigned x, unsigned r) {
    if (lattice.checkerboard[r] & Bit(x)) {
      passedTwice |= (lattice.passed[r] & Bit(x)) != 0;
      lattice.passed[r] |= Bit(x);
      passedCheckerboard = true;
    }
    writer.Corner(x, r);
  };

  lattice.unwalked[r0] &= ~Bit(x0);
  pass(x0, r0);
  unsigned x = x0, r = r0;
  Heading heading;
  if (lattice.BelowRight(x0, r0)) {
    // Ink under the run: it runs east from the start.
    x = lattice.NextCornerEast(x0, r0);
    pass(x, r);
    heading = lattice.Turn(Heading::East, x, r);
  } else {
    // Ink over the run: it runs west into the start, and the walk goes on
    // from there.
    heading = lattice.Turn(Heading::West, x0, r0);
  }
  for (;;) {
    r = heading == Heading::South ? lattice.NextCornerSouth(x, r) : lattice.NextCornerNorth(x, r);
    heading = lattice.Turn(heading, x, r);
    const unsigned next =
        heading == Heading::East ? lattice.NextCornerEast(x, r) : lattice.NextCornerWest(x, r);
    const unsigned leftEnd = heading == Heading::East ? x : next;
    if (!(lattice.unwalked[r] & Bit(leftEnd))) {
      // Back on the first run: the corners are all written, save that a
      // walk which started with a westward run has its end still to write.
      if (x != x0 || r != r0) pass(x, r);
      break;
    }
    lattice.unwalked[r] &= ~Bit(leftEnd);
    pass(x, r);
    x = next;
    pass(x, r);
    heading = lattice.Turn(heading, x, r);
  }
  writer.CloseContour();
  if (passedCheckerboard) std::memset(lattice.passed, 0, sizeof(LineBits) * (lattice.height + 1));
  return passedTwice;
}

// The places of the lattice's corners, for telling a corner passed twice.
constexpr unsigned CornerPlaces = (MaxGlyphSide + 1) * (2 * MaxGlyphSide + 1);

// Splits the last contour of `outline`, which passes some corners twice, into
// contours that pass each corner once: at its second pass of a corner, the
// loop walked since the first pass becomes a contour, and the walk goes on as
// if it had never left the corner. Each piece keeps its edges' directions, so
// ink stays on their right and the pixels they cover stay the same.
void SplitAtCornersPassedTwice(GlyphOutline& outline, OutlineScale scale) {
  --outline.contourCount;
  const unsigned begin = outline.ContourBegin(outline.contourCount);
  const unsigned end = outline.pointCount;
  OutlinePoint walked[MaxOutlinePoints];
  std::copy(outline.points + begin, outline.points + end, walked);

  const int unitsPerPixel = static_cast<int>(scale.unitsPerPixel);
  auto placeOf = [&](OutlinePoint point) {
    return static_cast<unsigned>(point.x / unitsPerPixel) * (2 * MaxGlyphSide + 1) +
           static_cast<unsigned>(point.y / unitsPerPixel + static_cast<int>(MaxGlyphSide));
  };
  // The position + 1 on the open path of each corner on it, 0 for none.
  std::uint16_t openAt[CornerPlaces] = {};
  OutlinePoint open[MaxOutlinePoints];
  unsigned openCount = 0;

  outline.pointCount = begin;
  for (unsigned i = 0; i < end - begin; ++i) {
    const OutlinePoint point = walked[i];
    const unsigned place = placeOf(point);
    const unsigned at = openAt[place];
    if (at != 0 && at <= openCount && open[at - 1] == point) {
      std::copy(open + at - 1, open + openCount, outline.points + outline.pointCount);
      outline.pointCount += openCount - (at - 1);
      outline.endPoints[outline.contourCount++] = static_cast<std::uint16_t>(outline.pointCount - 1);
      openCount = at;
    } else {
      open[openCount++] = point;
      openAt[place] = static_cast<std::uint16_t>(openCount);
    }
  }
  std::copy(open, open + openCount, outline.points + outline.pointCount);
  outline.pointCount += openCount;
  outline.endPoints[outline.contourCount++] = static_cast<std::uint16_t>(outline.pointCount - 1);
}

// Brings the contours to canonical form: each starts at its lowest, leftmost
// point, in ascending order of those points. The walk gives that form by
// itself; only the pieces of a split contour need it done.
void PutInCanonicalForm(GlyphOutline& outline) {
  struct Start {
    OutlinePoint point;
    unsigned contour;
    unsigned at;
  };
  auto lowerThenLefter = [](OutlinePoint a, OutlinePoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  Start starts[MaxOutlineContours];
  for (unsigned c = 0; c < outline.contourCount; ++c) {
    const OutlinePoint* first = outline.points + outline.ContourBegin(c);
    const OutlinePoint* last = outline.points + outline.ContourEnd(c);
    const OutlinePoint* lowest = std::min_element(first, last, lowerThenLefter);
    starts[c] = {*lowest, c, static_cast<unsigned>(lowest - outline.points)};
  }
  std::sort(starts, starts + outline.contourCount,
            [&](const Start& a, const Start& b) { return lowerThenLefter(a.point, b.point); });

  OutlinePoint ordered[MaxOutlinePoints];
  std::uint16_t endPoints[MaxOutlineContours];
  unsigned count = 0;
  for (unsigned c = 0; c < outline.contourCount; ++c) {
    const Start& start = starts[c];
    const unsigned begin = outline.ContourBegin(start.contour), end = outline.ContourEnd(start.contour);
    count = static_cast<unsigned>(
        std::copy(outline.points + start.at, outline.points + end, ordered + count) - ordered);
    count = static_cast<unsigned>(
        std::copy(outline.points + begin, outline.points + start.at, ordered + count) - ordered);
    endPoints[c] = static_cast<std::uint16_t>(count - 1);
  }
  std::copy(ordered, ordered + count, outline.points);
  std::copy(endPoints, endPoints + outline.contourCount, outline.endPoints);
}

}  // namespace

GlyphPixels ReadFormat5Image(const std::uint8_t* image, unsigned width, unsigned height) {
  assert(width <= MaxGlyphSide && height <= MaxGlyphSide);
  GlyphPixels pixels;
  pixels.width = width;
  pixels.height = height;
  // Read eight bits at a time into a 64-bit window, so that a row of up to
  // 32 bits is always whole in it, however the rows fall on bytes.
  std::uint64_t window = 0;
  unsigned windowBits = 0;
  for (unsigned r = 0; r < height; ++r) {
    while (windowBits < width) {
      window = window << 8 | *image++;
      windowBits += 8;
    }
    windowBits -= width;
    pixels.rows[r] = static_cast<std::uint32_t>((window >> windowBits) & ((std::uint64_t{1} << width) - 1));
  }
  return pixels;
}

void TraceGlyphOutline(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline) {
  assert(pixels.width <= MaxGlyphSide && pixels.height <= MaxGlyphSide);
  assert(scale.unitsPerPixel >= 1 && scale.unitsPerPixel <= MaxUnitsPerPixel);
  assert(scale.rowsBelowBaseline <= pixels.height);
  outline.contourCount = 0;
  outline.pointCount = 0;
  if (pixels.width == 0 || pixels.height == 0) return;

  Lattice lattice;
  FindCorners(pixels, lattice);
  COutlineWriter writer(scale, pixels.height, outline);
  bool split = false;
  // Lines from the bottom up and runs from the left: every contour is found
  // at its lowest, leftmost corner, after every contour whose start is lower.
  for (unsigned r = pixels.height + 1; r-- > 0;) {
    while (lattice.unwalked[r]) {
      const unsigned x = static_cast<unsigned>(std::countr_zero(lattice.unwalked[r]));
      if (WalkContour(lattice, x, r, writer)) {
        SplitAtCornersPassedTwice(outline, scale);
        split = true;
      }
    }
  }
  if (split) PutInCanonicalForm(outline);
}
