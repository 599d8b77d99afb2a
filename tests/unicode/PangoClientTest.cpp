// Pango, as GTK programs use it, draws a line of Japanese text with the
// Unicode edition of the Shinonome fonts, and the picture holds the BDF
// bitmaps pixel for pixel.
#include <gtest/gtest.h>

#include "PangoDrawing.h"
#include "RasterCompare.h"
#include "UnicodeFonts.h"

namespace unicode_test {
namespace {

TEST(PangoClientTest, ALineOfJapaneseHoldsTheBitmapsPixelForPixel) {
  struct Case {
    const char* text;
    std::u32string codePoints;
  };
  const Case cases[] = {
      {"日本語の文字、ひらがなとカタカナ", U"日本語の文字、ひらがなとカタカナ"},
      {"ＡＢＣ漢字±°§", U"ＡＢＣ漢字±°§"},
      {"Zelmio-12: ABC xyz", U"Zelmio-12: ABC xyz"},
      {"半角ｶﾀｶﾅと全角カタカナ", U"半角ｶﾀｶﾅと全角カタカナ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const InkPicture drawn = Trimmed(DrawWithPango(c.text).Ink());
    const InkPicture expected = Trimmed(ExpectedLine(ShinonomeGlyphsOf(c.codePoints)));
    EXPECT_EQ(Text(drawn), Text(expected));
  }
}

}  // namespace
}  // namespace unicode_test
