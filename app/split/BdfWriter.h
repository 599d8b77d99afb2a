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

  // A glyph after the others, its rows kept as the file spells them: the
  // started bytes of the cell's width, row after row (a split font holds
  // some 11,000 glyphs, and a 12-dot one takes 24 bytes of rows a glyph).
  void AddGlyph(std::uint16_t code, char32_t unicode, const CellRowBits& rows);
  // The rows of glyphs[index]; those below the cell, and the bits right of
  // its last started byte, are 0.
  CellRowBits RowsOf(std::size_t index) const;
  // Bytes of one row as kept and written.
  unsigned RowBytes() const { return (cellWidth + 7) / 8; }
  const std::uint8_t* RowBytesOf(std::size_t index) const {
    return rowBytes.data() + index * RowBytes() * cellHeight;
  }

  std::vector<std::uint8_t> rowBytes;  // every glyph's rows, in the order of glyphs
};

// The whole file, from STARTFONT to ENDFONT. A row is written as two hex
// digits for each started byte of the cell's width: two up to 8 pixels,
// four up to 16, and so on.
// The text is made in `room`'s storage, whatever it held: a caller that
// writes several files hands the storage on from one to the next instead
// of having new memory taken for each.
std::string BdfFileText(const BdfCellFont& font, std::string room = std::string());
