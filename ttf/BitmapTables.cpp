// EBLC, EBSC and the EBDT header: the two strikes, 12 and 13 ppem, that index
// one shared set of 1-bit images, and the sizes offered by scaling the 12-ppem
// strike.
//
// Glyph 0 lies in no strike. Every glyph id and count below comes from the
// glyph numbering of the cmap step; the strikes differ only in the values of
// their rows.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cstddef>
#include <iterator>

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

// The two strikes of a size, by one rule: the first shows the images with
// the font's ascent above the baseline; the second the same images in a
// cell one pixel wider and deeper, shifted one pixel right, its widthMax and
// vertical maxBeforeBL still those of the images. A half-width image stands
// centred, by whole pixels, on the vertical line's axis.
constexpr std::array<StrikeRow, StrikeCount> StrikesFor(const FontSize& size) {
  const auto byte = [](unsigned value) { return static_cast<std::uint8_t>(value); };
  const auto signedByte = [](int value) { return static_cast<std::int8_t>(value); };
  const int ascent = static_cast<int>(size.Ascent());
  const int descent = static_cast<int>(size.Descent());
  const int pixels = static_cast<int>(size.Pixels());
  const unsigned half = size.HalfWidth();
  const BigGlyphMetrics singleByte = {.height = byte(pixels),
                                      .width = byte(half),
                                      .horiBearingY = signedByte(ascent),
                                      .horiAdvance = byte(half),
                                      .vertBearingX = signedByte(-static_cast<int>(half / 2)),
                                      .vertAdvance = byte(pixels)};
  const BigGlyphMetrics doubleByte = {.height = byte(pixels),
                                      .width = byte(pixels),
                                      .horiBearingY = signedByte(ascent),
                                      .horiAdvance = byte(pixels),
                                      .vertBearingX = signedByte(-pixels / 2),
                                      .vertAdvance = byte(pixels)};
  StrikeRow own = {
      .ppem = byte(pixels),
      .hori = {.ascender = signedByte(ascent),
               .descender = signedByte(-descent),
               .widthMax = byte(pixels),
               .caretSlopeNumerator = 1,
               .maxBeforeBL = signedByte(ascent),
               .minAfterBL = signedByte(-descent)},
      .vert = {.ascender = signedByte(ascent),
               .descender = signedByte(-descent),
               .widthMax = byte(pixels),
               .caretSlopeDenominator = 1,
               .maxBeforeBL = signedByte(-pixels)},
      .singleByte = singleByte,
      .doubleByte = doubleByte,
  };
  StrikeRow wider = own;
  wider.ppem = byte(size.WiderPpem());
  wider.hori.descender = wider.hori.minAfterBL = signedByte(-descent - 1);
  wider.hori.minOriginSB = 1;
  wider.vert.descender = signedByte(-descent - 1);
  for (BigGlyphMetrics* metrics : {&wider.singleByte, &wider.doubleByte}) {
    metrics->horiBearingX = 1;
    metrics->horiAdvance = byte(metrics->horiAdvance + 1u);
    metrics->vertAdvance = byte(metrics->vertAdvance + 1u);
  }
  return {own, wider};
}

// The scaled sizes are drawn from the first strike.
constexpr unsigned ScaledSizesSource = 0;

constexpr std::uint32_t ImageSizeOf(const BigGlyphMetrics& metrics) {
  return (std::uint32_t{metrics.width} * metrics.height + 7) / 8;
}

// Every strike points at the same images, so their sizes must agree.
constexpr bool StrikesShareTheirImages(const FontSize& size) {
  const auto strikes = StrikesFor(size);
  for (const StrikeRow& strike : strikes) {
    if (strike.singleByte.width != strikes[0].singleByte.width ||
        strike.singleByte.height != strikes[0].singleByte.height ||
        strike.doubleByte.width != strikes[0].doubleByte.width ||
        strike.doubleByte.height != strikes[0].doubleByte.height)
      return false;
  }
  return true;
}
static_assert(StrikesShareTheirImages(TwelveDots) && StrikesShareTheirImages(MakeFontSize(32)));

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

unsigned ScaledSizesFor(const FontSize& size, std::uint8_t (&sizes)[ScaledSizeCount]) {
  if (size == TwelveDots) {
    std::copy(std::begin(ScaledSizes), std::end(ScaledSizes), sizes);
    return ScaledSizeCount;
  }
  unsigned count = 0;
  for (const std::uint8_t twelveDotSize : ScaledSizes) {
    const unsigned scaled = (twelveDotSize * size.Pixels() + 6) / 12;
    if (scaled == size.Pixels() || scaled == size.WiderPpem() || scaled > 255) continue;
    if (count > 0 && sizes[count - 1] == scaled) continue;
    sizes[count++] = static_cast<std::uint8_t>(scaled);
  }
  return count;
}

ImageBlocks CTtfBuilder::PrepareEblc(const GlyphNumbering& numbering) {
  const auto Strikes = StrikesFor(m_edition.size);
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

BitmapScale ScaleOfStrike(const BitmapSizeTable& source, std::uint8_t ppem) {
  const int s = ppem;
  // The double closest to -1/12: IEEE division rounds correctly.
  const double minusOneOverStrikePpem = -1.0 / source.ppemY;
  // The strike's ascender scaled to s ppem and rounded half up, in these
  // very steps: fonts already installed carry their results.
  const double product = (source.hori.ascender * s) * minusOneOverStrikePpem;
  const int A = static_cast<int>(0.5 - product);  // truncates toward zero

  BitmapScale scale{};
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
  scale.substitutePpemX = source.ppemX;
  scale.substitutePpemY = source.ppemY;
  return scale;
}

void CTtfBuilder::PrepareEbsc() {
  m_ebsc = EbscTable{};
  EbscHeader& header = m_ebsc.header;
  header.majorVersion = 2;
  header.minorVersion = 0;
  std::uint8_t sizes[ScaledSizeCount];
  const unsigned sizeCount = ScaledSizesFor(m_edition.size, sizes);
  header.numSizes = sizeCount;

  const BitmapSizeTable& source = m_eblc.bitmapSizeTables[ScaledSizesSource];
  for (std::uint32_t i = 0; i < sizeCount; ++i) m_ebsc.bitmapScales[i] = ScaleOfStrike(source, sizes[i]);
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
