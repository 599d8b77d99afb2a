// TraceGlyphOutline: a glyph's pixels as TrueType contours that cover exactly
// those pixels, each pixel a square of a whole number of font units.
//
// The pixel edges are merged into closed contours of on-curve points, every
// point a corner: outer contours run clockwise and holes counter-clockwise
// with y up, so that ink lies on the right of every edge, as TrueType
// renderers expect. Two ink pixels that meet only at a corner belong to
// separate contours: where four pixels meet as a checkerboard, the walk turns
// towards the ink it follows. No contour passes a point twice: where the walk
// comes back to a corner it has already passed (background that meets itself
// at a corner), the loop it closed there becomes a contour of its own.
//
// Canonical form: every contour starts at its lowest corner, the leftmost of
// them if several are lowest, and the contours come in ascending order of
// their start points, by y and then by x. A contour's lowest, leftmost corner
// is the start of no other contour, so the order is total, and the same
// pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <limits>

// A glyph image is at most this many pixels wide and high.
constexpr unsigned MaxGlyphSide = 32;

// A glyph's pixels: rows top to bottom, pixel x of a row at bit (width-1-x),
// so a row reads left to right from its most significant pixel, as the hex
// digits of a BDF row do. Bits at and above `width` are not pixels and are
// ignored.
struct GlyphPixels {
  unsigned width = 0;
  unsigned height = 0;
  std::uint32_t rows[MaxGlyphSide] = {};
};

// The pixels of an EBDT format 5 image: rows top to bottom, pixels left to
// right, one bit each, most significant bit first, no padding between rows
// (a 6 x 12 image is 9 bytes, a 12 x 12 image 18). `image` holds at least
// (width * height + 7) / 8 bytes; width and height are at most MaxGlyphSide.
GlyphPixels ReadFormat5Image(const std::uint8_t* image, unsigned width, unsigned height);

// Where the pixels stand in font units: each pixel is unitsPerPixel square,
// x counts from the left edge of the image, and y from the baseline, which
// has rowsBelowBaseline rows of the image under it (2 for the 12-pixel cell,
// whose ascent is 10 pixels).
struct OutlineScale {
  unsigned unitsPerPixel = 100;
  unsigned rowsBelowBaseline = 2;
};

// Every coordinate, and every step between two points (glyf stores the
// steps), lies within +-MaxGlyphSide pixels, which int16 holds up to this
// many units per pixel. rowsBelowBaseline is at most the image's height.
constexpr unsigned MaxUnitsPerPixel = std::numeric_limits<std::int16_t>::max() / MaxGlyphSide;

// A corner is a point of the pixel lattice; it is passed at most twice, and
// only where four pixels meet as a checkerboard, so no glyph has more points
// than twice the lattice's. A contour has at least four points.
constexpr unsigned MaxOutlinePoints = 2 * (MaxGlyphSide + 1) * (MaxGlyphSide + 1);
constexpr unsigned MaxOutlineContours = MaxOutlinePoints / 4;
// glyf's endPtsOfContours and maxp's maxPoints and maxContours are 16-bit.
static_assert(MaxOutlinePoints <= std::numeric_limits<std::uint16_t>::max());
static_assert(MaxOutlineContours <= static_cast<unsigned>(std::numeric_limits<std::int16_t>::max()));
static_assert(std::int64_t{MaxGlyphSide} * MaxUnitsPerPixel <= std::numeric_limits<std::int16_t>::max());

struct OutlinePoint {
  std::int16_t x;
  std::int16_t y;
  friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// The contours of one glyph, room for the largest glyph included, so that
// one outline serves glyph after glyph without allocating.
struct GlyphOutline {
  unsigned contourCount = 0;
  unsigned pointCount = 0;
  // The index of each contour's last point, as glyf's endPtsOfContours.
  std::uint16_t endPoints[MaxOutlineContours];
  OutlinePoint points[MaxOutlinePoints];

  unsigned ContourBegin(unsigned contour) const { return contour == 0 ? 0 : endPoints[contour - 1] + 1u; }
  unsigned ContourEnd(unsigned contour) const { return endPoints[contour] + 1u; }
};

// Replaces `outline` with the contours of `pixels`; an image without ink
// gives no contour. unitsPerPixel is 1 to MaxUnitsPerPixel.
void TraceGlyphOutline(const GlyphPixels& pixels, OutlineScale scale, GlyphOutline& outline);
