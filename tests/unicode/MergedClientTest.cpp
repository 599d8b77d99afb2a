// The merged font of Shinonome's 12, 14 and 16 dots in real clients:
// fontconfig lists each pixel size; FreeType picks the strike of every size
// asked for and draws every glyph as the font of that size drew it, and the
// outline edition at twice the first font's size from its outlines; Pango
// draws a line at each size from that size's own bitmaps.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MergedFonts.h"
#include "PangoDrawing.h"
#include "RasterCompare.h"
#include "tests/support/ProgramRun.h"

namespace merged_test {
namespace {

using unicode_test::InkPicture;

const char* EditionName(MergedEdition edition) {
  return edition == MergedEdition::Default   ? "default"
         : edition == MergedEdition::Unicode ? "Unicode"
                                             : "outline";
}

// One face of a font file, as FreeType reads it.
class CFreeTypeFace {
 public:
  explicit CFreeTypeFace(const std::string& file) {
    if (FT_Init_FreeType(&m_library) != 0 || FT_New_Face(m_library, file.c_str(), 0, &m_face) != 0)
      ADD_FAILURE() << "FreeType cannot read " << file;
  }
  ~CFreeTypeFace() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  CFreeTypeFace(const CFreeTypeFace&) = delete;
  CFreeTypeFace& operator=(const CFreeTypeFace&) = delete;
  FT_Face Face() const { return m_face; }

  // The size a program asks for, as FreeType matches it to a strike.
  bool SetPixelSize(unsigned pixels) { return m_face && FT_Set_Pixel_Sizes(m_face, 0, pixels) == 0; }

  struct Drawing {
    bool loaded = false;
    bool fromStrike = false;
    int left = 0;
    int top = 0;
    int advance = 0;  // whole pixels
    InkPicture ink;

    std::string Text() const {
      return std::to_string(left) + "," + std::to_string(top) + " +" + std::to_string(advance) +
             (fromStrike ? " strike" : " outline") + unicode_test::Text(ink);
    }
  };

  // The glyph as a monochrome renderer draws it.
  Drawing Draw(unsigned glyph) const {
    Drawing drawing;
    // Loaded first as it is, so that a strike's image shows as a bitmap
    // and an outline as an outline; then drawn.
    if (!m_face || FT_Load_Glyph(m_face, glyph, FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0)
      return drawing;
    const FT_GlyphSlot slot = m_face->glyph;
    drawing.fromStrike = slot->format == FT_GLYPH_FORMAT_BITMAP;
    if (!drawing.fromStrike && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return drawing;
    drawing.loaded = true;
    drawing.left = slot->bitmap_left;
    drawing.top = slot->bitmap_top;
    drawing.advance = static_cast<int>(slot->advance.x >> 6);
    drawing.ink.width = static_cast<int>(slot->bitmap.width);
    drawing.ink.height = static_cast<int>(slot->bitmap.rows);
    for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
      for (unsigned x = 0; x < slot->bitmap.width; ++x)
        drawing.ink.ink.push_back((slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1);
    }
    return drawing;
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

const MergedEdition Editions[] = {MergedEdition::Default, MergedEdition::Unicode, MergedEdition::Outline};

TEST(MergedFontconfigTest, FcQueryListsEverySizeOfTheBitmapEditions) {
  SKIP_WITHOUT_MERGED_FONTS();
  struct Case {
    MergedEdition edition;
    std::string query;
  };
  // The outline edition is scalable: fontconfig lists no sizes for it.
  const Case cases[] = {
      {MergedEdition::Default, "Zelmio|12,13,14,15,16,17|False"},
      {MergedEdition::Unicode, "Zelmio|12,13,14,15,16,17|False"},
      {MergedEdition::Outline, "Zelmio||True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EditionName(c.edition));
    const child_test::ProgramEnd query = child_test::RunProgram(
        {"fc-query", "--format=%{family}|%{pixelsize}|%{scalable}", Fonts().merged.at(c.edition)});
    EXPECT_EQ(query.exitStatus, 0) << query.err;
    EXPECT_EQ(query.out, c.query);
  }
  // Through the private configuration, a pattern that asks for a size finds
  // the merged font at that size.
  for (const unsigned pixels : {12u, 13u, 14u, 15u, 16u, 17u}) {
    const child_test::ProgramEnd match =
        child_test::RunProgram({"fc-match", "--format=%{family}|%{pixelsize}|%{file}",
                                "Zelmio:pixelsize=" + std::to_string(pixels)});
    EXPECT_EQ(match.out, "Zelmio|" + std::to_string(pixels) + "|" + Fonts().merged.at(MergedEdition::Unicode))
        << match.err;
  }
}

TEST(MergedFreeTypeTest, EveryStrikeDrawsEveryGlyphAsTheFontOfItsSize) {
  SKIP_WITHOUT_MERGED_FONTS();
  for (const MergedEdition edition : Editions) {
    CFreeTypeFace merged(Fonts().merged.at(edition));
    ASSERT_NE(merged.Face(), nullptr);
    EXPECT_STREQ(merged.Face()->family_name, "Zelmio");
    EXPECT_EQ(merged.Face()->num_fixed_sizes, 6);
    for (const auto& [pixels, file] : Fonts().sized.at(edition)) {
      CFreeTypeFace own(file);
      ASSERT_NE(own.Face(), nullptr);
      ASSERT_EQ(merged.Face()->num_glyphs, own.Face()->num_glyphs);
      for (const unsigned ppem : {pixels, pixels + 1}) {
        SCOPED_TRACE(testing::Message() << EditionName(edition) << ", " << ppem << " px");
        ASSERT_TRUE(merged.SetPixelSize(ppem));
        ASSERT_TRUE(own.SetPixelSize(ppem));
        EXPECT_EQ(merged.Face()->size->metrics.y_ppem, ppem);
        unsigned differing = 0, inked = 0;
        // Glyph 0 lies in no strike.
        for (unsigned glyph = 1; glyph < static_cast<unsigned>(own.Face()->num_glyphs); ++glyph) {
          const CFreeTypeFace::Drawing drawn = merged.Draw(glyph), expected = own.Draw(glyph);
          ASSERT_TRUE(drawn.loaded && expected.loaded) << "glyph " << glyph;
          if (!drawn.fromStrike && differing++ < 3)
            ADD_FAILURE() << "glyph " << glyph << " not from the strike";
          if (drawn.Text() != expected.Text() && differing++ < 3)
            ADD_FAILURE() << "glyph " << glyph << ":" << drawn.Text() << "not" << expected.Text();
          inked += std::find(expected.ink.ink.begin(), expected.ink.ink.end(), 1) != expected.ink.ink.end();
        }
        EXPECT_EQ(differing, 0u);
        // Shinonome's JIS X0201 and X0208 characters: the comparison is of
        // real glyphs.
        EXPECT_GT(inked, 6500u);
      }
    }
  }
}

TEST(MergedFreeTypeTest, TheOutlinesAreTheFirstFontsDrawnAtTwiceItsSize) {
  SKIP_WITHOUT_MERGED_FONTS();
  const unsigned first = MergedSizes[0];
  CFreeTypeFace merged(Fonts().merged.at(MergedEdition::Outline));
  CFreeTypeFace own(Fonts().sized.at(MergedEdition::Outline).at(first));
  ASSERT_TRUE(merged.SetPixelSize(2 * first));
  ASSERT_TRUE(own.SetPixelSize(first));
  unsigned differing = 0;
  // Every 97th glyph: the outlines are the first font's bytes, which the
  // outline edition's own tests check glyph by glyph.
  for (unsigned glyph = 1; glyph < static_cast<unsigned>(own.Face()->num_glyphs); glyph += 97) {
    const CFreeTypeFace::Drawing drawn = merged.Draw(glyph), strike = own.Draw(glyph);
    EXPECT_FALSE(drawn.fromStrike) << "glyph " << glyph;
    const InkPicture expected = unicode_test::Trimmed(unicode_test::Enlarged(strike.ink, 2));
    if (unicode_test::Text(unicode_test::Trimmed(drawn.ink)) != unicode_test::Text(expected) &&
        differing++ < 3)
      ADD_FAILURE() << "glyph " << glyph << unicode_test::Text(drawn.ink) << "not"
                    << unicode_test::Text(expected);
  }
  EXPECT_EQ(differing, 0u);
}

// The line as the font of that size's strike draws it, glyph after glyph at
// its bearings and advance, on one baseline.
InkPicture StrikeLine(const std::string& fontFile, unsigned ppem, const std::u32string& text) {
  CFreeTypeFace font(fontFile);
  InkPicture line;
  if (!font.SetPixelSize(ppem) || FT_Select_Charmap(font.Face(), FT_ENCODING_UNICODE) != 0) {
    ADD_FAILURE() << fontFile << " at " << ppem << " px";
    return line;
  }
  std::vector<CFreeTypeFace::Drawing> drawings;
  int ascent = 0, descent = 0;
  for (const char32_t character : text) {
    const unsigned glyph = FT_Get_Char_Index(font.Face(), character);
    EXPECT_NE(glyph, 0u) << "U+" << std::hex << static_cast<unsigned>(character);
    drawings.push_back(font.Draw(glyph));
    line.width += drawings.back().advance;
    ascent = std::max(ascent, drawings.back().top);
    descent = std::max(descent, drawings.back().ink.height - drawings.back().top);
  }
  line.height = ascent + descent;
  line.ink.assign(static_cast<std::size_t>(line.width) * line.height, 0);
  int pen = 0;
  for (const CFreeTypeFace::Drawing& drawing : drawings) {
    for (int y = 0; y < drawing.ink.height; ++y) {
      for (int x = 0; x < drawing.ink.width; ++x) {
        const int atX = pen + drawing.left + x, atY = ascent - drawing.top + y;
        if (drawing.ink.At(x, y) && atX >= 0 && atX < line.width)
          line.ink[static_cast<std::size_t>(atY) * line.width + atX] = 1;
      }
    }
    pen += drawing.advance;
  }
  return line;
}

TEST(MergedPangoTest, EachSizeIsDrawnFromItsOwnBitmaps) {
  SKIP_WITHOUT_MERGED_FONTS();
  const char text[] = "日本語の文字、ひらがなとカタカナ ABC xyz ｶﾀｶﾅ";
  const std::u32string codePoints = U"日本語の文字、ひらがなとカタカナ ABC xyz ｶﾀｶﾅ";
  for (const unsigned px : {12u, 13u, 14u, 15u, 16u, 17u}) {
    SCOPED_TRACE(testing::Message() << px << " px");
    const unsigned pixels = px & ~1u;  // the font whose strike it is
    const InkPicture drawn =
        unicode_test::Trimmed(unicode_test::DrawLine(text, static_cast<int>(px), false,
                                                     unicode_test::LineDirection::Horizontal, "Zelmio")
                                  .Ink());
    const InkPicture expected = unicode_test::Trimmed(
        StrikeLine(Fonts().sized.at(MergedEdition::Unicode).at(pixels), px, codePoints));
    EXPECT_GT(expected.width, 0);
    EXPECT_EQ(unicode_test::Text(drawn), unicode_test::Text(expected));
  }
}

}  // namespace
}  // namespace merged_test
