// Qt draws with the outline edition as an application font, antialiasing on,
// at 24 pixels, where no strike exists: a Japanese line and ASCII come out as
// the Shinonome bitmaps enlarged twice, every pixel black or white.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <utility>

#include "RasterCompare.h"
#include "UnicodeFonts.h"

namespace unicode_test {
namespace {

struct QtPicture {
  InkPicture ink;
  unsigned greyPixels = 0;  // neither black nor white, coloured ones included
};

class OutlineQt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(Fonts().shinonomeOutlineFont));
    ASSERT_GE(id, 0) << "Qt does not take " << Fonts().shinonomeOutlineFont;
    ASSERT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{"Zelmio-12"});
  }

  // Black on white with antialiasing, as Qt draws by default, and no other
  // font standing in for a character the face lacks.
  static QtPicture Draw(const QString& text, int pixelSize) {
    QImage image(34 * pixelSize, 4 * pixelSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font("Zelmio-12");
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    {
      QPainter painter(&image);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(pixelSize, 2 * pixelSize, text);
    }
    QtPicture picture;
    picture.ink.width = image.width();
    picture.ink.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        const bool black = (pixel & 0xFFFFFF) == 0;
        const bool white = (pixel & 0xFFFFFF) == 0xFFFFFF;
        picture.greyPixels += !black && !white;
        picture.ink.ink.push_back(qGray(pixel) < 0x80);
      }
    }
    return picture;
  }
};

TEST_F(OutlineQt, TwentyFourPixelsAreTheBitmapsEnlargedTwiceWithoutGrey) {
  for (const auto& [text, codePoints] :
       {std::pair{"日本語の文字、ひらがなとカタカナ", U"日本語の文字、ひらがなとカタカナ"},
        std::pair{"Zelmio-12: ABC xyz 0123", U"Zelmio-12: ABC xyz 0123"}}) {
    SCOPED_TRACE(text);
    const QtPicture drawn = Draw(QString::fromUtf8(text), 24);
    EXPECT_EQ(drawn.greyPixels, 0u);
    const InkPicture expected = Trimmed(Enlarged(ExpectedLine(ShinonomeGlyphsOf(codePoints)), 2));
    EXPECT_EQ(Text(Trimmed(drawn.ink)), Text(expected));
  }
}

}  // namespace
}  // namespace unicode_test
