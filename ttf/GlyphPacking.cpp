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
#include <bit>
#include <cassert>
#include <cstring>

#include "TtfBuilder.h"

namespace {

constexpr unsigned RowCount = ImageHeight;
constexpr unsigned BytesPerRow = 2;
constexpr std::uint16_t FirstDoubleByteCode = 0x100;

// The packing below is written for these images.
static_assert(DoubleByteImageWidth == 12 && RowCount % 4 == 0);
static_assert(SingleByteImageWidth == 6 && RowCount % 4 == 0);

std::uint8_t High(const std::uint8_t* rows, unsigned row) {
  return rows[BytesPerRow * row];
}
std::uint8_t Low(const std::uint8_t* rows, unsigned row) {
  return rows[BytesPerRow * row + 1];
}

// Two 12-pixel rows make 24 bits: three bytes. The low 4 bits of every row
// are not pixels. Four rows at a time, read as one big-endian number of 64
// bits whose four 12-bit fields close up into 48, written as six bytes.
void PackDoubleByteImage(const std::uint8_t* rows, std::uint8_t* slot) {
#pragma GCC unroll 3
  for (unsigned r = 0; r < RowCount; r += 4, rows += 4 * BytesPerRow, slot += 6) {
    std::uint64_t four;
    std::memcpy(&four, rows, sizeof four);
    if constexpr (std::endian::native == std::endian::little) four = __builtin_bswap64(four);
    std::uint64_t packed = (four >> 52) << 52 | (four >> 36 & 0xFFF) << 40 | (four >> 20 & 0xFFF) << 28 |
                           (four >> 4 & 0xFFF) << 16;
    if constexpr (std::endian::native == std::endian::little) packed = __builtin_bswap64(packed);
    std::memcpy(slot, &packed, 6);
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

// Row r of the store's rows of a glyph of `rowCount` rows, `width` pixels
// wide, with its leftmost pixel at bit 31: the number its bytes spell,
// without the bits right of the pixels in its last byte.
std::uint32_t LeftAlignedRow(const std::uint8_t* rows, unsigned rowCount, unsigned r, unsigned width) {
  const unsigned rowBytes = ImageRowBytes(rowCount);
  std::uint32_t value = 0;
  for (unsigned at = 0; at < rowBytes; ++at) value = value << 8 | rows[r * rowBytes + at];
  const unsigned spare = 8 * ((width + 7) / 8) - width;
  return (value >> spare) << (32 - width);
}

// Rows of `width` pixels, the leftmost at bit 31, into a format 5 image: the
// pixels one after another, the last byte filled with 0 bits.
void PackLeftAlignedRows(const std::uint32_t* rows, unsigned rowCount, unsigned width, std::uint8_t* slot) {
  std::uint64_t pending = 0;
  unsigned pendingBits = 0;
  for (unsigned r = 0; r < rowCount; ++r) {
    pending = pending << width | rows[r] >> (32 - width);
    pendingBits += width;
    while (pendingBits >= 8) {
      pendingBits -= 8;
      *slot++ = static_cast<std::uint8_t>(pending >> pendingBits);
    }
  }
  if (pendingBits > 0) *slot = static_cast<std::uint8_t>(pending << (8 - pendingBits));
}

// Any size's rows, as the store holds them, into a format 5 image.
void PackImage(const std::uint8_t* rows, unsigned rowCount, unsigned width, std::uint8_t* slot) {
  std::uint32_t aligned[MaxFontPixels];
  for (unsigned r = 0; r < rowCount; ++r) aligned[r] = LeftAlignedRow(rows, rowCount, r, width);
  PackLeftAlignedRows(aligned, rowCount, width, slot);
}

// A full-width image of any size as a cell.
CellImage CellImageOf(const std::uint8_t* rows, unsigned side) {
  CellImage image{.side = side};
  for (unsigned r = 0; r < side; ++r) image.rows[r] = LeftAlignedRow(rows, side, r, side);
  return image;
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
      const CellImage form = VerticalFormImage(CellImageOf(rows, size.Pixels()), transform);
      PackLeftAlignedRows(form.rows.data(), form.side, form.side, verticalSlot);
    }
    m_glyphPlaced[verticalGlyph] = true;
  }
  return true;
}
