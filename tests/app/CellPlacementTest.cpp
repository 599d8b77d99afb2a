// Placing a source glyph's image in a 6 x 12 or 12 x 12 cell: a table of
// cases with the cell they give, and random images against a pixel-by-pixel
// placement with the same rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/split/CellPlacement.h"

namespace {

using Rows = CellRowBits;

// An image built from rows of '#' and '.', stored as FreeType lays out a
// 1-bit bitmap: rows padded to whole bytes, with `padding` set in the bits
// past the width to show that they are not taken for ink.
struct TestImage {
  // Owns the pixels that image.buffer points to, so the TestImage must outlive each use of its
  // image, and a copy would still point at the original's bytes.
  std::vector<std::uint8_t> bytes;
  SourceGlyphImage image;

  // The first row gives the width, so all rows of a picture must be equally long. A picture
  // without rows has width 0.
  TestImage(const std::vector<std::string>& picture, int left, int top, int advance, bool padding = false) {
    image.width = picture.empty() ? 0 : static_cast<unsigned>(picture[0].size());
    image.rows = static_cast<unsigned>(picture.size());
    image.pitch = static_cast<int>((image.width + 7) / 8);
    image.left = left;
    image.top = top;
    image.advance = advance;
    // The extra byte keeps the vector from being empty when the picture has no pixels, so data()
    // still points at real storage.
    bytes.assign(static_cast<std::size_t>(image.pitch) * image.rows + 1, 0);
    for (unsigned y = 0; y < image.rows; ++y) {
      // Runs to the end of the last byte, not just to the width, to reach the padding bits: with
      // width 3, x goes from 0 to 7 and bits 3 to 7 take the padding value.
      for (unsigned x = 0; x < static_cast<unsigned>(image.pitch) * 8; ++x) {
        bool ink = x < image.width ? picture[y][x] == '#' : padding;
        // The leftmost pixel is the highest bit of its byte: x = 9 sets 0x40 in the row's second
        // byte.
        if (ink) bytes[y * image.pitch + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    // Taken after assign(), which allocates the storage.
    image.buffer = bytes.data();
  }
};

std::vector<std::string> Picture(const Rows& rows, unsigned cellWidth, unsigned cellHeight = GlyphRowCount) {
  std::vector<std::string> picture;
  for (unsigned y = 0; y < cellHeight; ++y) {
    std::string line;
    // A cell row keeps its leftmost pixel in bit 31, so x = 5 reads bit 26. Bits right of
    // cellWidth are not shown.
    for (unsigned x = 0; x < cellWidth; ++x) line += (rows[y] >> (31 - x)) & 1 ? '#' : '.';
    picture.push_back(line);
  }
  return picture;
}

TEST(CellPlacementTest, PlacesByBoxOffsetsAndAscent) {
  struct PlacementCase {
    const char* what;
    std::vector<std::string> picture;
    // The box's first row lands at ascent - top: the small box with ascent 10 and top 4 starts in
    // row 6.
    int left, top, advance, ascent;
    unsigned cellWidth;
    bool padding;
    std::vector<std::string> cell;
    // Counts ink pixels that fall outside the cell, not rows or blank pixels.
    unsigned long clipped;
  };
  // clang-format off
  const std::vector<PlacementCase> cases = {
      {"a box filling the cell", {"#....#", "......", "......", "......", "......", "......",
                                  "......", "......", "......", "......", "......", "#....#"},
       0, 10, 6, 10, 6, false,
       {"#....#", "......", "......", "......", "......", "......",
        "......", "......", "......", "......", "......", "#....#"}, 0},
      {"a small box above the baseline, moved right by its offset", {"##", "#."}, 2, 4, 6, 10, 6, false,
       {"......", "......", "......", "......", "......", "......",
        "..##..", "..#...", "......", "......", "......", "......"}, 0},
      {"padding bits past the width are no ink", {"###"}, 0, 10, 6, 10, 6, true,
       {"###...", "......", "......", "......", "......", "......",
        "......", "......", "......", "......", "......", "......"}, 0},
      {"a descender below the cell is cut and counted", {"#", "#", "#", "#"}, 1, -1, 6, 10, 6, false,
       {"......", "......", "......", "......", "......", "......",
        "......", "......", "......", "......", "......", ".#...."}, 3},
      {"ink above the cell's top is cut and counted", {"##", "##"}, 0, 11, 6, 10, 6, false,
       {"##....", "......", "......", "......", "......", "......",
        "......", "......", "......", "......", "......", "......"}, 2},
      {"a narrow advance is centred in a wide cell", {"####"}, 1, 5, 6, 10, 12, false,
       {"............", "............", "............", "............", "............",
        "....####....", "............", "............", "............", "............",
        "............", "............"}, 0},
      {"without an advance the box's right edge centres", {"##"}, 2, 1, 0, 10, 12, false,
       {"............", "............", "............", "............", "............",
        "............", "............", "............", "............", "......##....",
        "............", "............"}, 0},
      {"a box wider than the cell is cut at both sides", {"##############"}, -1, 6, 12, 10, 12, false,
       {"............", "............", "............", "............", "############",
        "............", "............", "............", "............", "............",
        "............", "............"}, 2},
      {"another ascent moves every row", {"#"}, 0, 0, 6, 8, 6, false,
       {"......", "......", "......", "......", "......", "......",
        "......", "......", "#.....", "......", "......", "......"}, 0},
      {"a box far outside the cell leaves it blank", {"#.#", ".#."}, 3000, -3000, 6, 10, 6, false,
       {"......", "......", "......", "......", "......", "......",
        "......", "......", "......", "......", "......", "......"}, 3},
  };
  // clang-format on
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image(c.picture, c.left, c.top, c.advance, c.padding);
    Rows rows{};
    EXPECT_EQ(PlaceInCell(image.image, c.ascent, c.cellWidth, GlyphRowCount, &rows), c.clipped);
    EXPECT_EQ(Picture(rows, c.cellWidth), c.cell);
  }
}

// The same rules, one pixel at a time.
unsigned long PlacePixelByPixel(const SourceGlyphImage& image, int ascent, unsigned cellWidth,
                                unsigned cellHeight, Rows* rows) {
  // Without a positive advance the box's right edge stands in for it. The sum is made in long long
  // because a negative left added to the unsigned width could wrap.
  long long advance = image.advance > 0 ? image.advance : static_cast<long long>(image.left) + image.width;
  // Half the spare width, rounded down, and never a shift to the left. Left 2, width 2 and no
  // advance give 4, so a 12-wide cell is centred by 4 and the ink starts in column 6.
  long long centring = advance < static_cast<long long>(cellWidth) ? (cellWidth - advance) / 2 : 0;
  unsigned long clipped = 0;
  for (unsigned y = 0; y < image.rows; ++y) {
    for (unsigned x = 0; x < image.width; ++x) {
      if (!image.Ink(x, y)) continue;
      long long row = static_cast<long long>(ascent) - image.top + y;
      long long column = centring + image.left + x;
      // Checked before the shift below, which is undefined for a negative column or one of 32 and
      // more. Fourteen pixels from column -1 end in column 12, so a 12-wide cell loses two.
      if (row < 0 || row >= static_cast<long long>(cellHeight) || column < 0 ||
          column >= static_cast<long long>(cellWidth)) {
        ++clipped;
      } else {
        (*rows)[static_cast<std::size_t>(row)] |= 0x80000000u >> column;
      }
    }
  }
  return clipped;
}

TEST(CellPlacementTest, AgreesWithPlacingPixelByPixel) {
  // The fixed seed repeats the same images on each run, so the trial number in a failure message
  // is enough to find the case again.
  std::mt19937 random(12);
  for (unsigned trial = 0; trial < 4000; ++trial) {
    // A cell of one of the sizes a font may have, 8 to 32 pixels.
    const unsigned cellHeight = 8 + 2 * (random() % 13);
    // From 0 to cellHeight + 7, which covers empty boxes and boxes wider than the cell.
    const unsigned width = random() % (cellHeight + 8);
    const unsigned height = random() % (cellHeight + 4);
    std::vector<std::string> picture(height, std::string(width, '.'));
    for (std::string& line : picture) {
      for (char& pixel : line) pixel = random() % 3 == 0 ? '#' : '.';
    }
    // Now and then a box far off the cell, on either side.
    const int left =
        static_cast<int>(random() % 24) - 8 + (trial % 8 == 0 ? static_cast<int>(random() % 80) - 40 : 0);
    const int top = static_cast<int>(random() % 24) - 6;
    // From -2 to 13, so some trials have no positive advance and are centred by the box's right
    // edge.
    const int advance = static_cast<int>(random() % 16) - 2;
    // From -2 to cellHeight + 1, which also puts the baseline above or below the cell.
    const int ascent = static_cast<int>(random() % (cellHeight + 4)) - 2;
    const unsigned cellWidth = random() % 2 ? cellHeight / 2 : cellHeight;
    TestImage image(picture, left, top, advance, random() % 2 == 0);
    Rows fast{};
    // Must start blank, as the pixel-by-pixel placement only sets bits.
    Rows slow{};
    // Evaluating the two calls also fills fast and slow, which the next check compares.
    ASSERT_EQ(PlaceInCell(image.image, ascent, cellWidth, cellHeight, &fast),
              PlacePixelByPixel(image.image, ascent, cellWidth, cellHeight, &slow))
        << "trial " << trial;
    // Compares whole rows, including bits right of the cell and rows below it that Picture would
    // leave out.
    ASSERT_EQ(fast, slow) << "trial " << trial;
  }
}

}  // namespace
