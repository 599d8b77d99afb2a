// The walk behind TraceGlyphOutline. This file is built twice: for every
// processor of its kind, and with -march=x86-64-v3 for those that have its
// instructions (AVX2, BMI2, LZCNT...), where the same walk runs about 5 %
// faster; TraceGlyphOutline picks one when it is first called. Code built
// for x86-64-v3 must not run on another processor, so everything here has
// internal linkage but the walk's entry: no library template and no inline
// function of a header is instantiated here, where the linker could take
// this build of it for the whole program, and no global is built when the
// program starts (a test reads this file's symbols and sections).
//
// The walk works on the pixel lattice with y down: line r is the top edge of
// row r, corner x of a line lies left of pixel x. A row is a bit mask with
// pixel x at bit x, so the corners of a line come from XORs of its two
// neighbouring rows, and the next corner along a line is one bit scan away.
// Every horizontal edge run of a line ends at two corners, and a contour is
// its horizontal runs joined by vertical ones; the walk visits corners only.
#include "LatticeWalk.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#if !defined(PELLORIN_LATTICE_WALK)
#define PELLORIN_LATTICE_WALK WalkGlyphLattice
#endif

namespace {

using LineBits = std::uint64_t;  // corners 0 to 32 of a line, pixels -1 to 32 of a row

constexpr LineBits Bit(unsigned x) {
  return LineBits{1} << x;
}

// Each byte with its bits in reverse order.
constexpr auto ReversedBytes = [] {
  struct Table {
    std::uint8_t bytes[256];
  } table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (byte >> bit & 1) table.bytes[byte] |= static_cast<std::uint8_t>(0x80u >> bit);
    }
  }
  return table;
}();

// Pixel x moves from bit (width-1-x) to bit x.
inline std::uint32_t LeftPixelFirst(std::uint32_t row, unsigned width) {
  const std::uint8_t* reversed = ReversedBytes.bytes;
  const std::uint32_t low = std::uint32_t{reversed[row & 0xFF]} << 8 | reversed[row >> 8 & 0xFF];
  if (width <= 16) return low >> (16 - width);
  const std::uint32_t high = std::uint32_t{reversed[row >> 16 & 0xFF]} << 8 | reversed[row >> 24];
  return (low << 16 | high) >> (MaxGlyphSide - width);
}

// Turns the first `Side` words, `Side` bits each, round their diagonal: bit
// x of word r goes to bit r of word x. Blocks of half the side swap places,
// then their halves, down to single bits; `mask` holds the low half of every
// block of a word.
template <unsigned Side, unsigned Half = Side / 2>
void Transpose(std::uint32_t* words, std::uint32_t mask = (std::uint32_t{1} << Half) - 1) {
#pragma GCC unroll 16
  for (unsigned block = 0; block < Side; block += 2 * Half) {
#pragma GCC unroll 16
    for (unsigned k = block; k < block + Half; ++k) {
      const std::uint32_t swapped = ((words[k] >> Half) ^ words[k + Half]) & mask;
      words[k] ^= swapped << Half;
      words[k + Half] ^= swapped;
    }
  }
  if constexpr (Half > 1) Transpose<Side, Half / 2>(words, mask ^ (mask << (Half / 2)));
}

// Turns round a matrix of 16 rows of 16 bits, bit x of rows[r] becoming bit
// r of columns[x], in four 64-bit words of four rows each: the swaps of a
// 16 x 16 transpose, four rows at a time.
void TransposeSixteen(const std::uint64_t* rows, std::uint64_t* columns) {
  std::uint64_t words[4];
  for (unsigned q = 0; q < 4; ++q)
    words[q] = rows[4 * q] | rows[4 * q + 1] << 16 | rows[4 * q + 2] << 32 | rows[4 * q + 3] << 48;
  for (unsigned q = 0; q < 2; ++q) {  // rows r and r + 8
    const std::uint64_t swapped = ((words[q] >> 8) ^ words[q + 2]) & 0x00FF00FF00FF00FFu;
    words[q] ^= swapped << 8;
    words[q + 2] ^= swapped;
  }
  for (unsigned q = 0; q < 4; q += 2) {  // rows r and r + 4
    const std::uint64_t swapped = ((words[q] >> 4) ^ words[q + 1]) & 0x0F0F0F0F0F0F0F0Fu;
    words[q] ^= swapped << 4;
    words[q + 1] ^= swapped;
  }
  for (std::uint64_t& word : words) {  // rows r and r + 2, in one word
    const std::uint64_t swapped = ((word >> 2) ^ (word >> 32)) & 0x0000000033333333u;
    word ^= swapped << 2 | swapped << 32;
  }
  for (std::uint64_t& word : words) {  // rows r and r + 1
    const std::uint64_t swapped = ((word >> 1) ^ (word >> 16)) & 0x0000555500005555u;
    word ^= swapped << 1 | swapped << 16;
  }
  for (unsigned q = 0; q < 4; ++q) {
    columns[4 * q] = words[q] & 0xFFFF;
    columns[4 * q + 1] = words[q] >> 16 & 0xFFFF;
    columns[4 * q + 2] = words[q] >> 32 & 0xFFFF;
    columns[4 * q + 3] = words[q] >> 48;
  }
}

// The first set bit of `bits` after bit `at`, and the last one before it. A
// bit out of the lattice's range stands in when there is none, so that the
// scans need no test for an empty mask: the walk asks only for corners that
// are there, and for one it may not use.
inline unsigned FirstAfter(LineBits bits, unsigned at) {
  return static_cast<unsigned>(__builtin_ctzll((bits & (~LineBits{0} << (at + 1))) | Bit(63)));
}
// (63 ^ a count of leading zeros is the index of the highest bit, one
// instruction; 63 - it is three.)
inline unsigned LastBefore(LineBits bits, unsigned at) {
  return static_cast<unsigned>(63 ^ __builtin_clzll((bits & (Bit(at) - 1)) | 1));
}

// `ifTrue` or `ifFalse`, both worked out first and one taken with a
// conditional move: which way the walk turns follows the ink, which no
// branch predictor foresees. Left to itself, the compiler turns some of these
// choices back into branches.
template <typename Value>
Value Select(bool condition, Value ifTrue, Value ifFalse) {
#if defined(__x86_64__)
  asm("testb %b2, %b2\n\tcmovne %1, %0" : "+r"(ifFalse) : "r"(ifTrue), "q"(condition) : "cc");
  return ifFalse;
#else
  asm("" : "+r"(ifTrue), "+r"(ifFalse));
  return condition ? ifTrue : ifFalse;
#endif
}

inline bool SamePoint(OutlinePoint a, OutlinePoint b) {
  return a.x == b.x && a.y == b.y;
}

// Copies the points of [from, end) to `to` and gives the end of the copy.
inline OutlinePoint* CopyPoints(const OutlinePoint* from, const OutlinePoint* end, OutlinePoint* to) {
  const auto count = static_cast<std::size_t>(end - from);
  if (count != 0) std::memcpy(to, from, count * sizeof *from);
  return to + count;
}

// Smallest for the lowest point, the leftmost of the lowest: canonical order.
constexpr std::int32_t CanonicalKey(OutlinePoint point) {
  return std::int32_t{point.y} * 0x10000 + point.x;
}

// One glyph's walk over its lattice. The walk writes the corners of the
// contour it follows into the outline one after another; a loop that it
// closes at a checkerboard corner passed before is moved aside, to follow
// that contour.
class CLatticeWalk {
 public:
  CLatticeWalk(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline);

  // Lines from the bottom up and runs from the left: every contour is found
  // at its lowest, leftmost corner, after every contour whose start is lower.
  // The next start's line is one bit scan away: a loop over the lines would
  // branch as the glyph's shape goes, which no branch predictor foresees.
  void WalkEveryContour() {
    while (m_linesUnwalked) {
      const unsigned r = 63 ^ __builtin_clzll(m_linesUnwalked);
      WalkContour(static_cast<unsigned>(__builtin_ctzll(m_unwalked[r])), r);
    }
    if (m_loopsMovedAside) PutContoursInOrder();
  }

 private:
  void WalkContour(unsigned x0, unsigned r0);
  // Writes the corner and notes where; the walk keeps its place in the
  // outline in `out`. A corner is passed once, save one where four pixels
  // meet as a checkerboard, which is passed twice. A checkerboard corner
  // passed before that is still on the open path closes a loop (see
  // CloseLoop); one that an earlier walk passed, or that lies on a loop moved
  // aside, keeps its bit, but its place is not on the open path: then this
  // is its first pass there. Glyphs with diagonal strokes have several such
  // corners, so this case is worked out here and not in a call.
  OutlinePoint* Pass(unsigned x, unsigned r, OutlinePoint* out) {
    const LineBits bit = Bit(x);
    const OutlinePoint point = PointAt(x, r);
    if (m_passed[r] & bit) [[unlikely]] {
      OutlinePoint* const passed = m_outline.points + m_passedAt[r][x];
      if (passed >= m_walkBegin && passed < out && SamePoint(*passed, point)) [[unlikely]]
        return CloseLoop(passed, out);
    }
    m_passed[r] |= bit;
    m_passedAt[r][x] = static_cast<std::uint16_t>(out - m_outline.points);
    *out = point;
    return out + 1;
  }
  OutlinePoint* CloseLoop(OutlinePoint* passed, OutlinePoint* out);
  void EndWalk(OutlinePoint* out) {
    GlyphOutline& outline = m_outline;
    outline.pointCount = static_cast<unsigned>(out - outline.points);
    assert(outline.pointCount <= MaxOutlinePoints && outline.contourCount < MaxOutlineContours);
    outline.endPoints[outline.contourCount++] = static_cast<std::uint16_t>(outline.pointCount - 1);
    if (m_loopCount) [[unlikely]]
      AppendLoops();
  }
  void AppendLoops();
  void PutContoursInOrder();

  OutlinePoint PointAt(unsigned x, unsigned r) const {
    const std::uint32_t bits = m_pointX[x] | m_pointY[r];
    OutlinePoint point;
    std::memcpy(&point, &bits, sizeof point);
    return point;
  }
  // Two of the four pixels round corner x of line r.
  bool AboveLeft(unsigned x, unsigned r) const { return (m_ink[r] << 1 >> x) & 1; }
  bool BelowRight(unsigned x, unsigned r) const { return (m_ink[r + 1] >> x) & 1; }

  GlyphOutline& m_outline;
  const unsigned m_height;
  // The bits of a point's x for each corner of a line and of its y for each
  // line, as an OutlinePoint holds them: a point is the two ORed.
  std::uint32_t m_pointX[MaxGlyphSide + 1];
  std::uint32_t m_pointY[MaxGlyphSide + 1];
  // Where the current walk began in the outline.
  const OutlinePoint* m_walkBegin = nullptr;

  // m_ink[r + 1] is row r; the rows above and below the image are empty.
  LineBits m_ink[MaxGlyphSide + 2];
  // Per line: the corners, the left ends of the horizontal runs not yet
  // walked, and the corners passed so far.
  LineBits m_corners[MaxGlyphSide + 1];
  LineBits m_unwalked[MaxGlyphSide + 1];
  // Bit r for a line with runs not yet walked.
  LineBits m_linesUnwalked = 0;
  LineBits m_passed[MaxGlyphSide + 1];
  // Per column of corners, bit r for a corner on line r.
  LineBits m_columns[MaxGlyphSide + 1];
  // Where each corner passed was last written.
  std::uint16_t m_passedAt[MaxGlyphSide + 1][MaxGlyphSide + 1];

  // The loops of the current walk, each starting at its lowest, leftmost
  // corner; once the glyph is walked, room to put the contours in order.
  OutlinePoint m_loopPoints[MaxOutlinePoints];
  std::uint16_t m_loopEnds[MaxOutlineContours];
  unsigned m_loopPointCount = 0;
  unsigned m_loopCount = 0;
  bool m_loopsMovedAside = false;
};

CLatticeWalk::CLatticeWalk(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline)
    : m_outline(outline), m_height(pixels.height) {
  const unsigned width = pixels.width, height = pixels.height;
  static_assert(sizeof(OutlinePoint) == sizeof(std::uint32_t) && offsetof(OutlinePoint, y) == 2);
  const int unitsPerPixel = static_cast<int>(scale.unitsPerPixel);
  const int topY = static_cast<int>(height - scale.rowsBelowBaseline) * unitsPerPixel;
  for (unsigned x = 0; x <= width; ++x)
    m_pointX[x] = static_cast<std::uint16_t>(static_cast<int>(x) * unitsPerPixel);
  for (unsigned r = 0; r <= height; ++r) {
    const auto y = static_cast<std::uint16_t>(topY - static_cast<int>(r) * unitsPerPixel);
    m_pointY[r] = std::endian::native == std::endian::little ? std::uint32_t{y} << 16 : y;
  }
  if constexpr (std::endian::native != std::endian::little) {
    for (unsigned x = 0; x <= width; ++x) m_pointX[x] <<= 16;
  }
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
    m_linesUnwalked |= LineBits{m_unwalked[r] != 0} << r;
    m_passed[r] = 0;
  }

  // The corners of the columns: the corner lines turned round, where they
  // are at most 16 by 16 (images up to 15 pixels a side), else found afresh
  // from the pixel columns, as those of the lines.
  if (width < 16 && height < 16) {
    for (unsigned r = height + 1; r < 16; ++r) m_corners[r] = 0;
    TransposeSixteen(m_corners, m_columns);
    return;
  }
  std::uint32_t columns[MaxGlyphSide];
  for (unsigned r = 0; r < MaxGlyphSide; ++r) columns[r] = r < height ? pixels.rows[r] & pixelBits : 0;
  Transpose<MaxGlyphSide>(columns);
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
  m_walkBegin = out;
  m_unwalked[r0] &= ~Bit(x0);
  m_linesUnwalked &= ~(LineBits{m_unwalked[r0] == 0} << r0);
  out = Pass(x0, r0, out);
  unsigned x = x0, r = r0;
  bool south;
  if (BelowRight(x0, r0)) {
    // Ink under the run: it runs east from the start.
    x = FirstAfter(m_corners[r0], x0);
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
    r = Select(south, FirstAfter(column, r), LastBefore(column, r));
    const LineBits inkAbove = m_ink[r], inkBelow = m_ink[r + 1];
    // Reached going south, the walk turns east if the pixel below left is
    // ink; going north, if the pixel above right is blank.
    const bool east = (Select(south, inkBelow << 1, ~inkAbove) >> x) & 1;
    const LineBits line = m_corners[r];
    const unsigned westCorner = LastBefore(line, x);
    const unsigned next = Select(east, FirstAfter(line, x), westCorner);
    const LineBits run = Bit(Select(east, x, westCorner));
    if (!(m_unwalked[r] & run)) [[unlikely]] {
      // Back on the first run: the corners are all written, save that a
      // walk which started with a westward run has its end still to write.
      if (x != x0 || r != r0) out = Pass(x, r, out);
      break;
    }
    m_unwalked[r] ^= run;
    m_linesUnwalked &= ~(LineBits{m_unwalked[r] == 0} << r);
    const LineBits ends = Bit(x) | Bit(next);
    if (m_passed[r] & ends) [[unlikely]] {
      out = Pass(x, r, out);
      out = Pass(next, r, out);
    } else {
      m_passed[r] |= ends;
      const auto at = static_cast<std::uint16_t>(out - m_outline.points);
      m_passedAt[r][x] = at;
      m_passedAt[r][next] = static_cast<std::uint16_t>(at + 1);
      out[0] = PointAt(x, r);
      out[1] = PointAt(next, r);
      out += 2;
    }
    x = next;
    // Reached going east, the walk turns south if the pixel below right is
    // blank; going west, if the pixel above left is ink.
    south = (Select(east, ~inkBelow, inkAbove << 1) >> x) & 1;
  }
  EndWalk(out);
}

// Back at a checkerboard corner still on the open path, at `passed`: the
// loop walked since is a contour of its own (background meets itself at the
// corner), and the walk goes on as if it had never left the corner. The loop
// keeps its edges' directions, so the pixels it covers stay the same.
[[gnu::noinline]] OutlinePoint* CLatticeWalk::CloseLoop(OutlinePoint* passed, OutlinePoint* out) {
  const OutlinePoint* lowest = passed;
  for (const OutlinePoint* point = passed + 1; point < out; ++point) {
    if (CanonicalKey(*point) < CanonicalKey(*lowest)) lowest = point;
  }
  OutlinePoint* to = CopyPoints(lowest, out, m_loopPoints + m_loopPointCount);
  to = CopyPoints(passed, lowest, to);
  m_loopPointCount = static_cast<unsigned>(to - m_loopPoints);
  m_loopEnds[m_loopCount++] = static_cast<std::uint16_t>(m_loopPointCount);
  m_loopsMovedAside = true;
  return passed + 1;
}

// The loops moved aside follow the contour they came from.
[[gnu::noinline]] void CLatticeWalk::AppendLoops() {
  GlyphOutline& outline = m_outline;
  for (unsigned loop = 0, begin = 0; loop < m_loopCount; begin = m_loopEnds[loop++]) {
    CopyPoints(m_loopPoints + begin, m_loopPoints + m_loopEnds[loop], outline.points + outline.pointCount);
    outline.pointCount += m_loopEnds[loop] - begin;
    outline.endPoints[outline.contourCount++] = static_cast<std::uint16_t>(outline.pointCount - 1);
  }
  m_loopPointCount = 0;
  m_loopCount = 0;
}

// Every contour starts at its lowest, leftmost corner; the loops moved aside
// follow the contour they came from, and go to their place by their starts.
void CLatticeWalk::PutContoursInOrder() {
  GlyphOutline& outline = m_outline;
  const unsigned count = outline.contourCount;
  std::uint16_t order[MaxOutlineContours];
  auto begin = [&](unsigned contour) { return contour == 0 ? 0u : outline.endPoints[contour - 1] + 1u; };
  auto start = [&](unsigned contour) { return CanonicalKey(outline.points[begin(contour)]); };
  for (unsigned c = 0; c < count; ++c) {
    unsigned at = c;
    const std::int32_t placing = start(c);
    for (; at > 0 && start(order[at - 1]) > placing; --at) order[at] = order[at - 1];
    order[at] = static_cast<std::uint16_t>(c);
  }
  OutlinePoint* to = m_loopPoints;
  for (unsigned c = 0; c < count; ++c) {
    to = CopyPoints(outline.points + begin(order[c]), outline.points + outline.endPoints[order[c]] + 1, to);
    m_loopEnds[c] = static_cast<std::uint16_t>(to - m_loopPoints - 1);
  }
  CopyPoints(m_loopPoints, to, outline.points);
  std::memcpy(outline.endPoints, m_loopEnds, count * sizeof *m_loopEnds);
}

}  // namespace

void PELLORIN_LATTICE_WALK(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline) {
  CLatticeWalk walk(pixels, scale, outline);
  walk.WalkEveryContour();
}
