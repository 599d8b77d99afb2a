// BDF text of a font whose glyphs all fill one fixed cell (12 rows for the
// classic inputs, N for a font of N dots): the form in which the converter
// takes its inputs. Every glyph gets the cell as
// its box and its advance, so that LoadBdf (which reads only ENCODING and
// BITMAP) and readers that honour BBX and DWIDTH, such as FreeType and
// bdftopcf, see the same pixels in the same places.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bdf/GlyphStore.h"

// The rows of a cell, top row first, the leftmost pixel of each at bit 31;
// only the cell's height of them are written.
using CellRowBits = std::array<std::uint32_t, MaxGlyphRowCount>;

struct BdfCellGlyph {
  std::uint16_t code;  // the ENCODING
  // The character the glyph shows; it names the glyph (uniXXXX or uXXXXX).
  char32_t unicode;
  CellRowBits rows;
};

struct BdfCellFont {
  // One COMMENT line after STARTFONT; none when empty. Line ends are dropped.
  std::string comment;
  // The XLFD's foundry and family fields; FAMILY_NAME repeats the family.
  // Hyphens and quotes are dropped, since they would end a field or the
  // property; an empty field becomes "Unknown". No line of the file is
  // longer than 255 bytes, what both LoadBdf and FreeType read as one line:
  // the foundry, registry and encoding keep at most 32 bytes, the family
  // and the comment what fits, each cut between UTF-8 sequences.
  std::string foundry;
  std::string family;
  unsigned cellWidth = 0;               // pixels, 1 to 32
  unsigned cellHeight = GlyphRowCount;  // pixels, 1 to 32: the font's size
  int ascent = 0;                       // rows of the cell above the baseline; the others lie below
  std::string charsetRegistry;
  std::string charsetEncoding;
  std::vector<BdfCellGlyph> glyphs;  // written in this order
};

// The whole file, from STARTFONT to ENDFONT. A row is written as two hex
// digits for each started byte of the cell's width: two up to 8 pixels,
// four up to 16, and so on.
std::string BdfFileText(const BdfCellFont& font);
