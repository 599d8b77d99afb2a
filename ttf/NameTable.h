// name: the eight texts of the font, for the Macintosh and Windows platforms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FontSize.h"
#include "OpenType.h"

constexpr std::uint32_t FontNameStringCount = 8;
// The 12-dot font's texts, indexed by name ID; IDs 1, 4 and 6 are one text.
extern const char* const FontNameStrings[FontNameStringCount];

// The texts of a font of `size`: the 12-dot font's with the size's number
// where they say 12 ("Zelmio-16", "Zelmio(16dot) for ShiftJIS X0213").
std::array<std::string, FontNameStringCount> FontNameTexts(const FontSize& size);
// The texts of a font of several sizes, which merge makes of fonts of one
// size each: the 12-dot font's without the size ("Zelmio", "Zelmio for
// ShiftJIS X0213").
std::array<std::string, FontNameStringCount> MergedFontNameTexts();

// The string storage follows the header and its `count` records.
struct NameHeader {
  BeUint16 format;
  BeUint16 count;
  BeOffset16 stringOffset;
};
static_assert(sizeof(NameHeader) == 6);

struct NameRecord {
  BeUint16 platformID;
  BeUint16 encodingID;
  BeUint16 languageID;
  BeUint16 nameID;
  BeUint16 length;
  BeUint16 stringOffset;
};
static_assert(sizeof(NameRecord) == 12);

// The table of eight texts (ASCII, each shorter than 512 characters) into
// its header, its records and its string storage: a Macintosh Roman and a
// Windows ShiftJIS record per text, and with `mapsUnicode` Windows Unicode
// BMP ones in English and Japanese beside them.
void LayOutNameTable(const std::array<std::string, FontNameStringCount>& texts, bool mapsUnicode,
                     NameHeader& header, std::vector<NameRecord>& records,
                     std::vector<std::uint8_t>& storage);
