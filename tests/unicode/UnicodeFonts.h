// The Unicode editions that the client tests read, written once per test
// program before any client library starts, with the private fontconfig
// configuration that sees only them:
// - the pattern font: every cell of the four inputs holds a picture of its
//   own, so every character of the font has a glyph, the two-code-point
//   ones included;
// - the Shinonome font: Debian's 12-dot Shinonome fonts, real glyphs;
// - the empty font: inputs that give no glyph at all;
// and each of them again as the outline edition.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "tests/support/ScratchDir.h"

namespace unicode_test {

// A glyph's 12 rows as the BDF file has them: 16 bits per row, leftmost
// pixel in the top bit (a 6-dot glyph's two hex digits in the top byte).
struct ExpectedGlyph {
  int width = 0;  // 6 or 12
  std::array<std::uint16_t, 12> rows{};

  bool Ink(int x, int y) const { return (rows[y] >> (15 - x)) & 1; }
};

struct UnicodeFonts {
  std::string patternFont;
  std::string shinonomeFont;
  std::string emptyFont;
  std::string fontconfigFile;
  // The outline editions of the same inputs, and a configuration that sees
  // the Shinonome one only.
  std::string patternOutlineFont;
  std::string shinonomeOutlineFont;
  std::string emptyOutlineFont;
  std::string outlineFontconfigFile;
  // By Shift_JIS code, what each font must draw.
  std::map<std::uint16_t, ExpectedGlyph> patternGlyphs;
  std::map<std::uint16_t, ExpectedGlyph> shinonomeGlyphs;
};

// Writes the fonts and the configuration into `dir` and names the
// configuration in FONTCONFIG_FILE; it sees the Shinonome font only (the
// three share their family name). Failures are test failures.
UnicodeFonts PrepareUnicodeFonts(const ScratchDir& dir);

// What PrepareUnicodeFonts gave this program.
const UnicodeFonts& Fonts();

}  // namespace unicode_test
