// The glyph id of each Shift_JIS code as FreeType reads it from the font's
// (3,2) map: what a program that knows only the default font's map gets.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace unicode_test {

class ShiftJisGlyphs {
 public:
  explicit ShiftJisGlyphs(const std::string& font) {
    if (FT_Init_FreeType(&m_library) != 0 || FT_New_Face(m_library, font.c_str(), 0, &m_face) != 0 ||
        FT_Select_Charmap(m_face, FT_ENCODING_SJIS) != 0) {
      ADD_FAILURE() << "FreeType cannot read the Shift_JIS map of " << font;
    }
  }
  ~ShiftJisGlyphs() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  ShiftJisGlyphs(const ShiftJisGlyphs&) = delete;
  ShiftJisGlyphs& operator=(const ShiftJisGlyphs&) = delete;

  unsigned GlyphOf(std::uint16_t code) const { return m_face ? FT_Get_Char_Index(m_face, code) : 0; }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

}  // namespace unicode_test
