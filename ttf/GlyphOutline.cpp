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

// Turns the first `Side` words, `Side` bits each, round their diagonal: bit
// x of word r goes to bit r of word x. Blocks of half the side swap places,
// then their halves, down to single bits.
template <unsigned Side>
void Transpose(std::uint32_t* words) {
  std::uint32_t mask = (std::uint32_t{1} << (Side / 2)) - 1;
  for (unsigned half = Side / 2; half != 0; half >>= 1, mask ^= mask << half) {
    for (unsigned k = 0; k < Side; k = ((k | half) + 1) & ~half) {
      const std::uint32_t swapped = ((words[k] >> half) ^ words[k | half]) & mask;
      words[k] ^= swapped << half;
      words[k | half] ^= swapped;
    }
  }
}

// The first set bit of `bits` after bit `at`, and the last one before it. A
// bit out of the lattice's range stands in when there is none, so that the
// scans need no test for an empty mask: the walk asks only for corners that
// are there, and for one it may not use.
inline unsigned FirstAfter(LineBits bits, unsigned at) {
  return static_cast<unsigned>(__builtin_ctzll((bits & (~LineBits{0} << (at + 1))) | Bit(63)));
}
inline unsigned LastBefore(LineBits bits, unsigned at) {
  return static_cast<unsigned>(63 - __builtin_clzll((bits & (Bit(at) - 1)) | 1));
}

// `ifTrue` or `ifFalse` by masks, not by a branch: which way the walk turns
// follows the ink, which no branch predictor foresees.
template <typename Bits>
Bits Choose(bool condition, Bits ifTrue, Bits ifFalse) {
  const Bits mask = Bits{0} - static_cast<Bits>(condition);
  return (ifTrue & mask) | (ifFalse & ~mask);
}

// A corner key that orders points by y, then x: canonical order.
constexpr std::int32_t LowerThenLefterKey(OutlinePoint point) {
  return std::int32_t{point.y} * 0x10000 + point.x;
}

// One glyph's walk over its lattice. The walk writes the corners of the
// contour it follows straight into the outline; a loop that it closes at a
// checkerboard corner passed before is moved aside, to follow its contour.
class CLatticeWalk {
 public:
  CLatticeWalk(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline);

  // Lines from the bottom up and runs from the left: every contour is found
  // at its lowest, leftmost corner, after every contour whose start is lower.
  void WalkEveryContour() {
    for (unsigned r = m_height + 1; r-- > 0;) {
      while (m_unwalked[r]) WalkContour(static_cast<unsigned>(std::countr_zero(m_unwalked[r])), r);
    }
    if (m_loopsMovedAside) PutContoursInOrder();
  }

 private:
  // The four pixels round corner x of line r.
  bool AboveLeft(unsigned x, unsigned r) const { return (m_ink[r] << 1 >> x) & 1; }
  bool AboveRight(unsigned x, unsigned r) const { return (m_ink[r] >> x) & 1; }
  bool BelowLeft(unsigned x, unsigned r) const { return (m_ink[r + 1] << 1 >> x) & 1; }
  bool BelowRight(unsigned x, unsigned r) const { return (m_ink[r + 1] >> x) & 1; }

  unsigned NextCornerEast(unsigned x, unsigned r) const { return FirstAfter(m_corners[r], x); }

  void WalkContour(unsigned x0, unsigned r0);
  // The walk keeps its place in the outline in a register, `out`; each
  // step returns the place after the corners it wrote.
  OutlinePoint* Pass(unsigned x, unsigned r, OutlinePoint* out) {
    if (m_checkerboard[r] & Bit(x)) [[unlikely]]
      return PassCheckerboard(x, r, out);
    *out = PointAt(x, r);
    return out + 1;
  }
  OutlinePoint PointAt(unsigned x, unsigned r) const {
    return {static_cast<std::int16_t>(static_cast<int>(x) * m_unitsPerPixel),
            static_cast<std::int16_t>(m_topY - static_cast<int>(r) * m_unitsPerPixel)};
  }
  OutlinePoint* PassCheckerboard(unsigned x, unsigned r, OutlinePoint* out);
  void EndContour() {
    assert(m_outline.contourCount < MaxOutlineContours);
    m_outline.endPoints[m_outline.contourCount++] = static_cast<std::uint16_t>(m_outline.pointCount - 1);
  }
  OutlinePoint* MoveLoopAside(unsigned x, unsigned r, OutlinePoint* out);
  void EndWalk(OutlinePoint* out);
  void PutContoursInOrder();

  GlyphOutline& m_outline;
  const int m_unitsPerPixel;
  const int m_topY;
  const unsigned m_height;

  // m_ink[r + 1] is row r; the rows above and below the image are empty.
  LineBits m_ink[MaxGlyphSide + 2];
  // Per line: the corners, the left ends of the horizontal runs not yet
  // walked, the corners where four pixels meet as a checkerboard, and those
  // of them on the walk's open path (its corners written since it began,
  // less the loops moved aside).
  LineBits m_corners[MaxGlyphSide + 1];
  LineBits m_unwalked[MaxGlyphSide + 1];
  LineBits m_checkerboard[MaxGlyphSide + 1];
  LineBits m_passed[MaxGlyphSide + 1];
  // Per column of corners, bit r for a corner on line r.
  LineBits m_columns[MaxGlyphSide + 1];

  // The checkerboard corners on the open path, with their places in the
  // outline.
  struct PassedCheckerboard {
    std::uint8_t x;
    std::uint8_t r;
    std::uint16_t at;
  };
  PassedCheckerboard m_passedCheckerboards[MaxOutlinePoints];
  unsigned m_passedCheckerboardCount = 0;
  std::uint16_t m_openAt[MaxGlyphSide + 1][MaxGlyphSide + 1];

  // The loops of the current walk, each starting at its lowest, leftmost
  // point; once the walk ends, room to put the contours in order.
  OutlinePoint m_loopPoints[MaxOutlinePoints];
  std::uint16_t m_loopEnds[MaxOutlineContours];
  unsigned m_loopPointCount = 0;
  unsigned m_loopCount = 0;
  bool m_loopsMovedAside = false;
};

CLatticeWalk::CLatticeWalk(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline)
    : m_outline(outline),
      m_unitsPerPixel(static_cast<int>(scale.unitsPerPixel)),
      m_topY(static_cast<int>(pixels.height - scale.rowsBelowBaseline) * m_unitsPerPixel),
      m_height(pixels.height) {
  const unsigned width = pixels.width, height = pixels.height;
  const std::uint32_t pixelBits = width == MaxGlyphSide ? ~std::uint32_t{0} : (std::uint32_t{1} << width) - 1;
  m_ink[0] = 0;
  for (unsigned r = 0; r < height; ++r) m_ink[r + 1] = LeftPixelFirst(pixels.rows[r] & pixelBits, width);
  m_ink[height + 1] = 0;
  for (unsigned r = 0; r <= height; ++r) {
    const LineBits above = m_ink[r], below = m_ink[r + 1];
    // A horizontal edge lies over pixel x where the rows differ; a corner is
    // where the edge starts or stops, or where the four pixels round it form
    // a checkerboard (edges on both sides, but the ink changes sides).
    const LineBits edges = above ^ below;
    const LineBits checkerboard = ((above << 1) ^ above) & edges & (edges << 1);
    const LineBits corners = ((edges << 1) ^ edges) | checkerboard;
    m_corners[r] = corners;
    m_unwalked[r] = corners & edges;
    m_checkerboard[r] = checkerboard;
    m_passed[r] = 0;
  }

  // The same for the columns, from the rows turned into columns: corners
  // and checkerboards look the same either way round.
  std::uint32_t columns[MaxGlyphSide];
  const bool small = width <= 16 && height <= 16;
  const unsigned side = small ? 16 : MaxGlyphSide;
  for (unsigned r = 0; r < side; ++r) columns[r] = r < height ? pixels.rows[r] & pixelBits : 0;
  if (small) {
    Transpose<16>(columns);
  } else {
    Transpose<MaxGlyphSide>(columns);
  }
  LineBits left = 0;  // pixel column x - 1, bit r for row r
  for (unsigned x = 0; x <= width; ++x) {
    const LineBits right = x < width ? columns[width - 1 - x] : 0;
    const LineBits edges = left ^ right;
    const LineBits checkerboard = ((left << 1) ^ left) & edges & (edges << 1);
    m_columns[x] = ((edges << 1) ^ edges) | checkerboard;
    left = right;
  }
}

// Walks the contour whose lowest, leftmost corner is the left end of the
// unwalked run at x0 of line r0, writing its corners from that one on. At a
// corner the walk goes on along the one edge that leaves it, with ink on the
// right; at a checkerboard corner, where two do, it turns right, round the
// pixel it follows, so that ink pixels meeting there stay apart.
void CLatticeWalk::WalkContour(unsigned x0, unsigned r0) {
  OutlinePoint* out = m_outline.points + m_outline.pointCount;
  m_unwalked[r0] &= ~Bit(x0);
  out = Pass(x0, r0, out);
  unsigned x = x0, r = r0;
  bool south;
  if (BelowRight(x0, r0)) {
    // Ink under the run: it runs east from the start.
    x = NextCornerEast(x0, r0);
    out = Pass(x, r, out);
    south = !BelowRight(x, r);
  } else {
    // Ink over the run: it runs west into the start, and the walk goes on
    // from there.
    south = AboveLeft(x0, r0);
  }
  // Each way on is worked out both ways and one is taken.
  for (;;) {
    const LineBits column = m_columns[x];
    r = Choose(south, FirstAfter(column, r), LastBefore(column, r));
    const LineBits inkAbove = m_ink[r], inkBelow = m_ink[r + 1];
    // Reached going south, the walk turns east if the pixel below left is
    // ink; going north, if the pixel above right is blank.
    const bool east = (Choose(south, inkBelow << 1, ~inkAbove) >> x) & 1;
    const LineBits line = m_corners[r];
    const unsigned westCorner = LastBefore(line, x);
    const unsigned next = Choose(east, FirstAfter(line, x), westCorner);
    const unsigned leftEnd = Choose(east, x, westCorner);
    if (!(m_unwalked[r] & Bit(leftEnd))) [[unlikely]] {
      // Back on the first run: the corners are all written, save that a
      // walk which started with a westward run has its end still to write.
      if (x != x0 || r != r0) out = Pass(x, r, out);
      break;
    }
    m_unwalked[r] &= ~Bit(leftEnd);
    out = Pass(x, r, out);
    x = next;
    out = Pass(x, r, out);
    // Reached going east, the walk turns south if the pixel below right is
    // blank; going west, if the pixel above left is ink.
    south = (Choose(east, ~inkBelow, inkAbove << 1) >> x) & 1;
  }
  EndWalk(out);
}

// A checkerboard corner is passed by two contours, or twice by one.
[[gnu::noinline]] OutlinePoint* CLatticeWalk::PassCheckerboard(unsigned x, unsigned r, OutlinePoint* out) {
  if (m_passed[r] & Bit(x)) return MoveLoopAside(x, r, out);
  const auto at = static_cast<std::uint16_t>(out - m_outline.points);
  m_passed[r] |= Bit(x);
  m_openAt[r][x] = at;
  m_passedCheckerboards[m_passedCheckerboardCount++] = {static_cast<std::uint8_t>(x),
                                                        static_cast<std::uint8_t>(r), at};
  *out = PointAt(x, r);
  return out + 1;
}

// The walk is back at a checkerboard corner of its open path: the loop
// walked since is a contour of its own (background meets itself at the
// corner), and the walk goes on as if it had never left the corner. The loop
// keeps its edges' directions, so the pixels it covers stay the same.
OutlinePoint* CLatticeWalk::MoveLoopAside(unsigned x, unsigned r, OutlinePoint* out) {
  const unsigned begin = m_openAt[r][x];
  const OutlinePoint* first = m_outline.points + begin;
  const OutlinePoint* last = out;
  const OutlinePoint* lowest = std::min_element(first, last, [](OutlinePoint a, OutlinePoint b) {
    return LowerThenLefterKey(a) < LowerThenLefterKey(b);
  });
  OutlinePoint* to = std::copy(lowest, last, m_loopPoints + m_loopPointCount);
  to = std::copy(first, lowest, to);
  m_loopPointCount = static_cast<unsigned>(to - m_loopPoints);
  m_loopEnds[m_loopCount++] = static_cast<std::uint16_t>(m_loopPointCount);
  while (m_passedCheckerboards[m_passedCheckerboardCount - 1].at > begin) {
    const PassedCheckerboard& corner = m_passedCheckerboards[--m_passedCheckerboardCount];
    m_passed[corner.r] &= ~Bit(corner.x);
  }
  m_loopsMovedAside = true;
  return m_outline.points + begin + 1;
}

void CLatticeWalk::EndWalk(OutlinePoint* out) {
  m_outline.pointCount = static_cast<unsigned>(out - m_outline.points);
  assert(m_outline.pointCount <= MaxOutlinePoints);
  EndContour();
  for (unsigned i = 0; i < m_passedCheckerboardCount; ++i) {
    const PassedCheckerboard& corner = m_passedCheckerboards[i];
    m_passed[corner.r] &= ~Bit(corner.x);
  }
  m_passedCheckerboardCount = 0;
  for (unsigned loop = 0, begin = 0; loop < m_loopCount; begin = m_loopEnds[loop++]) {
    std::copy(m_loopPoints + begin, m_loopPoints + m_loopEnds[loop], m_outline.points + m_outline.pointCount);
    m_outline.pointCount += m_loopEnds[loop] - begin;
    EndContour();
  }
  m_loopPointCount = 0;
  m_loopCount = 0;
}

// Every contour starts at its lowest, leftmost corner; the loops moved aside
// follow the contour they came from, and go to their place by their starts.
void CLatticeWalk::PutContoursInOrder() {
  const unsigned count = m_outline.contourCount;
  std::uint16_t order[MaxOutlineContours];
  auto key = [&](unsigned contour) {
    return LowerThenLefterKey(m_outline.points[m_outline.ContourBegin(contour)]);
  };
  for (unsigned c = 0; c < count; ++c) {
    unsigned at = c;
    const std::int32_t placing = key(c);
    for (; at > 0 && key(order[at - 1]) > placing; --at) order[at] = order[at - 1];
    order[at] = static_cast<std::uint16_t>(c);
  }
  OutlinePoint* to = m_loopPoints;
  for (unsigned c = 0; c < count; ++c) {
    to = std::copy(m_outline.points + m_outline.ContourBegin(order[c]),
                   m_outline.points + m_outline.ContourEnd(order[c]), to);
    m_loopEnds[c] = static_cast<std::uint16_t>(to - m_loopPoints - 1);
  }
  std::copy(m_loopPoints, to, m_outline.points);
  std::copy(m_loopEnds, m_loopEnds + count, m_outline.endPoints);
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
  CLatticeWalk walk(pixels, scale, outline);
  walk.WalkEveryContour();
}
