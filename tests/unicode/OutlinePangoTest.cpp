// Pango, as GTK programs draw, at 24 pixels with antialiasing on: the outline
// edition's line is the Shinonome bitmaps enlarged twice, and nothing is grey.
#include <gtest/gtest.h>

#include "PangoDrawing.h"
#include "RasterCompare.h"

namespace unicode_test {
namespace {

TEST(OutlinePango, TwentyFourPixelsAreTheBitmapsEnlargedTwice) {
  for (const auto& [text, codePoints] :
       {std::pair{"日本語の文字、ひらがなとカタカナ", U"日本語の文字、ひらがなとカタカナ"},
        std::pair{"Zelmio-12: ABC xyz", U"Zelmio-12: ABC xyz"}}) {
    SCOPED_TRACE(text);
    const CoveragePicture drawn = DrawWithPango(text, 24, true);
    unsigned grey = 0;
    for (std::uint8_t value : drawn.coverage) grey += value != 0 && value != 255;
    EXPECT_EQ(grey, 0u);
    const InkPicture expected = Trimmed(Enlarged(ExpectedLine(ShinonomeGlyphsOf(codePoints)), 2));
    EXPECT_EQ(Text(Trimmed(drawn.Ink())), Text(expected));
  }
}

}  // namespace
}  // namespace unicode_test
