// The vertical forms as clients see them: FreeType reads each form's image
// from both strikes as its character's image turned or moved by the rule,
// and Pango sets vertical text with them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "PangoDrawing.h"
#include "RasterCompare.h"
#include "ShiftJisGlyphs.h"
#include "UnicodeFonts.h"
#include "app/charset/SjisUnicodeMap.h"
#include "app/charset/SjisVerticalForms.h"
#include "ttf/FontMetrics.h"

namespace unicode_test {
namespace {

// A strike's image of a full-width glyph, as FreeType hands it over.
using Cell = std::array<std::array<bool, 12>, 12>;

class StrikeReader {
 public:
  explicit StrikeReader(const std::string& font) {
    EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
    EXPECT_EQ(FT_New_Face(m_library, font.c_str(), 0, &m_face), 0) << font;
  }
  ~StrikeReader() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  StrikeReader(const StrikeReader&) = delete;
  StrikeReader& operator=(const StrikeReader&) = delete;

  Cell Image(unsigned glyph, unsigned ppem) const {
    Cell cell{};
    if (!m_face) return cell;
    EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, 0, ppem), 0);
    EXPECT_EQ(FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    EXPECT_EQ(m_face->glyph->format, FT_GLYPH_FORMAT_BITMAP);
    EXPECT_EQ(bitmap.width, 12u) << "glyph " << glyph;
    EXPECT_EQ(bitmap.rows, 12u) << "glyph " << glyph;
    for (unsigned y = 0; y < std::min(bitmap.rows, 12u); ++y) {
      for (unsigned x = 0; x < std::min(bitmap.width, 12u); ++x) {
        cell[y][x] = (bitmap.buffer[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1;
      }
    }
    return cell;
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

std::string Text(const Cell& cell) {
  std::string text = "\n";
  for (const auto& row : cell) {
    for (bool ink : row) text += ink ? '#' : '.';
    text += '\n';
  }
  return text;
}

Cell TurnedClockwise(const Cell& cell) {
  Cell turned{};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) turned[y][x] = cell[11 - x][y];
  }
  return turned;
}

struct Box {
  int left = 12, top = 12, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < 0; }
};

Box InkBox(const Cell& cell) {
  Box box;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (!cell[y][x]) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

Cell Moved(const Cell& cell, int dx, int dy) {
  Cell moved{};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (cell[y][x] && x + dx >= 0 && x + dx < 12 && y + dy >= 0 && y + dy < 12)
        moved[y + dy][x + dx] = true;
    }
  }
  return moved;
}

// The move of VerticalForms.h, worked out in the cell's pixels: the box's
// centre (cx, cy), d = cy - cx rounded up and never below 0, d right and d
// up, then back inside the bound, whose right and top edges win when the
// box is larger.
Cell MovedByTheRule(const Cell& cell, int boundLeft, int boundBottom) {
  const Box box = InkBox(cell);
  if (box.Empty()) return cell;
  const double cx = (box.left + box.right + 1) / 2.0;
  const double cy = (box.top + box.bottom + 1) / 2.0;
  const int d = std::max(0, static_cast<int>(std::ceil(cy - cx)));
  const int width = box.right - box.left + 1;
  const int height = box.bottom - box.top + 1;
  const int left = width <= 12 - boundLeft ? std::clamp(box.left + d, boundLeft, 12 - width) : 12 - width;
  const int top = height <= boundBottom ? std::clamp(box.top - d, 0, boundBottom - height) : 0;
  return Moved(cell, left - box.left, top - box.top);
}

unsigned InkCount(const Cell& cell) {
  unsigned count = 0;
  for (const auto& row : cell) count += static_cast<unsigned>(std::count(row.begin(), row.end(), true));
  return count;
}

// Shinonome's real glyphs, and the pattern font's, in which every code has
// an image of its own.
TEST(VerticalFormsClientTest, BothStrikesHoldEachFormAsItsCharacterTurnedOrMoved) {
  for (const std::string& font : {Fonts().shinonomeFont, Fonts().patternFont}) {
    SCOPED_TRACE(font);
    const StrikeReader strikes(font);
    const ShiftJisGlyphs sjis(font);
    unsigned formGlyph = FontGlyphCount;
    unsigned inked = 0;
    for (const VerticalForm& form : SjisX0213VerticalForms()) {
      SCOPED_TRACE(testing::Message()
                   << std::hex << "code 0x" << form.sjisCode << std::dec << ", glyph " << formGlyph);
      const unsigned glyph = sjis.GlyphOf(form.sjisCode);
      ASSERT_NE(glyph, 0u);
      for (unsigned ppem : {12u, 13u}) {
        const Cell image = strikes.Image(glyph, ppem);
        const Cell vertical = strikes.Image(formGlyph, ppem);
        switch (form.transform) {
          case VerticalTransform::QuarterTurn:
            EXPECT_EQ(Text(vertical), Text(TurnedClockwise(image)));
            break;
          case VerticalTransform::ShiftedInCell:
            EXPECT_EQ(InkCount(vertical), InkCount(image));
            EXPECT_EQ(Text(vertical), Text(MovedByTheRule(image, 0, 12)));
            break;
          case VerticalTransform::ShiftedToUpperQuadrant: {
            EXPECT_EQ(InkCount(vertical), InkCount(image));
            EXPECT_EQ(Text(vertical), Text(MovedByTheRule(image, 6, 6)));
            const Box box = InkBox(vertical);
            if (!box.Empty() && box.right - box.left < 6 && box.bottom - box.top < 6) {
              EXPECT_GE(box.left, 6);
              EXPECT_LE(box.bottom, 5);
            }
            break;
          }
        }
        if (ppem == 12) inked += InkCount(image) != 0;
      }
      ++formGlyph;
    }
    // Shinonome has the JIS X0208 part of plane 1 only: the forms of what
    // JIS X0213 adds (ゕゖ, ㇰ to ㇿ, 〘〙, 〝〟, ...) are blank, as their
    // characters are.
    EXPECT_EQ(inked, font == Fonts().patternFont ? SjisX0213VerticalFormCount : 53u);
  }
}

// Pango at 12 pixels, gravity east, with Shinonome's Unicode edition.
class PangoVerticalTest : public ::testing::Test {
 protected:
  PangoVerticalTest() : m_strikes(Fonts().shinonomeFont), m_sjis(Fonts().shinonomeFont) {
    for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
      if (character.second == 0) m_codeOf.emplace(character.first, character.sjisCode);
    }
    unsigned formGlyph = FontGlyphCount;
    for (const VerticalForm& form : SjisX0213VerticalForms())
      m_formGlyphOf.emplace(form.sjisCode, formGlyph++);
  }

  // The cell that vertical text takes for the character: the strike's form
  // where the character has one, its own glyph elsewhere.
  Cell VerticalCell(char32_t codePoint) const {
    const std::uint16_t code = m_codeOf.at(codePoint);
    const auto form = m_formGlyphOf.find(code);
    return m_strikes.Image(form != m_formGlyphOf.end() ? form->second : m_sjis.GlyphOf(code), 12);
  }

  static InkPicture Column(const std::vector<Cell>& cells) {
    InkPicture column{12, 12 * static_cast<int>(cells.size()), {}};
    for (const Cell& cell : cells) {
      for (const auto& row : cell) column.ink.insert(column.ink.end(), row.begin(), row.end());
    }
    return column;
  }

  static InkPicture Drawn(const std::string& text) {
    const CoveragePicture drawn = DrawLine(text, 12, false, LineDirection::Vertical);
    unsigned grey = 0;
    for (std::uint8_t value : drawn.coverage) grey += value != 0 && value != 255;
    EXPECT_EQ(grey, 0u);
    return Trimmed(drawn.Ink());
  }

  StrikeReader m_strikes;
  ShiftJisGlyphs m_sjis;
  std::map<char32_t, std::uint16_t> m_codeOf;
  std::map<std::uint16_t, unsigned> m_formGlyphOf;
};

// Pango stands kana, kanji and the Tu characters upright and asks the font
// for vert: the line is the strikes' cells top to bottom, the forms of the
// small kana and the punctuation among them.
TEST_F(PangoVerticalTest, UprightCharactersTakeTheStrikesFormsCellByCell) {
  const std::u32string codePoints = U"縦書きぁっ、ゃ。";
  std::vector<Cell> cells;
  for (char32_t codePoint : codePoints) cells.push_back(VerticalCell(codePoint));
  EXPECT_EQ(Text(Drawn("縦書きぁっ、ゃ。")), Text(Trimmed(Column(cells))));
}

// Pango sets a Tr character sideways itself, turning its glyph, which the
// font's form is: the two agree. (Pango places a turned glyph on the
// baseline and an upright one from the ascender, 220 of 256 units, which at
// 12 pixels is not a whole pixel: the two may lie a pixel apart across the
// line, so each is compared on its own.)
TEST_F(PangoVerticalTest, TrCharactersComeOutAsTheirForms) {
  for (const auto& [text, codePoint] :
       {std::pair{"「", U'「'}, std::pair{"」", U'」'}, std::pair{"ー", U'ー'}, std::pair{"（", U'（'},
        std::pair{"〜", U'〜'}, std::pair{"【", U'【'}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Text(Drawn(text)), Text(Trimmed(Column({VerticalCell(codePoint)}))));
  }
}

}  // namespace
}  // namespace unicode_test
