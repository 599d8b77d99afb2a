// What the conversion tests share: a scratch folder, BDF files written from
// glyph lists, a recorder for message boxes, and the written font read back
// through FreeType, the way a user's system reads it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bdf/GlyphStore.h"
#include "framework/AfxCore.h"
#include "tests/support/BdfFixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScratchDir.h"

namespace conversion_test {

// The inputs are written by the one BDF fixture builder.
using bdf_fixture::InputText;
using bdf_fixture::PatternGlyph;

// A glyph's cell as text, one string per row, '#' for ink.
using Cell = std::vector<std::string>;

inline std::string Picture(const Cell& cell) {
  std::string text = "\n";
  for (const std::string& row : cell) text += row + "\n";
  return text;
}

inline Cell BlankCell(int width) {
  return Cell(12, std::string(static_cast<std::size_t>(width), '.'));
}

// The cell a BDF glyph should fill: the leftmost `width` dots of each row.
inline Cell ExpectedCell(const bdf_fixture::Glyph& glyph, int width) {
  Cell cell;
  for (unsigned y = 0; y < GlyphRowCount; ++y) {
    const unsigned value = glyph.StoredRow(y);
    // The store keeps a row as a 16-bit number; a single-byte glyph takes the
    // dots of its low byte, a double-byte glyph those of the whole number.
    unsigned bits = width == 6 ? 8 : 16;
    std::string row;
    for (int x = 0; x < width; ++x) row += (value >> (bits - 1 - x)) & 1 ? '#' : '.';
    cell.push_back(row);
  }
  return cell;
}

// A written font opened by FreeType with its Shift_JIS character map at the
// 12-ppem strike.
class RenderedFont {
 public:
  explicit RenderedFont(const std::string& path) {
    if (FT_Init_FreeType(&m_library) != 0) {
      m_error = "FreeType did not start";
      return;
    }
    if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
      m_error = "FreeType cannot open " + path;
      m_face = nullptr;
      return;
    }
    if (FT_Select_Charmap(m_face, FT_ENCODING_SJIS) != 0) {
      m_error = "no Shift_JIS character map";
    } else if (FT_Set_Pixel_Sizes(m_face, 0, 12) != 0) {
      m_error = "no 12-ppem strike";
    }
  }
  ~RenderedFont() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  RenderedFont(const RenderedFont&) = delete;
  RenderedFont& operator=(const RenderedFont&) = delete;

  // Empty when the font is usable.
  const std::string& error() const { return m_error; }
  FT_Face face() const { return m_face; }

  // The glyph of `sjis` drawn into a 12-row cell of `width` dots whose top row
  // lies 10 rows above the baseline (the strike's ascender). Ink that falls
  // outside the cell shows as '!' in an extra row, so it cannot go unseen.
  Cell Render(std::uint16_t sjis, int width) const {
    Cell cell = BlankCell(width);
    if (FT_Load_Char(m_face, sjis, FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0) return Cell{"load failed"};
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    bool outside = false;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      for (unsigned x = 0; x < bitmap.width; ++x) {
        if (!((line[x / 8] >> (7 - x % 8)) & 1)) continue;
        int cellY = 10 - m_face->glyph->bitmap_top + static_cast<int>(y);
        int cellX = m_face->glyph->bitmap_left + static_cast<int>(x);
        if (cellY < 0 || cellY >= 12 || cellX < 0 || cellX >= width) {
          outside = true;
        } else {
          cell[static_cast<std::size_t>(cellY)][static_cast<std::size_t>(cellX)] = '#';
        }
      }
    }
    if (outside) cell.push_back("!ink outside the cell!");
    return cell;
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
  std::string m_error;
};

// 6 dots for a single-byte code, 12 for a double-byte one.
inline int CellWidth(std::uint16_t sjis) {
  return sjis < 0x100 ? 6 : 12;
}

}  // namespace conversion_test
