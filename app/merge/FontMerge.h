// Fonts of one edition and different sizes into one font of all their sizes.
//
// The fonts share their glyph ids and character maps by construction, so
// the merged font is the first font named with every strike of them all:
// EBLC lists the strikes by ppem, EBDT holds each font's images as they
// were, EBSC offers the 12-dot font's scaled sizes that no strike has, and
// the names are those of the font of several sizes ("Zelmio"). The outlines,
// the maps, the metrics and every other table are the first font's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "SizedFont.h"
#include "framework/FileException.h"
#include "ttf/FontDirectory.h"
#include "ttf/HeaderTables.h"
#include "ttf/NameTable.h"

// Why the fonts cannot be merged, each an input's failure that names the
// later font and, as %2, the earlier one: a font of another edition than the
// first's, or of a size that an earlier font has. Empty when they can.
std::vector<CFileException> MergeConflicts(std::span<const SizedFont> fonts);

// The strikes the merged font will have, in ascending ppem.
std::vector<unsigned> MergedStrikePpems(std::span<const SizedFont> fonts);

// How many characters `other` maps that the first font does not: the merged
// font maps only the first's, and draws those of the others from no strike.
// 0 for the default edition, whose maps are the same in every font.
std::size_t CharactersMissingFromFirst(const SizedFont& first, const SizedFont& other);

// The strike tables of the set, each a layout of exactly its bytes.
struct MergedStrikeTables {
  EblcHeader eblcHeader{};
  std::vector<BitmapSizeTable> sizeTables;
  std::vector<StrikeIndexBlock> indexBlocks;
  EbscHeader ebscHeader{};
  std::vector<BitmapScale> scales;
  EbdtHeader ebdtHeader{};
  std::vector<std::span<const std::uint8_t>> imageArrays;  // each font's, one after the other
};

// The font file of all their sizes, as the pieces it is written from: the
// few tables made anew and, for the rest, the fonts' own bytes, so that no
// buffer of the whole file is made. Valid while the fonts are. Two fonts at
// least, without conflicts (std::invalid_argument, or the first conflict,
// otherwise).
class CMergedFont {
 public:
  explicit CMergedFont(std::span<const SizedFont> fonts);
  ~CMergedFont();
  CMergedFont(const CMergedFont&) = delete;
  CMergedFont& operator=(const CMergedFont&) = delete;

  const CFontFileLayout& File() const { return *m_file; }

 private:
  MergedStrikeTables m_strikes;
  NameHeader m_nameHeader{};
  std::vector<NameRecord> m_nameRecords;
  std::vector<std::uint8_t> m_nameStorage;
  HeadTable m_head{};
  std::unique_ptr<CFontFileLayout> m_file;
};

// The same file in one buffer.
std::vector<std::uint8_t> MergeSizedFonts(std::span<const SizedFont> fonts);
