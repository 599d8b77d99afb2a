// What makes a font one that convert wrote: every part merge takes from it,
// checked before it is taken, so that what merge writes points only into
// the bytes it copies.
#include "SizedFont.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "app/charset/SjisVerticalForms.h"
#include "framework/FileException.h"
#include "ttf/FontEdition.h"
#include "ttf/FontMetrics.h"
#include "ttf/HeaderTables.h"
#include "ttf/NameTable.h"

namespace {

// The editions a font of one size may be; a web font has no strikes to merge.
constexpr Edition MergedEditions[] = {Edition::Default, Edition::Unicode, Edition::Outline};

constexpr std::uint32_t HeadMagicNumber = 0x5F0F3CF5;

// Why the file is not one of ours, as the reason of the failure.
CFileException NotOurs(const std::string& fileName, const std::string& reason) {
  return CFileException(CFileException::What::input, "%1 is not a font made by pellorin-cli convert",
                        fileName, reason);
}

// The comparison covers both lengths and the order, so an extra, missing or moved table rules an
// edition out. The first edition in MergedEditions that fits is the answer.
std::optional<Edition> EditionOfTables(const SfntTables& tables) {
  for (const Edition edition : MergedEditions) {
    const std::span<const Tag> expected = DescribeEdition(edition).tablesInFileOrder;
    const bool same =
        std::equal(expected.begin(), expected.end(), tables.inFileOrder.begin(), tables.inFileOrder.end(),
                   [](const Tag& tag, const SfntTableExtent& table) { return tag == table.tag; });
    if (same) return edition;
  }
  return std::nullopt;
}

// The Macintosh Roman texts by name ID, the form every edition stores.
std::optional<std::array<std::string, FontNameStringCount>> MacintoshNameTexts(
    std::span<const std::uint8_t> name) {
  const std::optional<NameHeader> header = LayoutAt<NameHeader>(name, 0);
  if (!header) return std::nullopt;
  std::array<std::string, FontNameStringCount> texts;
  // Kept apart from the texts because a record of length 0 leaves an empty string, which could not
  // be told from an ID that has no record.
  std::array<bool, FontNameStringCount> found{};
  for (std::uint16_t index = 0; index < header->count; ++index) {
    const std::optional<NameRecord> record =
        LayoutAt<NameRecord>(name, sizeof(NameHeader) + sizeof(NameRecord) * index);
    // A record that cannot be read fails the whole table, whereas one of another platform,
    // encoding or a higher name ID is merely skipped. If an ID occurs twice, the later record
    // replaces the text of the earlier.
    if (!record) return std::nullopt;
    if (record->platformID != MacintoshRoman.platformID || record->encodingID != MacintoshRoman.encodingID ||
        record->nameID >= FontNameStringCount)
      continue;
    const std::size_t start = std::size_t{header->stringOffset} + record->stringOffset;
    // The first test has to come first: it keeps name.size() - start from wrapping below zero.
    // With a table of 100 bytes and a start of 90, a length of 10 passes and 11 does not.
    if (start > name.size() || name.size() - start < record->length) return std::nullopt;
    texts[record->nameID].assign(name.begin() + static_cast<std::ptrdiff_t>(start),
                                 name.begin() + static_cast<std::ptrdiff_t>(start + record->length));
    found[record->nameID] = true;
  }
  if (std::find(found.begin(), found.end(), false) != found.end()) return std::nullopt;
  return texts;
}

// The size whose texts these are, or 0.
unsigned SizeOfNameTexts(const std::array<std::string, FontNameStringCount>& texts) {
  // The step is 2 because a font of N pixels also holds the strike of N + 1, so the next font
  // starts at N + 2. All the texts must match those of one size; a single different string gives
  // 0.
  for (unsigned pixels = MinFontPixels; pixels <= MaxFontPixels; pixels += 2) {
    if (texts == FontNameTexts(MakeFontSize(pixels))) return pixels;
  }
  return 0;
}

// Whether an index subtable is one that convert writes: one image size and
// one set of metrics for its range, bit-aligned images, every image inside
// EBDT.
bool IsOurIndexSubTable(const IndexSubTableFormat2& subTable, unsigned glyphCount, std::size_t ebdtLength) {
  const BigGlyphMetrics& metrics = subTable.bigMetrics;
  // The image is one run of bits, rows not padded, and only its end is rounded up to a byte: 12 by
  // 12 is 144 bits or 18 bytes, while 7 by 13 is 91 bits or 12 bytes.
  const std::uint32_t imageSize = (std::uint32_t{metrics.width} * metrics.height + 7) / 8;
  const std::uint64_t start = subTable.imageDataOffset;
  // The images of a range lie back to back, so the start and the glyph count give their end. The
  // sum is done in 64 bits so that a large offset cannot wrap round and pass. An offset inside the
  // EBDT header is refused too, which matters because Images() leaves the header out.
  return subTable.indexFormat == 2 && subTable.imageFormat == 5 && subTable.imageSize == imageSize &&
         start >= sizeof(EbdtHeader) && start + std::uint64_t{imageSize} * glyphCount <= ebdtLength;
}

// Whether EBLC holds the two strikes of a font of `pixels`, as convert lays
// them out, over glyphs 1 to numGlyphs - 1, each image within EBDT.
bool HasOurStrikes(const EblcTable& eblc, unsigned pixels, unsigned numGlyphs, std::size_t ebdtLength) {
  if (eblc.header.majorVersion != 2 || eblc.header.minorVersion != 0 || eblc.header.numSizes != StrikeCount)
    return false;
  for (unsigned index = 0; index < StrikeCount; ++index) {
    const BitmapSizeTable& strike = eblc.bitmapSizeTables[index];
    const StrikeIndexBlock& block = eblc.indexBlocks[index];
    // The strikes must come in ascending order: for a font of 12 pixels, index 0 is 12 ppem and
    // index 1 is 13.
    const unsigned ppem = pixels + index;
    // Offsets are compared with the layout of EblcTable itself, because the code reads each index
    // block at its fixed place in that struct and not by following the stored offset.
    const bool sizeTableOurs = strike.indexSubTableArrayOffset ==
                                   offsetof(EblcTable, indexBlocks) + sizeof(StrikeIndexBlock) * index &&
                               strike.indexTablesSize == sizeof(StrikeIndexBlock) &&
                               strike.numberOfIndexSubTables == 2 && strike.startGlyphIndex == 1 &&
                               strike.endGlyphIndex == numGlyphs - 1 && strike.ppemX == ppem &&
                               strike.ppemY == ppem && strike.bitDepth == 1;
    if (!sizeTableOurs) return false;
    const IndexSubTableArrayEntry& singleByte = block.indexSubTableArray[0];
    const IndexSubTableArrayEntry& doubleByte = block.indexSubTableArray[1];
    // The two ranges must meet without gap or overlap and cover all glyphs but glyph 0. With 100
    // glyphs, 1 to 60 and 61 to 99 pass; 1 to 60 and 62 to 99 do not.
    const bool rangesOurs =
        singleByte.firstGlyphIndex == 1 && singleByte.lastGlyphIndex >= singleByte.firstGlyphIndex &&
        doubleByte.firstGlyphIndex == singleByte.lastGlyphIndex + 1 &&
        doubleByte.lastGlyphIndex == numGlyphs - 1 &&
        doubleByte.lastGlyphIndex >= doubleByte.firstGlyphIndex &&
        singleByte.additionalOffsetToIndexSubtable == offsetof(StrikeIndexBlock, singleByteSubTable) &&
        doubleByte.additionalOffsetToIndexSubtable == offsetof(StrikeIndexBlock, doubleByteSubTable);
    if (!rangesOurs) return false;
    // Both ends of a range are inclusive, hence the 1 added: 61 to 99 is 39 glyphs. The range
    // check above has to precede this, as it rules out a last glyph below the first, which would
    // make the count wrong.
    const unsigned singleByteGlyphs = singleByte.lastGlyphIndex - singleByte.firstGlyphIndex + 1u;
    const unsigned doubleByteGlyphs = doubleByte.lastGlyphIndex - doubleByte.firstGlyphIndex + 1u;
    if (!IsOurIndexSubTable(block.singleByteSubTable, singleByteGlyphs, ebdtLength) ||
        !IsOurIndexSubTable(block.doubleByteSubTable, doubleByteGlyphs, ebdtLength))
      return false;
  }
  return true;
}

}  // namespace

// The result is a view into `file`, not a copy: it holds only while that vector lives and is not
// resized or replaced. The extents in `tables` must therefore describe this same file.
std::span<const std::uint8_t> SizedFont::Table(const Tag& tag) const {
  const SfntTableExtent* table = tables.Find(tag);
  if (!table) return {};
  return std::span<const std::uint8_t>(file).subspan(table->offset, table->length);
}

// Needs an EBDT at least as long as its header, which RecogniseSizedFont has established for the
// fonts it returns; a default SizedFont has none. The offsets in `eblc` count from the start of
// EBDT, so subtract sizeof(EbdtHeader) from one to index this span.
std::span<const std::uint8_t> SizedFont::Images() const {
  return Table(MakeTag("EBDT")).subspan(sizeof(EbdtHeader));
}

const char* EditionName(Edition edition) {
  switch (edition) {
    case Edition::Unicode:
      return "the Unicode edition";
    case Edition::Outline:
      return "the outline edition";
    case Edition::Web:
      return "a web font";
    // The default edition leaves the switch for the return below, which also serves a value
    // outside the enumeration. Without a default label, compilers can warn when a new edition is
    // not handled here.
    case Edition::Default:
      break;
  }
  return "the default edition";
}

// The checks build on each other: the tables give the edition, the names give the size, and only
// the two together give the glyph count and em to expect. The strikes come last, since they are
// checked against the size and the glyph count.
SizedFont RecogniseSizedFont(std::string fileName, std::vector<std::uint8_t> file) {
  SizedFont font;
  font.fileName = std::move(fileName);
  font.file = std::move(file);
  // Refers to the member because the parameter has been moved from by now.
  const std::string& name = font.fileName;

  std::optional<SfntTables> tables = ReadSfntTables(font.file);
  if (!tables) throw NotOurs(name, "it is no TrueType font");
  font.tables = std::move(*tables);
  const std::optional<Edition> edition = EditionOfTables(font.tables);
  if (!edition) throw NotOurs(name, "its tables are not those of any of its editions");
  font.edition = *edition;

  const std::optional<std::array<std::string, FontNameStringCount>> texts =
      MacintoshNameTexts(font.Table(MakeTag("name")));
  // Asked before the size is looked up, so that a merged font gets advice on what to do and not
  // the general refusal for unknown names.
  if (texts && *texts == MergedFontNameTexts()) {
    throw CFileException(CFileException::What::input,
                         "%1 is a font of several sizes already: merge the fonts of one size it was made of",
                         name);
  }
  // Texts that could not be read and texts that match no size both end as 0, and so in the same
  // refusal.
  font.pixels = texts ? SizeOfNameTexts(*texts) : 0;
  if (font.pixels == 0) throw NotOurs(name, "its names are not those of a Zelmio font of one size");

  const FontEdition description = DescribeEdition(font.edition, MakeFontSize(font.pixels));
  const std::optional<MaxpTable> maxp = LayoutAt<MaxpTable>(font.Table(MakeTag("maxp")), 0);
  // The count varies with the edition and size, because the vertical forms are glyphs added to the
  // common FontGlyphCount.
  const unsigned numGlyphs = FontGlyphCount + static_cast<unsigned>(description.verticalForms.size());
  if (!maxp || maxp->numGlyphs != numGlyphs) {
    throw NotOurs(name, "it has " + (maxp ? std::to_string(maxp->numGlyphs) : std::string("no count of")) +
                            " glyphs, not " + std::to_string(numGlyphs));
  }
  const std::optional<HeadTable> head = LayoutAt<HeadTable>(font.Table(MakeTag("head")), 0);
  if (!head || head->magicNumber != HeadMagicNumber || head->unitsPerEm != description.em.unitsPerEm)
    throw NotOurs(name, "its em is not that of its edition and size");

  const std::span<const std::uint8_t> eblc = font.Table(MakeTag("EBLC"));
  const std::span<const std::uint8_t> ebdt = font.Table(MakeTag("EBDT"));
  const std::optional<EblcTable> strikes = LayoutAt<EblcTable>(eblc, 0);
  const std::optional<EbdtHeader> ebdtHeader = LayoutAt<EbdtHeader>(ebdt, 0);
  // The order matters: `strikes` and `ebdtHeader` are tested for presence before they are
  // dereferenced. EBLC must be exactly as long as the struct, so bytes after the second index
  // block are refused as well.
  if (!strikes || eblc.size() != sizeof(EblcTable) || !ebdtHeader || ebdtHeader->majorVersion != 2 ||
      ebdtHeader->minorVersion != 0 || !HasOurStrikes(*strikes, font.pixels, numGlyphs, ebdt.size()))
    throw NotOurs(name, "its strikes are not those of a font of one size");
  font.eblc = *strikes;
  return font;
}
