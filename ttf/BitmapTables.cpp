// EBLC, EBSC and the EBDT header: the two strikes, 12 and 13 ppem, that index
// one shared set of 1-bit images, and the sizes offered by scaling the 12-ppem
// strike.
//
// Glyph 0 lies in no strike. Every glyph id and count below comes from the
// glyph numbering of the cmap step; the strikes differ only in the values of
// their rows.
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

// Format 2: one image size and one set of big metrics for a whole glyph range.
constexpr std::uint16_t IndexFormatFixedSize = 2;
// Format 5: bit-aligned images whose metrics live in EBLC.
constexpr std::uint16_t ImageFormatBitAligned = 5;

// What one strike says about the shared images: its size, its line metrics
// and the big metrics of the two glyph ranges. Every field left out is 0.
struct StrikeRow {
  std::uint8_t ppem;
  SbitLineMetrics hori;
  SbitLineMetrics vert;
  BigGlyphMetrics singleByte;
  BigGlyphMetrics doubleByte;
};

// clang-format off
constexpr StrikeRow Strikes[StrikeCount] = {
    // The images' own size.
    {.ppem = ImagePpem,
     .hori = {.ascender = 10, .descender = -2, .widthMax = 12, .caretSlopeNumerator = 1,
              .maxBeforeBL = 10, .minAfterBL = -2},
     .vert = {.ascender = 10, .descender = -2, .widthMax = 12, .caretSlopeDenominator = 1,
              .maxBeforeBL = -12},
     .singleByte = {.height = ImageHeight, .width = SingleByteImageWidth, .horiBearingY = 10, .horiAdvance = 6,
                    .vertBearingX = -3, .vertAdvance = 12},
     .doubleByte = {.height = ImageHeight, .width = DoubleByteImageWidth, .horiBearingY = 10, .horiAdvance = 12,
                    .vertBearingX = -6, .vertAdvance = 12}},
    // The same 12-pixel images in a cell one pixel wider and deeper, shifted
    // one pixel right; widthMax and the vertical maxBeforeBL stay those of
    // the images (12, -12).
    {.ppem = 13,
     .hori = {.ascender = 10, .descender = -3, .widthMax = 12, .caretSlopeNumerator = 1,
              .minOriginSB = 1, .maxBeforeBL = 10, .minAfterBL = -3},
     .vert = {.ascender = 10, .descender = -3, .widthMax = 12, .caretSlopeDenominator = 1,
              .maxBeforeBL = -12},
     .singleByte = {.height = ImageHeight, .width = SingleByteImageWidth, .horiBearingX = 1, .horiBearingY = 10,
                    .horiAdvance = 7, .vertBearingX = -3, .vertAdvance = 13},
     .doubleByte = {.height = ImageHeight, .width = DoubleByteImageWidth, .horiBearingX = 1, .horiBearingY = 10,
                    .horiAdvance = 13, .vertBearingX = -6, .vertAdvance = 13}},
};
// clang-format on

// The scaled sizes are drawn from the first strike.
constexpr unsigned ScaledSizesSource = 0;

constexpr std::uint32_t ImageSizeOf(const BigGlyphMetrics& metrics) {
  return (std::uint32_t{metrics.width} * metrics.height + 7) / 8;
}

// Every strike points at the same images, so their sizes must agree.
constexpr bool StrikesShareTheirImages() {
  for (const StrikeRow& strike : Strikes) {
    if (strike.singleByte.width != Strikes[0].singleByte.width ||
        strike.singleByte.height != Strikes[0].singleByte.height ||
        strike.doubleByte.width != Strikes[0].doubleByte.width ||
        strike.doubleByte.height != Strikes[0].doubleByte.height)
      return false;
  }
  return true;
}
static_assert(StrikesShareTheirImages());

void SetIndexSubTable(IndexSubTableFormat2& subTable, std::uint32_t blockOffset,
                      const BigGlyphMetrics& metrics) {
  subTable.indexFormat = IndexFormatFixedSize;
  subTable.imageFormat = ImageFormatBitAligned;
  // The image data offsets count from the start of EBDT, past its header.
  subTable.imageDataOffset = static_cast<std::uint32_t>(blockOffset + sizeof(EbdtHeader));
  subTable.imageSize = ImageSizeOf(metrics);
  subTable.bigMetrics = metrics;
}

void SetStrikeIndexBlock(StrikeIndexBlock& block, const StrikeRow& strike, const GlyphNumbering& numbering,
                         const ImageBlocks& blocks) {
  IndexSubTableArrayEntry& singleByte = block.indexSubTableArray[0];
  singleByte.firstGlyphIndex = numbering.firstSingleByteGlyphId;
  singleByte.lastGlyphIndex = numbering.lastSingleByteGlyphId;
  singleByte.additionalOffsetToIndexSubtable =
      static_cast<std::uint32_t>(offsetof(StrikeIndexBlock, singleByteSubTable));
  // The vertical forms, where the edition has them, are full-width images
  // with the double-byte glyphs' metrics, next to them in the image array:
  // the double-byte range runs on over them.
  IndexSubTableArrayEntry& doubleByte = block.indexSubTableArray[1];
  doubleByte.firstGlyphIndex = numbering.firstDoubleByteGlyphId;
  doubleByte.lastGlyphIndex = numbering.lastGlyphId;
  doubleByte.additionalOffsetToIndexSubtable =
      static_cast<std::uint32_t>(offsetof(StrikeIndexBlock, doubleByteSubTable));
  SetIndexSubTable(block.singleByteSubTable, blocks.singleByteOffset, strike.singleByte);
  SetIndexSubTable(block.doubleByteSubTable, blocks.doubleByteOffset, strike.doubleByte);
}

}  // namespace

ImageBlocks CTtfBuilder::PrepareEblc(const GlyphNumbering& numbering) {
  ImageBlocks blocks;
  blocks.singleByteImageSize = ImageSizeOf(Strikes[0].singleByte);
  blocks.doubleByteImageSize = ImageSizeOf(Strikes[0].doubleByte);
  blocks.singleByteOffset = 0;
  blocks.singleByteSize = blocks.singleByteImageSize * numbering.SingleByteGlyphCount();
  blocks.doubleByteOffset = blocks.singleByteOffset + blocks.singleByteSize;
  blocks.doubleByteSize = blocks.doubleByteImageSize * numbering.DoubleByteGlyphCount();

  m_eblc = EblcTable{};
  m_eblc.header.majorVersion = 2;
  m_eblc.header.minorVersion = 0;
  m_eblc.header.numSizes = StrikeCount;
  for (unsigned index = 0; index < StrikeCount; ++index) {
    const StrikeRow& strike = Strikes[index];
    BitmapSizeTable& sizeTable = m_eblc.bitmapSizeTables[index];
    sizeTable.indexSubTableArrayOffset =
        static_cast<std::uint32_t>(offsetof(EblcTable, indexBlocks) + sizeof(StrikeIndexBlock) * index);
    sizeTable.indexTablesSize = sizeof(StrikeIndexBlock);
    sizeTable.numberOfIndexSubTables = 2;
    sizeTable.colorRef = 0;
    sizeTable.hori = strike.hori;
    sizeTable.vert = strike.vert;
    sizeTable.startGlyphIndex = numbering.firstSingleByteGlyphId;
    sizeTable.endGlyphIndex = numbering.lastGlyphId;
    sizeTable.ppemX = strike.ppem;
    sizeTable.ppemY = strike.ppem;
    sizeTable.bitDepth = 1;
    sizeTable.flags = 1;  // horizontal metrics
    SetStrikeIndexBlock(m_eblc.indexBlocks[index], strike, numbering, blocks);
  }
  return blocks;
}

void CTtfBuilder::PrepareEbsc() {
  m_ebsc = EbscTable{};
  EbscHeader& header = m_ebsc.header;
  header.majorVersion = 2;
  header.minorVersion = 0;
  header.numSizes = ScaledSizeCount;

  const BitmapSizeTable& strike12 = m_eblc.bitmapSizeTables[ScaledSizesSource];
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
}

void CTtfBuilder::PrepareEbdt(const ImageBlocks& blocks) {
  m_ebdtHeader = EbdtHeader{};
  m_ebdtHeader.majorVersion = 2;
  m_ebdtHeader.minorVersion = 0;

  // Every glyph starts blank; clearing keeps the storage for the next
  // conversion.
  m_imageArray.clear();
  m_imageArray.resize(blocks.doubleByteOffset + blocks.doubleByteSize, 0);
}
