// EBLC, EBSC and the EBDT header: the two strikes, 12 and 13 ppem, that index
// one shared set of 1-bit images, and the sizes offered by scaling the 12-ppem
// strike.
//
// Glyph 0 lies in no strike. Every glyph id and count below is read from the
// counters of the cmap steps, and every value that one field shares with
// another is read back from the field that holds it.
#include <cfloat>
#include <cstddef>

#include "TtfBuilder.h"

// The scaled ascenders of 15, 21 and 27 ppem end in exactly one half and round
// up only if every step of their computation is rounded to double; extended
// precision would give 12, 17 and 22.
static_assert(FLT_EVAL_METHOD == 0, "the scaled ascenders need plain double arithmetic");

const std::uint8_t ScaledSizes[ScaledSizeCount] = {11, 14, 15, 16, 19, 21, 24, 27, 29,
                                                   32, 35, 36, 37, 48, 64, 80, 96};

namespace {

constexpr std::uint32_t StrikeCount = 2;
static_assert(StrikeCount <= BitmapSizeTableCapacity);
static_assert(ScaledSizeCount <= BitmapScaleCapacity);

// Format 2: one image size and one set of big metrics for a whole glyph range.
constexpr std::uint16_t IndexFormatFixedSize = 2;
// Format 5: bit-aligned images whose metrics live in EBLC.
constexpr std::uint16_t ImageFormatBitAligned = 5;

void SetIndexSubTableArray(StrikeIndexBlock& block, std::uint32_t firstSingleByteGlyphId,
                           std::uint32_t lastSingleByteGlyphId, std::uint32_t firstDoubleByteGlyphId,
                           std::uint32_t lastGlyphId) {
  IndexSubTableArrayEntry& singleByte = block.indexSubTableArray[0];
  singleByte.firstGlyphIndex = static_cast<std::uint16_t>(firstSingleByteGlyphId);
  singleByte.lastGlyphIndex = static_cast<std::uint16_t>(lastSingleByteGlyphId);
  singleByte.additionalOffsetToIndexSubtable =
      static_cast<std::uint32_t>(offsetof(StrikeIndexBlock, singleByteSubTable));
  IndexSubTableArrayEntry& doubleByte = block.indexSubTableArray[1];
  doubleByte.firstGlyphIndex = static_cast<std::uint16_t>(firstDoubleByteGlyphId);
  doubleByte.lastGlyphIndex = static_cast<std::uint16_t>(lastGlyphId);
  doubleByte.additionalOffsetToIndexSubtable =
      static_cast<std::uint32_t>(offsetof(StrikeIndexBlock, doubleByteSubTable));
}

std::uint32_t ImageSizeOf(const BigGlyphMetrics& metrics) {
  return (std::uint32_t{metrics.width} * metrics.height + 7) / 8;
}

}  // namespace

void CTtfBuilder::PrepareEblc() {
  m_eblcHead = EblcHead{};
  EblcHeader& header = m_eblcHead.header;
  header.majorVersion = 2;
  header.minorVersion = 0;
  header.numSizes = StrikeCount;
  m_eblcHeadLength = sizeof(EblcHeader) + sizeof(BitmapSizeTable) * header.numSizes;

  // The image data offsets count from the start of EBDT, past its header.
  constexpr std::uint32_t ebdtHeaderSize = sizeof(EbdtHeader);

  // 12 ppem: the images' own size.
  BitmapSizeTable& strike12 = m_eblcHead.bitmapSizeTables[0];
  strike12.indexSubTableArrayOffset = m_eblcHeadLength;
  strike12.indexTablesSize = sizeof(StrikeIndexBlock);
  strike12.numberOfIndexSubTables = 2;
  strike12.colorRef = 0;
  strike12.hori.ascender = 10;
  strike12.hori.descender = -2;
  strike12.hori.widthMax = 12;
  strike12.hori.caretSlopeNumerator = 1;
  strike12.hori.caretSlopeDenominator = 0;
  strike12.hori.caretOffset = 0;
  strike12.hori.minOriginSB = 0;
  strike12.hori.minAdvanceSB = 0;
  strike12.hori.maxBeforeBL = 10;
  strike12.hori.minAfterBL = -2;
  strike12.vert.ascender = 10;
  strike12.vert.descender = -2;
  strike12.vert.widthMax = 12;
  strike12.vert.caretSlopeNumerator = 0;
  strike12.vert.caretSlopeDenominator = 1;
  strike12.vert.caretOffset = 0;
  strike12.vert.minOriginSB = 0;
  strike12.vert.minAdvanceSB = 0;
  strike12.vert.maxBeforeBL = -12;
  strike12.vert.minAfterBL = 0;
  strike12.startGlyphIndex = static_cast<std::uint16_t>(m_firstSingleByteGlyphId);
  strike12.endGlyphIndex = static_cast<std::uint16_t>(m_lastGlyphId);
  strike12.ppemX = 12;
  strike12.ppemY = 12;
  strike12.bitDepth = 1;
  strike12.flags = 1;  // horizontal metrics

  StrikeIndexBlock& index12 = m_strike12IndexBlock;
  index12 = StrikeIndexBlock{};
  SetIndexSubTableArray(index12, m_firstSingleByteGlyphId, m_lastSingleByteGlyphId, m_firstDoubleByteGlyphId,
                        m_lastGlyphId);
  m_singleByteBlockOffset = 0;

  IndexSubTableFormat2& singleByte12 = index12.singleByteSubTable;
  singleByte12.indexFormat = IndexFormatFixedSize;
  singleByte12.imageFormat = ImageFormatBitAligned;
  singleByte12.imageDataOffset = m_singleByteBlockOffset + ebdtHeaderSize;
  singleByte12.bigMetrics.height = 12;
  singleByte12.bigMetrics.width = 6;
  singleByte12.bigMetrics.horiBearingX = 0;
  singleByte12.bigMetrics.horiBearingY = 10;
  singleByte12.bigMetrics.horiAdvance = 6;
  singleByte12.bigMetrics.vertBearingX = -3;
  singleByte12.bigMetrics.vertBearingY = 0;
  singleByte12.bigMetrics.vertAdvance = 12;
  singleByte12.imageSize = ImageSizeOf(singleByte12.bigMetrics);
  m_singleByteBlockSize = singleByte12.imageSize * m_singleByteGlyphCount;
  m_doubleByteBlockOffset = m_singleByteBlockOffset + m_singleByteBlockSize;

  IndexSubTableFormat2& doubleByte12 = index12.doubleByteSubTable;
  doubleByte12.indexFormat = IndexFormatFixedSize;
  doubleByte12.imageFormat = ImageFormatBitAligned;
  doubleByte12.imageDataOffset = m_doubleByteBlockOffset + ebdtHeaderSize;
  doubleByte12.bigMetrics.height = 12;
  doubleByte12.bigMetrics.width = 12;
  doubleByte12.bigMetrics.horiBearingX = 0;
  doubleByte12.bigMetrics.horiBearingY = 10;
  doubleByte12.bigMetrics.horiAdvance = 12;
  doubleByte12.bigMetrics.vertBearingX = -6;
  doubleByte12.bigMetrics.vertBearingY = 0;
  doubleByte12.bigMetrics.vertAdvance = 12;
  doubleByte12.imageSize = ImageSizeOf(doubleByte12.bigMetrics);
  m_doubleByteBlockSize = doubleByte12.imageSize * m_doubleByteGlyphCount;

  // 13 ppem: the same 12-pixel images in a cell one pixel wider and deeper.
  // widthMax and the vertical maxBeforeBL stay those of the images (12, -12).
  BitmapSizeTable& strike13 = m_eblcHead.bitmapSizeTables[1];
  strike13.indexSubTableArrayOffset = m_eblcHeadLength + strike12.indexTablesSize;
  strike13.indexTablesSize = sizeof(StrikeIndexBlock);
  strike13.numberOfIndexSubTables = 2;
  strike13.colorRef = 0;
  strike13.hori.ascender = 10;
  strike13.hori.descender = -3;
  strike13.hori.widthMax = 12;
  strike13.hori.caretSlopeNumerator = 1;
  strike13.hori.caretSlopeDenominator = 0;
  strike13.hori.caretOffset = 0;
  strike13.hori.minOriginSB = 1;
  strike13.hori.minAdvanceSB = 0;
  strike13.hori.maxBeforeBL = 10;
  strike13.hori.minAfterBL = -3;
  strike13.vert.ascender = 10;
  strike13.vert.descender = -3;
  strike13.vert.widthMax = 12;
  strike13.vert.caretSlopeNumerator = 0;
  strike13.vert.caretSlopeDenominator = 1;
  strike13.vert.caretOffset = 0;
  strike13.vert.minOriginSB = 0;
  strike13.vert.minAdvanceSB = 0;
  strike13.vert.maxBeforeBL = -12;
  strike13.vert.minAfterBL = 0;
  strike13.startGlyphIndex = static_cast<std::uint16_t>(m_firstSingleByteGlyphId);
  strike13.endGlyphIndex = static_cast<std::uint16_t>(m_lastGlyphId);
  strike13.ppemX = 13;
  strike13.ppemY = 13;
  strike13.bitDepth = 1;
  strike13.flags = 1;  // horizontal metrics

  // Both strikes point at the same images: the 13-ppem subtables copy the
  // 12-ppem image offsets and sizes.
  StrikeIndexBlock& index13 = m_strike13IndexBlock;
  index13 = StrikeIndexBlock{};
  SetIndexSubTableArray(index13, m_firstSingleByteGlyphId, m_lastSingleByteGlyphId, m_firstDoubleByteGlyphId,
                        m_lastGlyphId);

  IndexSubTableFormat2& singleByte13 = index13.singleByteSubTable;
  singleByte13.indexFormat = IndexFormatFixedSize;
  singleByte13.imageFormat = ImageFormatBitAligned;
  singleByte13.imageDataOffset = singleByte12.imageDataOffset;
  singleByte13.imageSize = singleByte12.imageSize;
  singleByte13.bigMetrics.height = 12;
  singleByte13.bigMetrics.width = 6;
  singleByte13.bigMetrics.horiBearingX = 1;
  singleByte13.bigMetrics.horiBearingY = 10;
  singleByte13.bigMetrics.horiAdvance = 7;
  singleByte13.bigMetrics.vertBearingX = -3;
  singleByte13.bigMetrics.vertBearingY = 0;
  singleByte13.bigMetrics.vertAdvance = 13;

  IndexSubTableFormat2& doubleByte13 = index13.doubleByteSubTable;
  doubleByte13.indexFormat = IndexFormatFixedSize;
  doubleByte13.imageFormat = ImageFormatBitAligned;
  doubleByte13.imageDataOffset = doubleByte12.imageDataOffset;
  doubleByte13.imageSize = doubleByte12.imageSize;
  doubleByte13.bigMetrics.height = 12;
  doubleByte13.bigMetrics.width = 12;
  doubleByte13.bigMetrics.horiBearingX = 1;
  doubleByte13.bigMetrics.horiBearingY = 10;
  doubleByte13.bigMetrics.horiAdvance = 13;
  doubleByte13.bigMetrics.vertBearingX = -6;
  doubleByte13.bigMetrics.vertBearingY = 0;
  doubleByte13.bigMetrics.vertAdvance = 13;
}

void CTtfBuilder::PrepareEbsc() {
  m_ebsc = EbscTable{};
  EbscHeader& header = m_ebsc.header;
  header.majorVersion = 2;
  header.minorVersion = 0;
  header.numSizes = ScaledSizeCount;

  // Every scaled size is drawn from the 12-ppem strike.
  const BitmapSizeTable& strike12 = m_eblcHead.bitmapSizeTables[0];
  // The double closest to -1/12: IEEE division rounds correctly.
  const double minusOneOverStrikePpem = -1.0 / strike12.ppemY;

  for (std::uint32_t i = 0; i < ScaledSizeCount; ++i) {
    const int s = ScaledSizes[i];
    // The strike's ascender scaled to s ppem and rounded half up, in these
    // very steps: fonts already installed carry their results.
    const double product = (strike12.hori.ascender * s) * minusOneOverStrikePpem;
    const int A = static_cast<int>(0.5 - product);  // truncates toward zero

    BitmapScale& scale = m_ebsc.bitmapScales[i];
    scale.hori.ascender = static_cast<std::int8_t>(A);
    scale.hori.descender = static_cast<std::int8_t>(A - s);
    scale.hori.widthMax = static_cast<std::uint8_t>(s);
    scale.hori.caretSlopeNumerator = 1;
    scale.hori.caretSlopeDenominator = 0;
    scale.hori.caretOffset = 0;
    scale.hori.minOriginSB = 0;
    scale.hori.minAdvanceSB = 0;
    scale.hori.maxBeforeBL = static_cast<std::int8_t>(A);
    scale.hori.minAfterBL = static_cast<std::int8_t>(A - s);
    scale.vert.ascender = static_cast<std::int8_t>(A);
    scale.vert.descender = static_cast<std::int8_t>(A - s);
    scale.vert.widthMax = static_cast<std::uint8_t>(s);
    scale.vert.caretSlopeNumerator = 0;
    scale.vert.caretSlopeDenominator = 1;
    scale.vert.caretOffset = 0;
    scale.vert.minOriginSB = 0;
    scale.vert.minAdvanceSB = 0;
    scale.vert.maxBeforeBL = static_cast<std::int8_t>(-s);
    scale.vert.minAfterBL = 0;
    scale.ppemX = static_cast<std::uint8_t>(s);
    scale.ppemY = static_cast<std::uint8_t>(s);
    scale.substitutePpemX = strike12.ppemX;
    scale.substitutePpemY = strike12.ppemY;
  }
  m_ebscLength = sizeof(EbscHeader) + sizeof(BitmapScale) * header.numSizes;
}

void CTtfBuilder::PrepareEbdt() {
  m_ebdtHeader = EbdtHeader{};
  m_ebdtHeader.majorVersion = 2;
  m_ebdtHeader.minorVersion = 0;
  m_ebdtHeaderLength = sizeof(EbdtHeader);

  // Every glyph starts blank; clearing keeps the storage for the next
  // conversion.
  m_imageArray.clear();
  m_imageArray.resize(m_singleByteBlockSize + m_doubleByteBlockSize, 0);
}
