// Qt draws with the Unicode edition as an application font: a Japanese line
// and ASCII come out as the BDF bitmaps, and Latin-1 characters such as the
// plus-minus and degree signs as the font's own JIS X0213 glyphs, never as the
// katakana that the Macintosh map holds at those bytes.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <map>

#include "RasterCompare.h"
#include "UnicodeFonts.h"
#include "app/charset/SjisUnicodeMap.h"

namespace unicode_test {
namespace {

class QtClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(Fonts().shinonomeFont));
    ASSERT_GE(id, 0) << "Qt does not take " << Fonts().shinonomeFont;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    ASSERT_EQ(families, QStringList{"Zelmio-12"});
  }

  // Black on white, no antialiasing, and no other font standing in for a
  // character the face lacks.
  static InkPicture Draw(const QString& text) {
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      QFont font("Zelmio-12");
      font.setPixelSize(12);
      font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(10, 25, text);
    }
    InkPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) picture.ink.push_back(qGray(image.pixel(x, y)) < 0x80);
    }
    return Trimmed(picture);
  }

  static const ExpectedGlyph& GlyphOfCode(std::uint16_t code) { return Fonts().shinonomeGlyphs.at(code); }

  static InkPicture ExpectedText(const std::u32string& codePoints) {
    std::map<char32_t, std::uint16_t> codeOf;
    for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
      if (character.second == 0) codeOf.emplace(character.first, character.sjisCode);
    }
    std::vector<const ExpectedGlyph*> glyphs;
    for (char32_t codePoint : codePoints) glyphs.push_back(&GlyphOfCode(codeOf.at(codePoint)));
    return Trimmed(ExpectedLine(glyphs));
  }
};

TEST_F(QtClientTest, AJapaneseLineAndAsciiHoldTheBitmaps) {
  struct Case {
    std::u32string text;
  };
  const Case cases[] = {
      {U"日本語の文字、ひらがなとカタカナ"}, {U"Zelmio-12: ABC xyz 0123"}, {U"漢字とASCII"}};
  for (const Case& c : cases) {
    const QString text = QString::fromUcs4(c.text.data(), static_cast<qsizetype>(c.text.size()));
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(Text(Draw(text)), Text(ExpectedText(c.text)));
  }
}

TEST_F(QtClientTest, PlusMinusAndDegreeAreTheJisGlyphsNotTheKatakanaOfTheirBytes) {
  struct Case {
    char32_t codePoint;
    std::uint16_t jisCode;       // the character's own Shift_JIS code
    std::uint16_t katakanaCode;  // the byte of its Latin-1 value, katakana in JIS X0201
  };
  const Case cases[] = {{U'±', 0x817D, 0xB1}, {U'°', 0x818B, 0xB0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << static_cast<unsigned>(c.codePoint));
    const InkPicture drawn = Draw(QString::fromUcs4(&c.codePoint, 1));
    EXPECT_EQ(Text(drawn), Text(Trimmed(ExpectedLine({&GlyphOfCode(c.jisCode)}))));
    EXPECT_NE(Text(drawn), Text(Trimmed(ExpectedLine({&GlyphOfCode(c.katakanaCode)}))));
  }
}

}  // namespace
}  // namespace unicode_test
