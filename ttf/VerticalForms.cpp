// The vertical forms' images, their glyph ids, and the substitutions that
// GSUB's vertical features make of them.
#include "VerticalForms.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "TtfBuilder.h"

namespace {

constexpr std::uint16_t FirstDoubleByteCode = 0x100;

bool Ink(const CellImage& image, int x, int y) {
  return (image.rows[y] >> (31 - x)) & 1;
}

void SetInk(CellImage& image, int x, int y) {
  image.rows[y] |= std::uint32_t{1} << (31 - x);
}

std::uint32_t PixelMask(unsigned side) {
  return side == 0 ? 0 : ~std::uint32_t{0} << (32 - side);
}

// Turned clockwise, the cell's left column becomes its top row, read from
// the bottom up: pixel (x, y) of the turn is pixel (y, side - 1 - x) of the
// image.
CellImage QuarterTurnClockwise(const CellImage& image) {
  const int side = static_cast<int>(image.side);
  CellImage turned{.side = image.side};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (Ink(image, y, side - 1 - x)) SetInk(turned, x, y);
    }
  }
  return turned;
}

// Where the box may lie: columns [left, right) and rows [top, bottom).
struct Bound {
  int left, top, right, bottom;
};
Bound WholeCell(int side) {
  return {0, 0, side, side};
}
Bound UpperRightQuadrant(int side) {
  return {side / 2, 0, side, side / 2};
}

// The rule of VerticalForms.h. In half pixels the centre's coordinates are
// whole: 2 cx = left + right + 1 with `right` the last inked column.
CellImage Shifted(const CellImage& image, const Bound& bound) {
  const int side = static_cast<int>(image.side);
  const std::uint32_t mask = PixelMask(image.side);
  int left = side, right = -1, top = side, bottom = -1;
  for (int y = 0; y < side; ++y) {
    const std::uint32_t row = image.rows[y] & mask;
    if (row == 0) continue;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, std::countl_zero(row));
    right = std::max(right, 31 - std::countr_zero(row));
  }
  CellImage moved{.side = image.side};
  if (right < 0) return moved;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const int twiceCyMinusCx = (top + bottom) - (left + right);
  // cy - cx rounded up, and no move at all below 0.
  const int d = twiceCyMinusCx > 0 ? (twiceCyMinusCx + 1) / 2 : 0;
  // Back into the bound; where the box is larger, its right and top edges win.
  const int newLeft = std::clamp(left + d, std::min(bound.left, bound.right - width), bound.right - width);
  const int newTop = std::clamp(top - d, bound.top, std::max(bound.top, bound.bottom - height));
  const int dx = newLeft - left;
  const int dy = newTop - top;

  for (int y = top; y <= bottom; ++y) {
    const std::uint32_t row = image.rows[y] & mask;
    moved.rows[y + dy] = (dx >= 0 ? row >> dx : row << -dx) & mask;
  }
  return moved;
}

}  // namespace

CellImage VerticalFormImage(const CellImage& image, VerticalTransform transform) {
  const int side = static_cast<int>(image.side);
  switch (transform) {
    case VerticalTransform::QuarterTurn:
      return QuarterTurnClockwise(image);
    case VerticalTransform::ShiftedInCell:
      return Shifted(image, WholeCell(side));
    case VerticalTransform::ShiftedToUpperQuadrant:
      return Shifted(image, UpperRightQuadrant(side));
  }
  throw std::invalid_argument("no such vertical transform");
}

CellRows VerticalFormImage(const CellRows& image, VerticalTransform transform) {
  static_assert(DoubleByteImageWidth == ImageHeight, "a quarter turn keeps the cell");
  CellImage cell{.side = ImageHeight};
  for (unsigned y = 0; y < ImageHeight; ++y) cell.rows[y] = std::uint32_t{image[y]} << 16;
  const CellImage form = VerticalFormImage(cell, transform);
  CellRows rows{};
  for (unsigned y = 0; y < ImageHeight; ++y) rows[y] = static_cast<std::uint16_t>(form.rows[y] >> 16);
  return rows;
}

// Each form's glyph follows the last double-byte code's, in the edition's
// order; the horizontal glyph of its code leads to it.
void CTtfBuilder::PrepareVerticalForms(const GlyphNumbering& numbering) {
  const std::span<const VerticalForm> forms = m_edition.verticalForms;
  if (!forms.empty() && !m_edition.Lists(MakeTag("GSUB")))
    throw std::invalid_argument("vertical forms are reached through GSUB, which the edition lacks");
  m_verticalGlyphOf.assign(numbering.NumGlyphs(), 0);
  for (std::size_t index = 0; index < forms.size(); ++index) {
    const std::uint16_t code = forms[index].sjisCode;
    const std::uint16_t glyphId = code < FirstDoubleByteCode ? 0 : LookupGlyphId(code);
    if (glyphId == 0) throw std::invalid_argument("a vertical form for a code without a full-width glyph");
    if (m_verticalGlyphOf[glyphId] != 0) throw std::invalid_argument("two vertical forms for one code");
    m_verticalGlyphOf[glyphId] = static_cast<std::uint16_t>(numbering.firstVerticalGlyphId + index);
  }
}

// The forms of the characters whose glyph received an image: the others are
// in no character map, and no text leads to them.
std::vector<SingleSubstitution> CTtfBuilder::VerticalSubstitutions() const {
  std::vector<SingleSubstitution> substitutions;
  for (std::size_t glyphId = 0; glyphId < m_verticalGlyphOf.size(); ++glyphId) {
    const std::uint16_t verticalGlyph = m_verticalGlyphOf[glyphId];
    if (verticalGlyph != 0 && m_glyphPlaced[glyphId])
      substitutions.push_back({static_cast<std::uint16_t>(glyphId), verticalGlyph});
  }
  return substitutions;
}
