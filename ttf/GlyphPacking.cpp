// AddGlyph: one glyph's metrics entries and its image, packed into its slot
// of the EBDT image array, and the image of its vertical form, if it has one.
//
// The images are in EBDT format 5: rows top to bottom, pixels left to right,
// one bit each, most significant bit first, no padding. A 6 x 12 image is
// exactly 9 bytes and a 12 x 12 image 18, so every slot is full.
//
// Rows come as the glyph store holds them: a row per image row, each a
// 16-bit value, high byte first. A 12-dot row fills the top 12 bits; a 6-dot
// row lies in bits 7 to 2 of its second byte.
#include <cassert>

#include "TtfBuilder.h"

namespace {

constexpr unsigned RowCount = ImageHeight;
constexpr unsigned BytesPerRow = 2;
constexpr std::uint16_t FirstDoubleByteCode = 0x100;

// The packing below is written for these images.
static_assert(DoubleByteImageWidth == 12 && RowCount % 2 == 0);
static_assert(SingleByteImageWidth == 6 && RowCount % 4 == 0);

std::uint8_t High(const std::uint8_t* rows, unsigned row) {
  return rows[BytesPerRow * row];
}
std::uint8_t Low(const std::uint8_t* rows, unsigned row) {
  return rows[BytesPerRow * row + 1];
}

// Two 12-pixel rows make 24 bits: three bytes. The low 4 bits of every row
// are not pixels.
void PackDoubleByteImage(const std::uint8_t* rows, std::uint8_t* slot) {
  for (unsigned r = 0; r < RowCount; r += 2, slot += 3) {
    slot[0] = High(rows, r);
    slot[1] = static_cast<std::uint8_t>((Low(rows, r) & 0xF0) | (High(rows, r + 1) >> 4));
    slot[2] = static_cast<std::uint8_t>((High(rows, r + 1) << 4) | (Low(rows, r + 1) >> 4));
  }
}

// Four 6-pixel rows make 24 bits: three bytes. Only bits 7 to 2 of each row's
// second byte are pixels.
void PackSingleByteImage(const std::uint8_t* rows, std::uint8_t* slot) {
  for (unsigned r = 0; r < RowCount; r += 4, slot += 3) {
    const std::uint8_t a = Low(rows, r);
    const std::uint8_t b = Low(rows, r + 1);
    const std::uint8_t c = Low(rows, r + 2);
    const std::uint8_t d = Low(rows, r + 3);
    slot[0] = static_cast<std::uint8_t>((a & 0xFC) | (b >> 6));
    slot[1] = static_cast<std::uint8_t>(((b & 0x3C) << 2) | (c >> 4));
    slot[2] = static_cast<std::uint8_t>(((c & 0x0C) << 4) | (d >> 2));
  }
}

CellRows CellRowsOf(const std::uint8_t* rows) {
  CellRows image{};
  for (unsigned r = 0; r < RowCount; ++r)
    image[r] = static_cast<std::uint16_t>((High(rows, r) << 8 | Low(rows, r)) & 0xFFF0);
  return image;
}

void PackCellRows(const CellRows& image, std::uint8_t* slot) {
  std::uint8_t rows[BytesPerRow * RowCount];
  for (unsigned r = 0; r < RowCount; ++r) {
    rows[BytesPerRow * r] = static_cast<std::uint8_t>(image[r] >> 8);
    rows[BytesPerRow * r + 1] = static_cast<std::uint8_t>(image[r]);
  }
  PackDoubleByteImage(rows, slot);
}

}  // namespace

bool CTtfBuilder::AddGlyph(std::uint16_t code, const std::uint8_t* rows) {
  const std::uint16_t glyphId = LookupGlyphId(code);
  if (glyphId == 0) return false;
  const bool singleByte = code < FirstDoubleByteCode;

  // A single-byte glyph that never arrives keeps the full-width default.
  const EmMetrics& em = m_edition.em;
  m_hmtx[glyphId].advance = singleByte ? em.halfWidthAdvance : em.fullWidthAdvance;
  m_hmtx[glyphId].sideBearing = 0;
  m_vmtx[glyphId].advance = em.verticalAdvance;
  m_vmtx[glyphId].sideBearing = 0;

  // The slot size is the imageSize both strikes declare for the block.
  const std::uint32_t slotSize =
      singleByte ? m_imageBlocks.singleByteImageSize : m_imageBlocks.doubleByteImageSize;
  const std::uint32_t blockOffset =
      singleByte ? m_imageBlocks.singleByteOffset : m_imageBlocks.doubleByteOffset;
  const std::uint32_t firstGlyphId =
      singleByte ? m_numbering.firstSingleByteGlyphId : m_numbering.firstDoubleByteGlyphId;
  const std::uint32_t slotPosition = blockOffset + slotSize * (glyphId - firstGlyphId);
  assert(slotPosition + slotSize <= m_imageArray.size());

  std::uint8_t* slot = m_imageArray.data() + slotPosition;
  if (singleByte) {
    PackSingleByteImage(rows, slot);
  } else {
    PackDoubleByteImage(rows, slot);
  }
  m_glyphPlaced[glyphId] = true;

  // The vertical form follows its character's image, and keeps the
  // full-width metrics every glyph starts with.
  if (const std::uint16_t verticalGlyph = m_verticalGlyphOf[glyphId]) {
    const VerticalTransform transform =
        m_edition.verticalForms[verticalGlyph - m_numbering.firstVerticalGlyphId].transform;
    const std::uint32_t verticalPosition =
        m_imageBlocks.doubleByteOffset +
        m_imageBlocks.doubleByteImageSize * (verticalGlyph - m_numbering.firstDoubleByteGlyphId);
    assert(verticalPosition + m_imageBlocks.doubleByteImageSize <= m_imageArray.size());
    PackCellRows(VerticalFormImage(CellRowsOf(rows), transform), m_imageArray.data() + verticalPosition);
    m_glyphPlaced[verticalGlyph] = true;
  }
  return true;
}
