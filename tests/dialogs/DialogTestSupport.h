// What the dialog tests share: BDF files with a distinct picture for every
// code, a font converted from them, a private fontconfig configuration, a
// recorder for message boxes, and the written font read back through
// FreeType, as a user's system reads it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "framework/AfxCore.h"
#include "tests/support/BdfFixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace dialog_test {

// Writes the input of `role` holding these glyphs.
inline void WriteBdf(const std::string& path, InputRole role, const std::vector<bdf_fixture::Glyph>& glyphs) {
  WriteWholeFile(path, bdf_fixture::InputText(role, glyphs));
}

// Every cell of the 94 x 94 rows and cells of a JIS plane.
inline std::vector<bdf_fixture::Glyph> FullPlanePattern() {
  std::vector<bdf_fixture::Glyph> glyphs;
  for (unsigned row = 0x21; row <= 0x7E; ++row) {
    for (unsigned cell = 0x21; cell <= 0x7E; ++cell)
      glyphs.push_back(bdf_fixture::PatternGlyph(row << 8 | cell, 12));
  }
  return glyphs;
}

// Roman 0x20..0x7E and Katakana 0xA1..0xDF in one file, as the default
// names expect.
inline std::vector<bdf_fixture::Glyph> RomanKatakanaPattern() {
  std::vector<bdf_fixture::Glyph> glyphs;
  for (unsigned code = 0x20; code <= 0x7E; ++code) glyphs.push_back(bdf_fixture::PatternGlyph(code, 6));
  for (unsigned code = 0xA1; code <= 0xDF; ++code) glyphs.push_back(bdf_fixture::PatternGlyph(code, 6));
  return glyphs;
}

// Converts full pattern files into `fontPath` through the same driver as the
// dialog. Every code of the sample then has a picture of its own.
inline bool WritePatternFont(const ScratchDir& dir, const std::string& fontPath) {
  ConversionFiles files;
  files.romanBdf = files.katakanaBdf = dir / "pattern-rk.bdf";
  files.plane1Bdf = dir / "pattern-1.bdf";
  files.plane2Bdf = dir / "pattern-2.bdf";
  files.ttfFile = fontPath;
  WriteBdf(files.romanBdf, InputRole::Roman, RomanKatakanaPattern());
  WriteBdf(files.plane1Bdf, InputRole::Plane1, FullPlanePattern());
  WriteBdf(files.plane2Bdf, InputRole::Plane2, FullPlanePattern());
  CGlyphStore store;
  CTtfBuilder builder;
  return RunConversion(files, store, builder, [](unsigned, const std::string&) {}).fontWritten;
}

// A fontconfig configuration that sees only the given folders, with its
// cache in `cacheDir`; the system's caches are read where they are current.
inline std::string WriteFontConfig(const ScratchDir& dir, const std::vector<std::string>& fontDirs) {
  std::string config =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  for (const std::string& fontDir : fontDirs) config += "  <dir>" + fontDir + "</dir>\n";
  config += "  <cachedir>" + (dir / "fontconfig-cache") + "</cachedir>\n";
  config += "  <cachedir>/var/cache/fontconfig</cachedir>\n</fontconfig>\n";
  return dir.Write("fonts.conf", config);
}

// One glyph of a font as FreeType draws it at 12 ppem from the Shift_JIS map.
struct DrawnGlyph {
  int advance = 0;
  int left = 0;
  int top = 0;  // rows above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> ink;  // width * rows

  bool InkAt(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < rows && ink[static_cast<std::size_t>(y) * width + x];
  }
};

class FreeTypeFont {
 public:
  explicit FreeTypeFont(const std::string& path) {
    if (FT_Init_FreeType(&m_library) != 0) return;
    if (FT_New_Face(m_library, path.c_str(), 0, &m_face) != 0) {
      m_face = nullptr;
      return;
    }
    if (FT_Select_Charmap(m_face, FT_ENCODING_SJIS) != 0) return;
    for (FT_Int i = 0; i < m_face->num_fixed_sizes; ++i) {
      if (m_face->available_sizes[i].y_ppem == 12 * 64 && FT_Select_Size(m_face, i) == 0) m_ready = true;
    }
  }
  ~FreeTypeFont() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;

  bool Ready() const { return m_ready; }
  int Ascender() const { return static_cast<int>((m_face->size->metrics.ascender + 63) >> 6); }
  int LineHeight() const { return static_cast<int>((m_face->size->metrics.height + 63) >> 6); }

  // The glyph of a Shift_JIS code; nothing when the map has no glyph for it.
  std::optional<DrawnGlyph> Glyph(std::uint16_t code) const {
    FT_UInt index = FT_Get_Char_Index(m_face, code);
    if (index == 0 || FT_Load_Glyph(m_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
      return std::nullopt;
    FT_GlyphSlot slot = m_face->glyph;
    DrawnGlyph glyph;
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.ink.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
      const unsigned char* line = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
      for (int x = 0; x < glyph.width; ++x) {
        glyph.ink[static_cast<std::size_t>(y) * glyph.width + x] = (line[x / 8] >> (7 - x % 8)) & 1;
      }
    }
    return glyph;
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
  bool m_ready = false;
};

}  // namespace dialog_test
