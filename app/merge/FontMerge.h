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
#include <span>
#include <vector>

#include "SizedFont.h"
#include "framework/FileException.h"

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

// The font file of all their sizes. Two fonts at least, without conflicts
// (std::invalid_argument, or the first conflict, otherwise).
std::vector<std::uint8_t> MergeSizedFonts(std::span<const SizedFont> fonts);
