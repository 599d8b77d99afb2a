// BDF text of a font whose glyphs all fill one fixed cell of 12 rows: the
// form in which the converter takes its inputs. Every glyph gets the cell as
// its box and its advance, so that LoadBdf (which reads only ENCODING and
// BITMAP) and readers that honour BBX and DWIDTH, such as FreeType and
// bdftopcf, see the same pixels in the same places.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bdf/GlyphStore.h"

struct BdfCellGlyph {
  std::uint16_t code;  // the ENCODING
  // The character the glyph shows; it names the glyph (uniXXXX or uXXXXX).
  char32_t unicode;
  // Top row first; the leftmost pixel is bit 15.
  std::array<std::uint16_t, GlyphRowCount> rows;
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
  unsigned cellWidth = 0;  // pixels, 1 to 16
  int ascent = 0;          // rows of the cell above the baseline; the others lie below
  std::string charsetRegistry;
  std::string charsetEncoding;
  std::vector<BdfCellGlyph> glyphs;  // written in this order
};

// The whole file, from STARTFONT to ENDFONT. A row of a cell up to 8 pixels
// wide is written as two hex digits (its high byte), a wider one as four.
std::string BdfFileText(const BdfCellFont& font);
