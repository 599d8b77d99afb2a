// AddGlyph: one glyph's metrics entries and its image, packed into its slot
// of the EBDT image array, and the image of its vertical form, if it has one.
//
// The images are in EBDT format 5: rows top to bottom, pixels left to right,
// one bit each, most significant bit first, no padding. A 6 x 12 image is
// exactly 9 bytes and a 12 x 12 image 18, so every slot is full.
//
// Rows come as the glyph store holds them: a row per image row, each a
// 16-bit value, high byte first. A 12-dot row fills the top 12 bits; a 6-dot
// row lies in bits 7 to 2 of its second byte. A font of another size has
// rows of ImageRowBytes(N) bytes, and a row of w pixels starts at the top bit
// of its last ceil(w / 8) bytes, as its hex digits in the BDF file did.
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

// A row of the store, as the number its bytes spell.
std::uint32_t RowValue(const std::uint8_t* row, unsigned rowBytes) {
  std::uint32_t value = 0;
  for (unsigned at = 0; at < rowBytes; ++at) value = value << 8 | row[at];
  return value;
}

// Any size's rows, `width` pixels each, into a format 5 image: the pixels
// one after another, the last byte filled with 0 bits.
void PackImage(const std::uint8_t* rows, unsigned rowCount, unsigned width, std::uint8_t* slot) {
  const unsigned rowBytes = ImageRowBytes(rowCount);
  const unsigned spare = 8 * ((width + 7) / 8) - width;  // bits right of the pixels
  const std::uint64_t pixelMask = (std::uint64_t{1} << width) - 1;
  std::uint64_t pending = 0;
  unsigned pendingBits = 0;
  for (unsigned r = 0; r < rowCount; ++r) {
    pending = pending << width | ((RowValue(rows + r * rowBytes, rowBytes) >> spare) & pixelMask);
    pendingBits += width;
    while (pendingBits >= 8) {
      pendingBits -= 8;
      *slot++ = static_cast<std::uint8_t>(pending >> pendingBits);
    }
  }
  if (pendingBits > 0) *slot = static_cast<std::uint8_t>(pending << (8 - pendingBits));
}

// A full-width image of any size as a cell, and back.
CellImage CellImageOf(const std::uint8_t* rows, unsigned side) {
  const unsigned rowBytes = ImageRowBytes(side);
  const unsigned spare = 8 * ((side + 7) / 8) - side;
  CellImage image{.side = side};
  for (unsigned r = 0; r < side; ++r)
    image.rows[r] = (RowValue(rows + r * rowBytes, rowBytes) >> spare) << (32 - side);
  return image;
}

void PackCellImage(const CellImage& image, std::uint8_t* slot) {
  std::uint8_t rows[MaxImageBytes];
  const unsigned rowBytes = ImageRowBytes(image.side);
  const unsigned spare = 8 * ((image.side + 7) / 8) - image.side;
  for (unsigned r = 0; r < image.side; ++r) {
    std::uint32_t value = (image.rows[r] >> (32 - image.side)) << spare;
    for (unsigned at = rowBytes; at-- > 0; value >>= 8)
      rows[r * rowBytes + at] = static_cast<std::uint8_t>(value);
  }
  PackImage(rows, image.side, image.side, slot);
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
  const FontSize& size = m_edition.size;
  const bool twelveDots = size == TwelveDots;
  if (!twelveDots) {
    PackImage(rows, size.Pixels(), singleByte ? size.HalfWidth() : size.FullWidth(), slot);
  } else if (singleByte) {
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
    std::uint8_t* verticalSlot = m_imageArray.data() + verticalPosition;
    if (twelveDots) {
      PackCellRows(VerticalFormImage(CellRowsOf(rows), transform), verticalSlot);
    } else {
      PackCellImage(VerticalFormImage(CellImageOf(rows, size.Pixels()), transform), verticalSlot);
    }
    m_glyphPlaced[verticalGlyph] = true;
  }
  return true;
}
