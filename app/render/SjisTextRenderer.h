// Draws Shift_JIS X0213 text with a font's Shift_JIS character map through
// FreeType, as the original platform drew the font test's sample: used by
// `pellorin-cli preview` and by the font test dialog; and the same text set
// vertically, with the vertical forms of the font's GSUB
// (VerticalSubstitutions.h). No Qt here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A 1-bit picture, one byte per pixel: 0 is paper, 1 is ink.
struct InkRaster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row-major, width * height
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

class CFileException;

class CSjisTextRenderer {
 public:
  CSjisTextRenderer();
  ~CSjisTextRenderer();
  CSjisTextRenderer(const CSjisTextRenderer&) = delete;
  CSjisTextRenderer& operator=(const CSjisTextRenderer&) = delete;

  // Opens a font that has a Shift_JIS character map and a bitmap strike of
  // `ppem`; with OwnSize, the font's own: 12 when it has that strike, its
  // smallest strike otherwise (a font of 16 dots is drawn at 16). False
  // otherwise; `pError`, when given, receives the failure (an
  // input's, naming the file, with the system's reason or what is wrong with
  // the font) without a text: the caller says what could not be done.
  static constexpr unsigned OwnSize = 0;
  bool Open(const std::string& fontPath, unsigned ppem, CFileException* pError = nullptr);

  // Draws the text: LF breaks a line, a line wider than `wrapWidth` pixels
  // (when it is above 0) wraps before the character that does not fit. A code
  // without glyph leaves a blank cell of its width (6 or 12 pixels at 12 ppem).
  // The picture is as wide as its widest line and LineHeight() tall per line;
  // an LF at the very end closes the last line without opening another.
  InkRaster Render(std::string_view sjisText, int wrapWidth = 0) const;

  // Draws the text top to bottom, its lines as columns from right to left,
  // one em apart: a double-byte character stands upright in a cell one em
  // square, in the form the font's vert feature gives it if it has one; a
  // single-byte one is set sideways, its cell turned a quarter turn
  // clockwise, as vertical layouts set half-width text. A code without
  // glyph leaves a blank cell. The picture is as tall as its longest column.
  InkRaster RenderVertical(std::string_view sjisText) const;

  int LineHeight() const;

  // Whether any code of the Shift_JIS character map draws at least one pixel
  // at the strike's size: a font converted from inputs that gave no glyph
  // draws every text as blank paper.
  bool HasInkedGlyph() const;

 private:
  struct Face;
  std::unique_ptr<Face> m_face;
};
