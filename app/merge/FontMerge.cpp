// The merged font: the first font's tables in its order, with the strike
// tables, the names and head made for the set.
#include "FontMerge.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "ttf/CmapTable.h"
#include "ttf/FontDirectory.h"
#include "ttf/HeaderTables.h"
#include "ttf/NameTable.h"

namespace {

constexpr auto Input = CFileException::What::input;

// The fonts from the smallest size to the largest: the order of the strikes,
// and of the images in EBDT.
std::vector<const SizedFont*> BySize(std::span<const SizedFont> fonts) {
  std::vector<const SizedFont*> sorted;
  for (const SizedFont& font : fonts) sorted.push_back(&font);
  std::sort(sorted.begin(), sorted.end(),
            [](const SizedFont* a, const SizedFont* b) { return a->pixels < b->pixels; });
  return sorted;
}

// Every strike of every font, ascending, each pointing at its own font's
// images where they now lie: after the images of the smaller fonts.
void MergeStrikes(const std::vector<const SizedFont*>& bySize, MergedStrikeTables& merged) {
  const std::size_t strikeCount = bySize.size() * StrikeCount;
  merged.eblcHeader.majorVersion = 2;
  merged.eblcHeader.minorVersion = 0;
  merged.eblcHeader.numSizes = static_cast<std::uint32_t>(strikeCount);
  merged.ebdtHeader.majorVersion = 2;
  merged.ebdtHeader.minorVersion = 0;
  // The index blocks follow the size tables, as in a font of one size.
  const std::size_t firstIndexBlock = sizeof(EblcHeader) + sizeof(BitmapSizeTable) * strikeCount;
  std::uint32_t imagesBefore = 0;
  for (const SizedFont* font : bySize) {
    for (unsigned index = 0; index < StrikeCount; ++index) {
      BitmapSizeTable sizeTable = font->eblc.bitmapSizeTables[index];
      sizeTable.indexSubTableArrayOffset =
          static_cast<std::uint32_t>(firstIndexBlock + sizeof(StrikeIndexBlock) * merged.indexBlocks.size());
      StrikeIndexBlock block = font->eblc.indexBlocks[index];
      for (IndexSubTableFormat2* subTable : {&block.singleByteSubTable, &block.doubleByteSubTable})
        subTable->imageDataOffset = subTable->imageDataOffset + imagesBefore;
      merged.sizeTables.push_back(sizeTable);
      merged.indexBlocks.push_back(block);
    }
    merged.imageArrays.push_back(font->Images());
    imagesBefore += static_cast<std::uint32_t>(font->Images().size());
  }
}

// The 12-dot font's scaled sizes that no strike has, each from the strike
// nearest below it at its images' own size (the N-ppem strike of a font of
// N dots, as a font of one size scales its N strike), or from the smallest
// strike when none is below: scaled up, a strike keeps every pixel of its
// images; scaled down, it loses some. The N + 1 strikes are left out as
// sources: their cells are a pixel wider than their images, and the scaled
// glyphs would not fill theirs.
void MergeScaledSizes(const std::vector<const SizedFont*>& bySize, MergedStrikeTables& merged) {
  const std::vector<BitmapSizeTable>& strikes = merged.sizeTables;
  for (const std::uint8_t ppem : ScaledSizes) {
    const auto has = [ppem](const BitmapSizeTable& strike) { return strike.ppemY == ppem; };
    if (std::any_of(strikes.begin(), strikes.end(), has)) continue;
    const BitmapSizeTable* source = &strikes.front();
    for (const SizedFont* font : bySize) {
      const BitmapSizeTable& ownSize = font->eblc.bitmapSizeTables[0];
      if (ownSize.ppemY < ppem) source = &ownSize;
    }
    merged.scales.push_back(ScaleOfStrike(*source, ppem));
  }
  merged.ebscHeader.majorVersion = 2;
  merged.ebscHeader.minorVersion = 0;
  merged.ebscHeader.numSizes = static_cast<std::uint32_t>(merged.scales.size());
}

// A run of characters, first and last.
using CharacterRun = std::pair<char32_t, char32_t>;

// The runs of characters of the Unicode map of all code points (3, 10),
// ascending and apart; none when the font has no such map, or a map whose
// groups are not in that order.
std::vector<CharacterRun> MappedCharacters(const SizedFont& font) {
  const std::span<const std::uint8_t> cmap = font.Table(MakeTag("cmap"));
  std::vector<CharacterRun> runs;
  const std::optional<CmapHeader> header = LayoutAt<CmapHeader>(cmap, 0);
  if (!header) return runs;
  for (std::uint16_t index = 0; index < header->numTables; ++index) {
    const std::optional<EncodingRecord> record =
        LayoutAt<EncodingRecord>(cmap, sizeof(CmapHeader) + sizeof(EncodingRecord) * index);
    if (!record) return runs;
    if (record->platformID != WindowsUnicodeFullRepertoire.platformID ||
        record->encodingID != WindowsUnicodeFullRepertoire.encodingID)
      continue;
    const std::size_t at = record->subtableOffset;
    const std::optional<CmapFormat12Header> subtable = LayoutAt<CmapFormat12Header>(cmap, at);
    if (!subtable || subtable->format != 12) return runs;
    for (std::uint32_t group = 0; group < subtable->numGroups; ++group) {
      const std::optional<SequentialMapGroup> run = LayoutAt<SequentialMapGroup>(
          cmap, at + sizeof(CmapFormat12Header) + sizeof(SequentialMapGroup) * group);
      if (!run) return {};
      const bool ascending = runs.empty() || run->startCharCode > runs.back().second;
      if (!ascending || run->startCharCode > run->endCharCode || run->endCharCode > 0x10FFFF) return {};
      runs.emplace_back(run->startCharCode, run->endCharCode);
    }
    break;
  }
  return runs;
}

}  // namespace

std::vector<CFileException> MergeConflicts(std::span<const SizedFont> fonts) {
  std::vector<CFileException> conflicts;
  for (std::size_t index = 1; index < fonts.size(); ++index) {
    const SizedFont& font = fonts[index];
    const SizedFont& first = fonts.front();
    if (font.edition != first.edition) {
      CFileException conflict(Input,
                              std::string("%1 is ") + EditionName(font.edition) + ", %2 " +
                                  EditionName(first.edition) + ": merge fonts of one edition",
                              font.fileName);
      conflict.m_strOtherFileName = first.fileName;
      conflicts.push_back(conflict);
    }
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      if (fonts[earlier].pixels != font.pixels) continue;
      CFileException conflict(
          Input,
          "%1 is of " + std::to_string(font.pixels) + " dots, as %2 is: merge fonts of different sizes",
          font.fileName);
      conflict.m_strOtherFileName = fonts[earlier].fileName;
      conflicts.push_back(conflict);
      break;
    }
  }
  return conflicts;
}

std::vector<unsigned> MergedStrikePpems(std::span<const SizedFont> fonts) {
  std::vector<unsigned> ppems;
  for (const SizedFont* font : BySize(fonts)) {
    for (const BitmapSizeTable& strike : font->eblc.bitmapSizeTables) ppems.push_back(strike.ppemY);
  }
  return ppems;
}

std::size_t CharactersMissingFromFirst(const SizedFont& first, const SizedFont& other) {
  if (first.edition == Edition::Default) return 0;
  const std::vector<CharacterRun> mapped = MappedCharacters(first);
  std::size_t missing = 0;
  // Both lists ascend: each run of the other's loses what the first's runs
  // that meet it cover.
  auto next = mapped.begin();
  for (const auto& [start, end] : MappedCharacters(other)) {
    missing += std::size_t{end} - start + 1;
    while (next != mapped.end() && next->second < start) ++next;
    for (auto covering = next; covering != mapped.end() && covering->first <= end; ++covering)
      missing -= std::size_t{std::min(end, covering->second)} - std::max(start, covering->first) + 1;
  }
  return missing;
}

CMergedFont::CMergedFont(std::span<const SizedFont> fonts) {
  if (fonts.size() < 2) throw std::invalid_argument("a merge takes two fonts at least");
  if (std::vector<CFileException> conflicts = MergeConflicts(fonts); !conflicts.empty())
    throw conflicts.front();
  const SizedFont& first = fonts.front();

  const std::vector<const SizedFont*> bySize = BySize(fonts);
  MergeStrikes(bySize, m_strikes);
  MergeScaledSizes(bySize, m_strikes);

  LayOutNameTable(MergedFontNameTexts(), first.edition != Edition::Default, m_nameHeader, m_nameRecords,
                  m_nameStorage);

  // The first font's head, which the serialiser gives its new checksum
  // adjustment; its smallest readable size is now the smallest strike.
  m_head = *LayoutAt<HeadTable>(first.Table(MakeTag("head")), 0);
  m_head.checkSumAdjustment = 0;
  m_head.lowestRecPPEM = static_cast<std::uint16_t>(m_strikes.sizeTables.front().ppemY);

  std::vector<FontTable> tables;
  for (const SfntTableExtent& extent : first.tables.inFileOrder) {
    FontTable table{extent.tag, {}};
    if (extent.tag == MakeTag("head")) {
      table.pieces = {BytesOf(m_head)};
    } else if (extent.tag == MakeTag("name")) {
      table.pieces = {BytesOf(m_nameHeader), BytesOf(m_nameRecords), BytesOf(m_nameStorage)};
    } else if (extent.tag == MakeTag("EBLC")) {
      table.pieces = {BytesOf(m_strikes.eblcHeader), BytesOf(m_strikes.sizeTables),
                      BytesOf(m_strikes.indexBlocks)};
    } else if (extent.tag == MakeTag("EBSC")) {
      table.pieces = {BytesOf(m_strikes.ebscHeader), BytesOf(m_strikes.scales)};
    } else if (extent.tag == MakeTag("EBDT")) {
      table.pieces = {BytesOf(m_strikes.ebdtHeader)};
      for (const std::span<const std::uint8_t> images : m_strikes.imageArrays)
        table.pieces.emplace_back(images);
    } else {
      table.pieces = {first.Table(extent.tag)};
    }
    tables.push_back(std::move(table));
  }
  m_file = std::make_unique<CFontFileLayout>(tables);
}

CMergedFont::~CMergedFont() = default;

std::vector<std::uint8_t> MergeSizedFonts(std::span<const SizedFont> fonts) {
  return CMergedFont(fonts).File().JoinedBytes();
}
