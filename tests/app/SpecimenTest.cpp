#include <gtest/gtest.h>

#include <string>

#include "app/charset/SjisUnicodeMap.h"
#include "app/render/Specimen.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Code points in UTF-8: every byte that does not continue a sequence.
std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80;
  return count;
}

TEST(Specimen, ShowsTheSampleAndEveryRowOfBothPlanesAtEachSize) {
  const std::string page = SpecimenHtml("zelmio12-outline.woff2", SjisX0213UnicodeCharacters());
  EXPECT_NE(page.find("src: url(\"zelmio12-outline.woff2\") format(\"woff2\")"), std::string::npos);
  constexpr std::size_t Sizes = std::size(SpecimenPixelSizes);
  // Plane 1 has 94 rows, plane 2 the 26 that JIS X0213 assigns.
  EXPECT_EQ(Count(page, "<div class=\"row\">"), (94 + 26) * Sizes);
  // A plane-1 kanji and a plane-2 one of the sample, once per size.
  EXPECT_EQ(Count(page, "森鷗外"), Sizes);
  EXPECT_EQ(Count(page, "𠹭"), Sizes + Sizes);  // in the sample and in its row
}

TEST(Specimen, EveryRowKeepsItsNinetyFourColumns) {
  const auto characters = SjisX0213UnicodeCharacters();
  std::size_t twoCodePoints = 0;
  for (const UnicodeCharacter& character : characters) twoCodePoints += character.second != 0;
  ASSERT_GT(twoCodePoints, 0u);
  const std::string page = SpecimenHtml("f.woff2", characters);
  std::size_t rows = 0, total = 0;
  for (std::size_t at = page.find("</span>"); at != std::string::npos; at = page.find("</span>", at + 1)) {
    const std::size_t end = page.find("</div>", at);
    const std::size_t cells = CodePoints(page.substr(at + 7, end - at - 7));
    // A cell holds one code point, or two where Unicode writes the character so.
    EXPECT_GE(cells, 94u) << page.substr(at - 20, 40);
    EXPECT_LE(cells, 94u + twoCodePoints) << page.substr(at - 20, 40);
    ++rows;
    total += cells;
  }
  constexpr std::size_t Sizes = std::size(SpecimenPixelSizes);
  EXPECT_EQ(rows, (94 + 26) * Sizes);
  EXPECT_EQ(total, Sizes * ((94 + 26) * 94 + twoCodePoints));
}

TEST(Specimen, TheFontAddressCannotCloseItsString) {
  const std::string page = SpecimenHtml("a\"b<c.woff2", {});
  EXPECT_NE(page.find("url(\"a'b&lt;c.woff2\")"), std::string::npos);
}

}  // namespace
