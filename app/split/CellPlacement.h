// The glyphs of an N-pixel Unicode font placed into the converter's cells.
//
// The converter takes every BITMAP as the N rows of a cell from its top and
// never looks at a glyph's box, so each glyph is drawn here into a full
// N/2 x N or N x N cell (6 x 12 or 12 x 12 for the classic size) from its box
// and the font's ascent. Which Unicode
// character stands in each JIS X0213 cell is the system converter's answer
// (glibc's EUC-JISX0213), not a table of our own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BdfWriter.h"
#include "UnicodeBitmapFont.h"

// Draws `image` into a cell `cellWidth` pixels wide and `cellHeight` high
// whose top row lies `ascent` rows above the baseline. A glyph whose advance is narrower than
// the cell, such as a half-width letter in a JIS X0213 cell, is centred on
// its advance, which keeps the side bearings its designer gave it. Returns
// the ink pixels that fall outside the cell; the others are set in `rows`
// (leftmost pixel in bit 31).
unsigned long PlaceInCell(const SourceGlyphImage& image, int ascent, unsigned cellWidth, unsigned cellHeight,
                          CellRowBits* rows);

struct CellFontFile {
  std::string fileName;  // in the output folder
  BdfCellFont font;
  unsigned long clippedPixels = 0;
};

// The converter's inputs from `source`, in this order, under the default
// names of its size: 6x12rk.bdf (JIS X0201 Roman 0x20 to 0x7E with the yen
// sign and overline where the font has them, and Katakana 0xA1 to 0xDF from
// the half-width forms), k12-1.bdf and k12-2.bdf (the two JIS X0213 planes)
// for a 12-pixel source; 8x16rk.bdf, k16-1.bdf and k16-2.bdf for 16 pixels. A cell without a glyph in the
// source is left out. Throws CFileException (an input's) when a glyph cannot be loaded, or when the system
// has no EUC-JISX0213 converter.
std::vector<CellFontFile> SplitIntoCellFonts(CUnicodeBitmapFont& source);
