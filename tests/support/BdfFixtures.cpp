/*
 * Builds glyphs of known pixels and turns them into the text of BDF files. Patterns come from a
 * seed by fixed arithmetic, so a test can make the same glyph again and compare. The text builders
 * for converter inputs and for the Unicode source both end in Text, which fills a BdfCellFont and
 * leaves the format to BdfFileText.
 */
#include "BdfFixtures.h"

#include <stdexcept>

#include "app/split/BdfWriter.h"

namespace bdf_fixture {

namespace {

// The baseline of the converter's classic 12-dot inputs: 10 rows of the
// cell above it, 2 below.
constexpr int CellAscent = 10;

}  // namespace

Glyph PatternGlyph(std::uint16_t code, unsigned width, std::uint32_t seed) {
  if (width != 6 && width != 12) throw std::invalid_argument("a pattern glyph is 6 or 12 dots wide");
  // Masks for the dots a row may use, counted from bit 15 down: 0xFFF0 keeps twelve, 0xFC00 six.
  const std::uint32_t dots = width == 12 ? 0xFFF0u : 0xFC00u;
  Glyph glyph{code, width, {}};
  for (unsigned row = 0; row < GlyphRowCount; ++row) {
    // Unsigned arithmetic wraps, so a seed gives the same rows on every platform. Counting rows
    // from 1 keeps the second term from vanishing in the top row.
    std::uint32_t mixed = (seed * 2654435761u) ^ ((row + 1) * 40503u);
    mixed ^= mixed >> 13;
    mixed *= 0x5bd1e995u;
    mixed ^= mixed >> 15;
    glyph.rows[row] = static_cast<std::uint16_t>((mixed & dots) | 0x8000u);
  }
  return glyph;
}

Charset InputCharset(InputRole role) {
  switch (role) {
    case InputRole::Roman:
    case InputRole::Katakana:
      return {"JISX0201.1976", "0"};
    case InputRole::Plane1:
      return {"JISX0213.2004", "1"};
    case InputRole::Plane2:
      return {"JISX0213.2004", "2"};
  }
  throw std::invalid_argument("no such input role");
}

Charset UnicodeCharset() {
  return {"ISO10646", "1"};
}

std::string Text(const std::vector<Glyph>& glyphs, const Charset& charset) {
  BdfCellFont font;
  font.foundry = "Pellorin";
  font.family = "Fixture";
  font.cellWidth = glyphs.empty() ? 12 : glyphs.front().width;
  font.ascent = CellAscent;
  font.charsetRegistry = charset.registry;
  font.charsetEncoding = charset.encoding;
  for (const Glyph& glyph : glyphs) {
    if (glyph.width != font.cellWidth) throw std::invalid_argument("a BDF fixture's glyphs share one width");
    // The glyph's name spells its code.
    CellRowBits rows{};
    // Moves the leftmost dot from bit 15 to bit 31 of the wider row: 0x8800 becomes 0x88000000.
    for (unsigned y = 0; y < GlyphRowCount; ++y) rows[y] = std::uint32_t{glyph.rows[y]} << 16;
    font.AddGlyph(glyph.code, glyph.code, rows);
  }
  return BdfFileText(font);
}

std::string InputText(InputRole role, const std::vector<Glyph>& glyphs) {
  return Text(glyphs, InputCharset(role));
}

// In the letter, 0x8800 inks dots 0 and 4 and 0xF800 dots 0 to 4, so nothing passes the sixth
// column. In the kana, 0x7FF0 inks dots 1 to 11 and so needs the full width.
std::string SmallUnicodeSourceText() {
  const Glyph letterA = {
      U'A',
      12,
      {0x0000, 0x0000, 0x0000, 0x2000, 0x5000, 0x8800, 0x8800, 0xF800, 0x8800, 0x8800, 0x0000, 0x0000}};
  const Glyph hiraganaA = {
      U'\u3042',
      12,
      {0x7FF0, 0x4010, 0x4210, 0x4210, 0x5FD0, 0x4210, 0x4510, 0x4890, 0x5050, 0x4010, 0x7FF0, 0x0000}};
  return Text({letterA, hiraganaA}, UnicodeCharset());
}

}  // namespace bdf_fixture
