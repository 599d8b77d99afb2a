// The vertical forms: their images, drawn as pictures here, and what the
// builder makes of an edition's forms in the strikes, the metrics and GSUB.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BuiltTables.h"
#include "ttf/GsubTable.h"
#include "ttf/TtfBuilder.h"
#include "ttf/VerticalForms.h"

namespace {

// A 12 x 12 picture: '#' ink, anything else paper.
using Picture = std::array<const char*, 12>;

// Column x lands in bit 15 - x, so the 12 columns fill bits 15 to 4 and bits 3 to 0 stay zero: ink
// in column 0 alone gives 0x8000, in column 11 alone 0x0010. Each of the 12 strings must hold at
// least 12 characters, since the loop reads them by index without looking for their end.
CellRows RowsOf(const Picture& picture) {
  CellRows rows{};
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      if (picture[y][x] == '#') rows[y] = static_cast<std::uint16_t>(rows[y] | 1u << (15 - x));
    }
  }
  return rows;
}

// Images are compared as text so that a failing expectation prints both pictures. The leading
// newline keeps the first row aligned with the others. Ink in the four bits below the cell changes
// the text too, so an image that is right in its 12 columns but carries stray low bits does not
// match.
std::string Drawn(const CellRows& rows) {
  std::string text = "\n";
  for (std::uint16_t row : rows) {
    for (int x = 0; x < 12; ++x) text += (row >> (15 - x)) & 1 ? '#' : '.';
    text += (row & 0x000F) ? " (bits past the cell)\n" : "\n";
  }
  return text;
}

// Expected pictures take the same path as results, by way of RowsOf, which sets bits 15 to 4 only.
// The mark for stray bits therefore cannot appear on the expected side.
std::string Drawn(const Picture& picture) {
  return Drawn(RowsOf(picture));
}

// The store's rows of a picture, 16 bits each, high byte first.
std::array<std::uint8_t, 24> StoreRows(const CellRows& rows) {
  // Two bytes per row, 24 in all: a row of 0x8010, ink at both ends, becomes 0x80 and 0x10. The
  // low four bits of the second byte are padding.
  std::array<std::uint8_t, 24> bytes{};
  for (int y = 0; y < 12; ++y) {
    bytes[2 * y] = static_cast<std::uint8_t>(rows[y] >> 8);
    bytes[2 * y + 1] = static_cast<std::uint8_t>(rows[y]);
  }
  return bytes;
}

// EBDT format 5: the 144 pixels one bit each, most significant first.
std::vector<std::uint8_t> Format5(const CellRows& rows) {
  // 144 bits are exactly 18 bytes. The rows follow each other with no padding, so row 1 begins at
  // bit 12, in the middle of byte 1.
  std::vector<std::uint8_t> image(18, 0);
  for (int bit = 0; bit < 144; ++bit) {
    // For bit 13 the source is row 1, column 1, which is bit 14 of the row word; it goes to byte 1
    // under the mask 0x80 >> 5, or 0x04.
    if ((rows[bit / 12] >> (15 - bit % 12)) & 1)
      image[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
  }
  return image;
}

TEST(VerticalFormImageTest, TrCharactersTurnAQuarterTurnClockwise) {
  // A corner bracket that stands for none of the others: its turn is no
  // mirror image and no half turn.
  const Picture bracket = {
      "......#####.",  //
      "......#.....",  //
      "......#.....",  //
      "......#.....",  //
      "......#.....",  //
      "#.....#.....",  //
      "............",  //
      "............",  //
      "............",  //
      "............",  //
      "............",  //
      "...........#",  //
  };
  // Clockwise, the pixel at column x, row y goes to column 11 - y, row x. The lone pixel at column
  // 0, row 5 lands at column 6, row 0, and the one at column 11, row 11 at column 0, row 11.
  const Picture turned = {
      "......#.....",  //
      "............",  //
      "............",  //
      "............",  //
      "............",  //
      "............",  //
      "......######",  //
      "...........#",  //
      "...........#",  //
      "...........#",  //
      "...........#",  //
      "#...........",  //
  };
  EXPECT_EQ(Drawn(VerticalFormImage(RowsOf(bracket), VerticalTransform::QuarterTurn)), Drawn(turned));
  // Four turns give the image back, and the bits beyond the cell are no
  // pixels.
  CellRows image = RowsOf(bracket);
  // Fills the four bits past column 11. A turn that took them for pixels, or passed them on, would
  // show in the drawn text below.
  for (std::uint16_t& row : image) row |= 0x000F;
  // Four turns in the wrong direction would also restore the image, so this loop shows that no
  // pixel is lost or shifted; the direction rests on the hand-drawn picture above.
  for (int turn = 0; turn < 4; ++turn) image = VerticalFormImage(image, VerticalTransform::QuarterTurn);
  EXPECT_EQ(Drawn(image), Drawn(bracket));
}

// The rule, worked out by hand for each box: d = cy - cx rounded up, then
// back into the bound.
TEST(VerticalFormImageTest, ShiftedFormsMoveUpAndRightByTheRule) {
  // One row of the table: the text names the case in a failure, and both pictures cover the whole
  // cell, so ink left behind at the old place fails as surely as ink missing at the new one.
  struct Case {
    const char* what;
    VerticalTransform transform;
    Picture image;
    Picture expected;
  };
  // cx and cy are the middle of the ink's box, measured between its outer edges. In the first case
  // the ink spans columns 2 to 8 and rows 5 to 11, so cx = (2 + 9) / 2 = 5.5, cy = (5 + 12) / 2 =
  // 8.5, and the box goes 3 right and 3 up. In the third, d = 6 would end at column 13; the
  // columns come back by 2 while the rows keep the full 6. A negative difference counts as no
  // move. The quadrant is columns 6 to 11, rows 0 to 5.
  const Case cases[] = {
      {"small kana, low and left: cx 5.5, cy 8.5, d = 3",
       VerticalTransform::ShiftedInCell,
       {
           "............",
           "............",
           "............",
           "............",
           "............",
           "..#######...",
           "..#.....#...",
           "..#.....#...",
           "..#.....#...",
           "..#.....#...",
           "..#.....#...",
           "..######....",
       },
       {"............", "............", ".....#######", ".....#.....#", ".....#.....#", ".....#.....#",
        ".....#.....#", ".....#.....#", ".....######.", "............", "............", "............"}},
      {"a half pixel rounds up: cx 4, cy 8.5, d = 5",
       VerticalTransform::ShiftedInCell,
       {"............", "............", "............", "............", "............", ".######.....",
        ".#..........", ".#..........", ".#..........", ".#..........", ".#..........", ".#####......"},
       {"......######", "......#.....", "......#.....", "......#.....", "......#.....", "......#.....",
        "......#####.", "............", "............", "............", "............", "............"}},
      {"too far right: cx 4, cy 10, d = 6, back 2",
       VerticalTransform::ShiftedInCell,
       {"............", "............", "............", "............", "............", "............",
        "............", "............", "########....", "#......#....", "#......#....", "##.#####...."},
       {"............", "............", "....########", "....#......#", "....#......#", "....##.#####",
        "............", "............", "............", "............", "............", "............"}},
      {"already up and right of the diagonal: cx 9, cy 3, no move",
       VerticalTransform::ShiftedInCell,
       {"......######", "......#....#", "......#....#", "......#....#", "......#....#", "......######",
        "............", "............", "............", "............", "............", "............"},
       {"......######", "......#....#", "......#....#", "......#....#", "......#....#", "......######",
        "............", "............", "............", "............", "............", "............"}},
      {"ideographic comma, low left: cx 2, cy 10.5, d = 9, into the quadrant",
       VerticalTransform::ShiftedToUpperQuadrant,
       {"............", "............", "............", "............", "............", "............",
        "............", "............", "............", ".#..........", "..#.........", "..#........."},
       {"..........#.", "...........#", "...........#", "............", "............", "............",
        "............", "............", "............", "............", "............", "............"}},
      {"sound mark, up left: d = 0, then right into the quadrant",
       VerticalTransform::ShiftedToUpperQuadrant,
       {"..#.#.......", "#..#.#......", ".#..........", "#...........", "............", "............",
        "............", "............", "............", "............", "............", "............"},
       {"........#.#.", "......#..#.#", ".......#....", "......#.....", "............", "............",
        "............", "............", "............", "............", "............", "............"}},
      {"larger than the quadrant: its right and top edges win",
       VerticalTransform::ShiftedToUpperQuadrant,
       {"............", "............", "............", "............", "............", "########....",
        "#......#....", "#......#....", "#......#....", "#......#....", "#......#....", "########...."},
       {"....########", "....#......#", "....#......#", "....#......#", "....#......#", "....#......#",
        "....########", "............", "............", "............", "............", "............"}},
      {"no ink: nothing to move",
       VerticalTransform::ShiftedToUpperQuadrant,
       {"............", "............", "............", "............", "............", "............",
        "............", "............", "............", "............", "............", "............"},
       {"............", "............", "............", "............", "............", "............",
        "............", "............", "............", "............", "............", "............"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Drawn(VerticalFormImage(RowsOf(c.image), c.transform)), Drawn(c.expected));
  }
}

// A small edition: three forms, their codes given out of code order.
constexpr VerticalForm Forms[] = {
    {0x8175, VerticalTransform::QuarterTurn},             // 「
    {0x829F, VerticalTransform::ShiftedInCell},           // ぁ
    {0x8141, VerticalTransform::ShiftedToUpperQuadrant},  // 、
};
// Four characters for three forms: 0x82A0 has none, so it shows that a character without a form
// gets no substitute. These entries are in code order, which the forms above are not.
constexpr UnicodeCharacter Characters[] = {
    {0x8141, U'\u3001', 0}, {0x8175, U'\u300C', 0}, {0x829F, U'\u3041', 0}, {0x82A0, U'\u3042', 0}};

// The mask keeps the 12 pixel columns and clears the low four bits. The tests seed their
// generators with constants, so each run sees the same images.
CellRows RandomRows(std::mt19937& random) {
  CellRows rows{};
  for (std::uint16_t& row : rows) row = static_cast<std::uint16_t>(random() & 0xFFF0);
  return rows;
}

TEST(VerticalFormsBuilderTest, EachFormHasItsGlyphAfterTheCodesInEveryTable) {
  // Seeded once outside the loop, so the second edition gets different images from the first.
  std::mt19937 random(7);
  for (const FontEdition& edition : {UnicodeEdition(Characters, Forms), OutlineEdition(Characters, Forms)}) {
    SCOPED_TRACE(edition.HasOutlines() ? "outline edition" : "Unicode edition");
    CTtfBuilder builder;
    // The edition has to be prepared before glyphs are added: it decides which glyph ids and forms
    // exist.
    builder.Prepare(edition);
    // 「 and ぁ arrive, 、 does not; ぁ twice, the later image winning.
    const CellRows bracket = RandomRows(random);
    // This image must vanish without trace: the form and the GSUB entry are checked below after
    // the second image for the same code has replaced it.
    const CellRows firstKana = RandomRows(random);
    const CellRows kana = RandomRows(random);
    ASSERT_TRUE(builder.AddGlyph(0x8175, StoreRows(bracket).data()));
    ASSERT_TRUE(builder.AddGlyph(0x829F, StoreRows(firstKana).data()));
    ASSERT_TRUE(builder.AddGlyph(0x829F, StoreRows(kana).data()));
    // Shares the image of ぁ but has no form, so its glyph must not turn up among the substitutions
    // at the end.
    ASSERT_TRUE(builder.AddGlyph(0x82A0, StoreRows(kana).data()));

    // Glyph ids 0 to 11439 belong to the codes and the three forms add 11440 to 11442, hence
    // 11443. The form of 、 counts although its character never arrives.
    EXPECT_EQ(BuiltTables::Maxp(builder).numGlyphs, 11443);
    EXPECT_EQ(BuiltTables::Hhea(builder).numberOfHMetrics, 11443);
    EXPECT_EQ(BuiltTables::Vhea(builder).numOfLongVerMetrics, 11443);
    const std::vector<LongMetric> hmtx = BuiltTables::Hmtx(builder);
    const std::vector<LongMetric> vmtx = BuiltTables::Vmtx(builder);
    // These sizes are asserted, not just expected, because the loop below indexes both tables up
    // to 11442.
    ASSERT_EQ(hmtx.size(), 11443u);
    ASSERT_EQ(vmtx.size(), 11443u);
    const EmMetrics& em = edition.em;
    for (unsigned glyph = 11440; glyph < 11443; ++glyph) {
      EXPECT_EQ(hmtx[glyph].advance, em.fullWidthAdvance) << glyph;
      EXPECT_EQ(vmtx[glyph].advance, em.verticalAdvance) << glyph;
    }
    const EblcTable eblc = BuiltTables::Eblc(builder);
    for (unsigned strike = 0; strike < StrikeCount; ++strike) {
      // The end index is inclusive, so it is one less than the glyph count. The strike and its
      // last index range must both reach the last form, or a renderer would find no bitmap for it.
      EXPECT_EQ(eblc.bitmapSizeTables[strike].endGlyphIndex, 11442);
      EXPECT_EQ(eblc.indexBlocks[strike].indexSubTableArray[1].lastGlyphIndex, 11442);
    }

    // Glyph 11440 + i is form i, whatever the order of the codes.
    const std::vector<std::uint8_t> images = BuiltTables::ImageArray(builder);
    // 0x8140 is the first full-width code. Its glyph id marks where the image array changes from
    // 9-byte to 18-byte images.
    const std::uint32_t firstFullWidth = builder.LookupGlyphId(0x8140);
    auto imageOf = [&](unsigned glyph) {
      // The 159 half-width images take 159 * 9 = 1431 bytes, so the first full-width image starts
      // at byte 1431 and each later glyph 18 bytes further on. The formula holds only for ids from
      // firstFullWidth upwards.
      const std::size_t at = 159 * 9 + 18 * std::size_t{glyph - firstFullWidth};
      return std::vector<std::uint8_t>(images.begin() + at, images.begin() + at + 18);
    };
    // The exact size shows that the array ends with the last form, and it keeps the slices taken
    // below within the data.
    ASSERT_EQ(images.size(), 159 * 9 + 18 * (11443 - firstFullWidth));
    EXPECT_EQ(imageOf(11440), Format5(VerticalFormImage(bracket, VerticalTransform::QuarterTurn)));
    EXPECT_EQ(imageOf(11441), Format5(VerticalFormImage(kana, VerticalTransform::ShiftedInCell)));
    // A form whose character has no image still occupies its 18 bytes, all zero, so the offsets of
    // other glyphs do not depend on which characters arrived.
    EXPECT_EQ(imageOf(11442), std::vector<std::uint8_t>(18, 0)) << "、 never arrived";
    // The character's own glyph keeps the upright image; only the form's glyph holds the turned
    // one.
    EXPECT_EQ(imageOf(builder.LookupGlyphId(0x8175)), Format5(bracket));

    // vert and vrt2 lead from the characters that arrived to their forms:
    // the last subtable of GSUB, format 2, its coverage after it.
    const std::vector<std::uint8_t> gsub = BuiltTables::Of(builder).Table("GSUB");
    ASSERT_GE(gsub.size(), 18u);
    // 18 bytes are the whole subtable: 6 of header, 4 for two substitutes, 4 of coverage header
    // and 4 for two covered glyphs.
    const std::vector<std::uint8_t> tail(gsub.end() - 18, gsub.end());
    const std::uint16_t bracketGlyph = builder.LookupGlyphId(0x8175);
    const std::uint16_t kanaGlyph = builder.LookupGlyphId(0x829F);
    // A coverage table lists its glyphs in ascending order, and the substitutes follow that order.
    // The expected bytes put the bracket first, which is right only while its id is the lower one.
    ASSERT_LT(bracketGlyph, kanaGlyph);
    // 0x2CB0 is 11440 and 0x2CB1 is 11441. Glyph 11442 is absent, since 、 never arrived and
    // substituting its form would lead to a blank.
    const std::vector<std::uint8_t> expected = {0x00,
                                                0x02,
                                                0x00,
                                                0x0A,
                                                0x00,
                                                0x02,  // format 2, coverage at 10, two substitutes
                                                0x2C,
                                                0xB0,
                                                0x2C,
                                                0xB1,  // 11440, 11441
                                                0x00,
                                                0x01,
                                                0x00,
                                                0x02,  // coverage format 1, two glyphs
                                                static_cast<std::uint8_t>(bracketGlyph >> 8),
                                                static_cast<std::uint8_t>(bracketGlyph),
                                                static_cast<std::uint8_t>(kanaGlyph >> 8),
                                                static_cast<std::uint8_t>(kanaGlyph)};
    EXPECT_EQ(Hex(tail), Hex(expected));
  }
}

// The Unicode edition's glyphs 0 to 11439, their images, metrics and strike
// ranges, are those of the default font of the same glyphs: every code
// placed, with random images.
TEST(VerticalFormsBuilderTest, TheDefaultFontsGlyphsKeepTheirIdsImagesAndMetrics) {
  std::mt19937 random(11);
  const std::span<const VerticalForm> forms = Forms;
  CTtfBuilder plain;
  CTtfBuilder unicode;
  plain.Prepare(DefaultEdition());
  unicode.Prepare(UnicodeEdition(Characters, forms));
  for (const SjisCodeRange& range : SjisCodeRanges) {
    // The counter is wider than the 16-bit codes, so stepping past the end of a range cannot wrap
    // round; the casts below narrow it again for the builder.
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      // One buffer feeds both builders, so a difference in the images found later comes from the
      // editions and not from the input.
      const std::array<std::uint8_t, 24> rows = StoreRows(RandomRows(random));
      ASSERT_TRUE(plain.AddGlyph(static_cast<std::uint16_t>(code), rows.data()));
      ASSERT_TRUE(unicode.AddGlyph(static_cast<std::uint16_t>(code), rows.data()));
      ASSERT_EQ(plain.LookupGlyphId(static_cast<std::uint16_t>(code)),
                unicode.LookupGlyphId(static_cast<std::uint16_t>(code)));
    }
  }
  const std::vector<std::uint8_t> plainImages = BuiltTables::ImageArray(plain);
  const std::vector<std::uint8_t> images = BuiltTables::ImageArray(unicode);
  // The three forms add 3 * 18 = 54 bytes. This check comes first because the comparison below
  // reads as many bytes from the longer array as the plain one has.
  ASSERT_EQ(images.size(), plainImages.size() + 18 * forms.size());
  EXPECT_TRUE(std::equal(plainImages.begin(), plainImages.end(), images.begin()));
  // Each pair holds the Unicode edition's table first and the default font's second, so the same
  // checks serve horizontal and vertical metrics.
  for (const auto& [table, plainTable] : {std::pair{BuiltTables::Hmtx(unicode), BuiltTables::Hmtx(plain)},
                                          std::pair{BuiltTables::Vmtx(unicode), BuiltTables::Vmtx(plain)}}) {
    // One further metric for each form; the loop then compares only the entries that both fonts
    // share.
    ASSERT_EQ(table.size(), plainTable.size() + forms.size());
    for (std::size_t glyph = 0; glyph < plainTable.size(); ++glyph) {
      ASSERT_EQ(table[glyph].advance, plainTable[glyph].advance) << glyph;
      ASSERT_EQ(table[glyph].sideBearing, plainTable[glyph].sideBearing) << glyph;
    }
  }
  const EblcTable eblc = BuiltTables::Eblc(unicode);
  const EblcTable plainEblc = BuiltTables::Eblc(plain);
  for (unsigned strike = 0; strike < StrikeCount; ++strike) {
    const StrikeIndexBlock& block = eblc.indexBlocks[strike];
    const StrikeIndexBlock& plainBlock = plainEblc.indexBlocks[strike];
    // The inner borders of the two index ranges must not move. The last glyph of the second range
    // is left out of the comparison, since the forms extend it.
    EXPECT_EQ(block.indexSubTableArray[0].lastGlyphIndex, plainBlock.indexSubTableArray[0].lastGlyphIndex);
    EXPECT_EQ(block.indexSubTableArray[1].firstGlyphIndex, plainBlock.indexSubTableArray[1].firstGlyphIndex);
    // Comparing the bytes covers every field of the subtable at once, including where its images
    // start and how large each one is.
    EXPECT_EQ(
        std::memcmp(&block.singleByteSubTable, &plainBlock.singleByteSubTable, sizeof(IndexSubTableFormat2)),
        0);
    EXPECT_EQ(
        std::memcmp(&block.doubleByteSubTable, &plainBlock.doubleByteSubTable, sizeof(IndexSubTableFormat2)),
        0);
  }
}

TEST(VerticalFormsBuilderTest, FormsAnEditionCannotHaveAreRefused) {
  struct Case {
    const char* what;
    std::vector<VerticalForm> forms;
    bool withGsub;
  };
  // The two entries for one code differ in their transform, so the code alone decides what counts
  // as a duplicate. The last case uses a form that the other editions accept, which leaves the
  // lack of GSUB as the reason for refusal.
  const Case cases[] = {
      {"a half-width code", {{0xA1, VerticalTransform::QuarterTurn}}, true},
      {"a code outside the ranges", {{0x85FD, VerticalTransform::QuarterTurn}}, true},
      {"one code twice",
       {{0x8175, VerticalTransform::QuarterTurn}, {0x8175, VerticalTransform::ShiftedInCell}},
       true},
      {"an edition without GSUB", {{0x8175, VerticalTransform::QuarterTurn}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontEdition edition = c.withGsub ? UnicodeEdition(Characters, c.forms) : DefaultEdition();
    // The default edition is made without forms, so they are put in by hand here; for the Unicode
    // edition this sets the same forms again.
    edition.verticalForms = c.forms;
    CTtfBuilder builder;
    // The refusal has to come from Prepare itself, before any glyph is added.
    EXPECT_THROW(builder.Prepare(edition), std::invalid_argument);
  }
}

// A cell of another size: N rows of N pixels, ink where the generator says.
CellImage RandomCell(std::mt19937& random, unsigned side) {
  CellImage cell{.side = side};
  for (unsigned y = 0; y < side; ++y) {
    // Rows are 32 bits wide with column 0 in bit 31, and the mask keeps the top side bits: 12
    // gives 0xFFF00000, 32 gives 0xFFFFFFFF. The shift is done in 64 bits because shifting a
    // 32-bit value by 32 is undefined.
    cell.rows[y] =
        static_cast<std::uint32_t>(random()) & static_cast<std::uint32_t>(0xFFFFFFFF00000000ull >> side);
  }
  return cell;
}

// Column 0 is bit 31 whatever the side of the cell; x must stay below 32.
bool InkOf(const CellImage& cell, unsigned x, unsigned y) {
  return (cell.rows[y] >> (31 - x)) & 1;
}

// The forms of a 12-dot image are the same through both shapes of rows.
TEST(VerticalFormImageTest, TwelveDotRowsAndCellsOfAnySizeAgree) {
  std::mt19937 random(12);
  for (int trial = 0; trial < 200; ++trial) {
    const CellImage cell = RandomCell(random, 12);
    CellRows rows{};
    // Moves the 12 pixels from bits 31 to 20 down to bits 15 to 4, the layout of CellRows.
    for (unsigned y = 0; y < 12; ++y) rows[y] = static_cast<std::uint16_t>(cell.rows[y] >> 16);
    for (VerticalTransform transform : {VerticalTransform::QuarterTurn, VerticalTransform::ShiftedInCell,
                                        VerticalTransform::ShiftedToUpperQuadrant}) {
      const CellImage form = VerticalFormImage(cell, transform);
      const CellRows formRows = VerticalFormImage(rows, transform);
      // The upper half of the wide row holds the 12 pixels and the four bits after them, so stray
      // ink just past the cell makes the two shapes differ as well.
      for (unsigned y = 0; y < 12; ++y) ASSERT_EQ(form.rows[y] >> 16, formRows[y]) << "trial " << trial;
    }
  }
}

// At every size a form turns or moves its image by the same rules: a
// quarter turn clockwise, and a move that keeps every ink pixel and the
// box inside its bound.
TEST(VerticalFormImageTest, FormsOfOtherSizesTurnAndMoveByTheSameRules) {
  std::mt19937 random(16);
  // The sizes include one that is no multiple of 8 and 32, where a row fills its whole word and no
  // spare bits remain.
  for (unsigned side : {8u, 10u, 16u, 24u, 32u}) {
    SCOPED_TRACE(side);
    const CellImage cell = RandomCell(random, side);
    const CellImage turned = VerticalFormImage(cell, VerticalTransform::QuarterTurn);
    EXPECT_EQ(turned.side, side);
    for (unsigned y = 0; y < side; ++y) {
      // Read backwards from the result: the pixel at column x, row y comes from column y, row side
      // - 1 - x. At side 8, the top right pixel (7, 0) comes from the top left (0, 0).
      for (unsigned x = 0; x < side; ++x) ASSERT_EQ(InkOf(turned, x, y), InkOf(cell, y, side - 1 - x));
    }
    // A small mark low on the left moves up and right, and stays whole.
    CellImage mark{.side = side};
    // 0xC0000000 is ink in columns 0 and 1, so the two rows make a 2 x 2 mark in the bottom left
    // corner. At side 16 its middle is cx 1, cy 15, which gives d = 14 and takes it to columns 14
    // and 15, rows 0 and 1.
    mark.rows[side - 2] = 0xC0000000u;
    mark.rows[side - 1] = 0xC0000000u;
    const CellImage moved = VerticalFormImage(mark, VerticalTransform::ShiftedInCell);
    const CellImage toQuadrant = VerticalFormImage(mark, VerticalTransform::ShiftedToUpperQuadrant);
    unsigned inkMoved = 0, inkQuadrant = 0;
    for (unsigned y = 0; y < side; ++y) {
      // Counts all 32 bits of the row, so ink pushed past the right edge of a smaller cell is
      // counted here too; the checks on position below catch where the mark went.
      inkMoved += static_cast<unsigned>(__builtin_popcount(moved.rows[y]));
      inkQuadrant += static_cast<unsigned>(__builtin_popcount(toQuadrant.rows[y]));
      for (unsigned x = 0; x < side; ++x) {
        if (InkOf(toQuadrant, x, y)) {
          EXPECT_TRUE(x >= side / 2 && y < side / 2) << x << ", " << y;
        }
      }
    }
    // Four pixels went in, so four must come out: fewer means ink was cut off, more means the old
    // place was not cleared.
    EXPECT_EQ(inkMoved, 4u);
    EXPECT_EQ(inkQuadrant, 4u);
    // Reflected in the diagonal: from the bottom left corner to the top right.
    EXPECT_TRUE(InkOf(moved, side - 1, 0) && InkOf(moved, side - 2, 1)) << "a 2 x 2 mark at the top right";
  }
}

// The builder at 16 dots: the form's glyph holds the quarter turn of its
// character's 16 x 16 image, as the store gave it (16-bit rows).
TEST(VerticalFormsBuilderTest, FormsOfAnotherSizeAreMadeFromItsImages) {
  std::mt19937 random(1616);
  const FontSize size = MakeFontSize(16);
  CTtfBuilder builder;
  builder.Prepare(UnicodeEdition(Characters, Forms, size));
  const CellImage bracket = RandomCell(random, 16);
  std::vector<std::uint8_t> rows(32);
  for (unsigned y = 0; y < 16; ++y) {
    // The store's 16-bit rows are the top half of the 32-bit row: bits 31 to 24 are columns 0 to
    // 7, and bits 23 to 16 are columns 8 to 15.
    rows[2 * y] = static_cast<std::uint8_t>(bracket.rows[y] >> 24);
    rows[2 * y + 1] = static_cast<std::uint8_t>(bracket.rows[y] >> 16);
  }
  ASSERT_TRUE(builder.AddGlyph(0x8175, rows.data()));
  const std::vector<std::uint8_t> images = BuiltTables::ImageArray(builder);
  const std::uint32_t firstFullWidth = builder.LookupGlyphId(0x8140);
  // 159 half-width images of 8 x 16 (16 bytes), then the full-width ones of 32.
  auto pixelOf = [&](unsigned glyph, unsigned x, unsigned y) {
    // The full-width images start at byte 159 * 16 = 2544, and each takes 16 * 16 / 8 = 32 bytes.
    const std::size_t at = 159 * 16 + 32 * std::size_t{glyph - firstFullWidth};
    const unsigned bit = y * 16 + x;
    return (images[at + bit / 8] >> (7 - bit % 8)) & 1;
  };
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      ASSERT_EQ(pixelOf(builder.LookupGlyphId(0x8175), x, y), InkOf(bracket, x, y));
      // Glyph 11440 is the first form in the list, the bracket's, at this size as at 12 dots. Its
      // pixel at column x, row y comes from column y, row 15 - x of the source, while the check
      // above finds the character's own glyph unturned.
      ASSERT_EQ(pixelOf(11440, x, y), InkOf(bracket, y, 15 - x)) << x << ", " << y;
    }
  }
}

}  // namespace
