// TraceGlyphOutline: contours of known pixels, and over random images and the
// corpus glyphs the properties that make an outline the pixels: filled with
// the nonzero rule it covers exactly the ink, outer contours run clockwise
// and holes counter-clockwise, every point is a corner that no contour
// passes twice, and the form is canonical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/StoredGlyphImages.h"
#include "ttf/GlyphOutline.h"
#include "ttf/LatticeWalk.h"

void PrintTo(const OutlinePoint& point, std::ostream* out) {
  *out << "(" << point.x << "," << point.y << ")";
}

namespace {

using Contour = std::vector<OutlinePoint>;

GlyphPixels PixelsOf(const std::vector<std::string>& rows) {
  GlyphPixels pixels;
  pixels.height = static_cast<unsigned>(rows.size());
  pixels.width = rows.empty() ? 0 : static_cast<unsigned>(rows[0].size());
  for (unsigned y = 0; y < pixels.height; ++y) {
    for (unsigned x = 0; x < pixels.width; ++x) {
      if (rows[y][x] == '#') pixels.rows[y] |= std::uint32_t{1} << (pixels.width - 1 - x);
    }
  }
  return pixels;
}

bool Ink(const GlyphPixels& pixels, unsigned x, unsigned y) {
  return (pixels.rows[y] >> (pixels.width - 1 - x)) & 1;
}

std::vector<Contour> ContoursOf(const GlyphOutline& outline) {
  std::vector<Contour> contours;
  for (unsigned c = 0; c < outline.contourCount; ++c)
    contours.emplace_back(outline.points + outline.ContourBegin(c), outline.points + outline.ContourEnd(c));
  return contours;
}

std::string Show(const std::vector<Contour>& contours) {
  std::ostringstream text;
  for (const Contour& contour : contours) {
    text << "{";
    for (const OutlinePoint& point : contour) text << " (" << point.x << "," << point.y << ")";
    text << " } ";
  }
  return text.str();
}

std::string Show(const GlyphPixels& pixels) {
  std::string text = std::to_string(pixels.width) + " x " + std::to_string(pixels.height) + "\n";
  for (unsigned y = 0; y < pixels.height; ++y) {
    for (unsigned x = 0; x < pixels.width; ++x) text += Ink(pixels, x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

// At one unit per pixel and no row below the baseline, a point is a corner
// of the lattice counted from the bottom left.
struct TraceCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<Contour> contours;
};

// clang-format off
const TraceCase TraceCases[] = {
    {"an image without ink", {"...", "...", "..."}, {}},
    {"an image of no pixels", {}, {}},
    {"one pixel", {"#"}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}},
    {"one pixel amid blank ones", {"...", ".#.", "..."}, {{{1, 1}, {1, 2}, {2, 2}, {2, 1}}}},
    {"a 2 x 2 block, one contour of four corners", {"##", "##"}, {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}}},
    {"a row of pixels, its straight edges one step each", {"####"}, {{{0, 0}, {0, 1}, {4, 1}, {4, 0}}}},
    {"a ring: the hole runs counter-clockwise",
     {"###",
      "#.#",
      "###"},
     {{{0, 0}, {0, 3}, {3, 3}, {3, 0}},
      {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
    {"an island inside a hole",
     {"#####",
      "#...#",
      "#.#.#",
      "#...#",
      "#####"},
     {{{0, 0}, {0, 5}, {5, 5}, {5, 0}},
      {{1, 1}, {4, 1}, {4, 4}, {1, 4}},
      {{2, 2}, {2, 3}, {3, 3}, {3, 2}}}},
    {"pixels touching at a corner, falling", {"#.", ".#"},
     {{{1, 0}, {1, 1}, {2, 1}, {2, 0}},
      {{0, 1}, {0, 2}, {1, 2}, {1, 1}}}},
    {"pixels touching at a corner, rising", {".#", "#."},
     {{{0, 0}, {0, 1}, {1, 1}, {1, 0}},
      {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}},
    {"a checkerboard: every pixel a contour",
     {"#.#",
      ".#.",
      "#.#"},
     {{{0, 0}, {0, 1}, {1, 1}, {1, 0}},
      {{2, 0}, {2, 1}, {3, 1}, {3, 0}},
      {{1, 1}, {1, 2}, {2, 2}, {2, 1}},
      {{0, 2}, {0, 3}, {1, 3}, {1, 2}},
      {{2, 2}, {2, 3}, {3, 3}, {3, 2}}}},
    {"a plus sign: twelve corners",
     {".#.",
      "###",
      ".#."},
     {{{1, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {3, 2}, {3, 1}, {2, 1}, {2, 0}}}},
    {"a hole of two pixels meeting at a corner: two holes",
     {"####",
      "#.##",
      "##.#",
      "####"},
     {{{0, 0}, {0, 4}, {4, 4}, {4, 0}},
      {{2, 1}, {3, 1}, {3, 2}, {2, 2}},
      {{1, 2}, {2, 2}, {2, 3}, {1, 3}}}},
    {"a hole that meets the outside at a corner is a hole",
     {"##.",
      "#.#",
      "###"},
     {{{0, 0}, {0, 3}, {2, 3}, {2, 2}, {3, 2}, {3, 0}},
      {{1, 1}, {2, 1}, {2, 2}, {1, 2}}}},
    {"a staircase", {"..#", ".##", "###"},
     {{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 3}, {3, 0}}}},
    {"ink in the image's last column and row", {"..", ".#"}, {{{1, 0}, {1, 1}, {2, 1}, {2, 0}}}},
};
// clang-format on

class TraceCaseTest : public ::testing::TestWithParam<TraceCase> {};

TEST_P(TraceCaseTest, GivesTheContours) {
  const TraceCase& testCase = GetParam();
  GlyphOutline outline;
  TraceGlyphOutline(PixelsOf(testCase.rows), {1, 0}, outline);
  const std::vector<Contour> contours = ContoursOf(outline);
  EXPECT_EQ(contours, testCase.contours)
      << "got      " << Show(contours) << "\nexpected " << Show(testCase.contours);
  EXPECT_EQ(outline.pointCount, outline.contourCount ? outline.ContourEnd(outline.contourCount - 1) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, TraceCaseTest, ::testing::ValuesIn(TraceCases),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(TraceGlyphOutline, ScalesByUnitsPerPixelAndStandsOnTheBaseline) {
  // The full 12-pixel cell at 100 units per pixel: 10 rows over the baseline
  // and 2 under it.
  GlyphPixels cell;
  cell.width = cell.height = 12;
  std::fill(cell.rows, cell.rows + 12, 0xFFFu);
  GlyphOutline outline;
  TraceGlyphOutline(cell, {100, 2}, outline);
  EXPECT_EQ(ContoursOf(outline), (std::vector<Contour>{{{0, -200}, {0, 1000}, {1200, 1000}, {1200, -200}}}));

  // A half-width 'l' at 64 units: its stem in column 2, rows 1 to 9.
  GlyphPixels letter;
  letter.width = 6;
  letter.height = 12;
  for (unsigned y = 1; y <= 9; ++y) letter.rows[y] = 0b001000;
  TraceGlyphOutline(letter, {64, 2}, outline);
  EXPECT_EQ(ContoursOf(outline), (std::vector<Contour>{{{128, 0}, {128, 576}, {192, 576}, {192, 0}}}));
}

TEST(TraceGlyphOutline, IgnoresBitsPastTheWidth) {
  GlyphPixels pixels = PixelsOf({"#.", ".."});
  pixels.rows[0] |= 0xFFFFFFF0u;
  pixels.rows[1] |= 0x80000000u;
  GlyphOutline outline;
  TraceGlyphOutline(pixels, {1, 0}, outline);
  EXPECT_EQ(ContoursOf(outline), (std::vector<Contour>{{{0, 1}, {0, 2}, {1, 2}, {1, 1}}}));
}

TEST(TraceGlyphOutline, ReplacesWhatTheOutlineHeld) {
  GlyphOutline outline;
  TraceGlyphOutline(PixelsOf({"#.#", ".#.", "#.#"}), {100, 0}, outline);
  ASSERT_EQ(outline.contourCount, 5u);
  TraceGlyphOutline(PixelsOf({"...", "...", "..."}), {100, 0}, outline);
  EXPECT_EQ(outline.contourCount, 0u);
  EXPECT_EQ(outline.pointCount, 0u);
}

// The largest images fit the outline's room: a 32 x 32 checkerboard has the
// most contours a glyph of that size can have.
TEST(TraceGlyphOutline, TheFullSizeCheckerboardFits) {
  GlyphPixels pixels;
  pixels.width = pixels.height = MaxGlyphSide;
  for (unsigned y = 0; y < MaxGlyphSide; ++y) pixels.rows[y] = y % 2 ? 0xAAAAAAAAu : 0x55555555u;
  auto outline = std::make_unique<GlyphOutline>();
  TraceGlyphOutline(pixels, {MaxUnitsPerPixel, MaxGlyphSide}, *outline);
  EXPECT_EQ(outline->contourCount, MaxGlyphSide * MaxGlyphSide / 2);
  EXPECT_EQ(outline->pointCount, 4 * MaxGlyphSide * MaxGlyphSide / 2);
  EXPECT_EQ(outline->points[0], (OutlinePoint{0, static_cast<std::int16_t>(-32 * MaxUnitsPerPixel)}));
}

// The checks every outline passes, in lattice terms. A failure names the
// broken property.
void ExpectOutlineIsThePixels(const GlyphPixels& pixels, OutlineScale scale, const GlyphOutline& outline) {
  const int unit = static_cast<int>(scale.unitsPerPixel);
  const int ascent = static_cast<int>(pixels.height) - static_cast<int>(scale.rowsBelowBaseline);
  ASSERT_LE(outline.pointCount, MaxOutlinePoints);
  ASSERT_LE(outline.contourCount, MaxOutlineContours);
  const std::vector<Contour> contours = ContoursOf(outline);

  // Every point on the lattice inside the image; in lattice terms x from the
  // left, line from the top.
  struct Corner {
    int x, line;
    auto operator<=>(const Corner&) const = default;
  };
  std::vector<std::vector<Corner>> corners;
  for (const Contour& contour : contours) {
    ASSERT_GE(contour.size(), 4u) << Show(contours);
    std::vector<Corner>& lattice = corners.emplace_back();
    for (const OutlinePoint& point : contour) {
      ASSERT_EQ(point.x % unit, 0) << Show(contours);
      ASSERT_EQ(point.y % unit, 0) << Show(contours);
      const Corner corner{point.x / unit, ascent - point.y / unit};
      ASSERT_GE(corner.x, 0);
      ASSERT_LE(corner.x, static_cast<int>(pixels.width));
      ASSERT_GE(corner.line, 0);
      ASSERT_LE(corner.line, static_cast<int>(pixels.height));
      lattice.push_back(corner);
    }
  }

  // Each step goes along one axis, and turns at every point: no point lies
  // on a straight edge, and none repeats the one before it.
  for (const std::vector<Corner>& contour : corners) {
    const std::size_t n = contour.size();
    for (std::size_t i = 0; i < n; ++i) {
      const Corner& before = contour[(i + n - 1) % n];
      const Corner& at = contour[i];
      const Corner& after = contour[(i + 1) % n];
      const bool inAlongX = before.line == at.line && before.x != at.x;
      const bool inAlongY = before.x == at.x && before.line != at.line;
      const bool outAlongX = at.line == after.line && at.x != after.x;
      const bool outAlongY = at.x == after.x && at.line != after.line;
      ASSERT_TRUE((inAlongX && outAlongY) || (inAlongY && outAlongX))
          << "not a corner: point " << i << " of " << Show(contours);
    }
  }

  // Filled with the nonzero rule: the winding number at every pixel's
  // centre, counted along a ray to the right, +1 for an edge going up (y up,
  // so lines going down), is -1 on ink (inside one more clockwise contour
  // than counter-clockwise ones) and 0 elsewhere.
  std::vector<int> crossings((pixels.width + 1) * pixels.height, 0);
  for (const std::vector<Corner>& contour : corners) {
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const Corner& from = contour[i];
      const Corner& to = contour[(i + 1) % contour.size()];
      if (from.x != to.x) continue;
      const int up = to.line < from.line ? 1 : -1;
      for (int row = std::min(from.line, to.line); row < std::max(from.line, to.line); ++row)
        crossings[row * (pixels.width + 1) + from.x] += up;
    }
  }
  for (unsigned y = 0; y < pixels.height; ++y) {
    int winding = 0;
    for (unsigned x = pixels.width; x-- > 0;) {
      winding += crossings[y * (pixels.width + 1) + x + 1];
      ASSERT_EQ(winding, Ink(pixels, x, y) ? -1 : 0)
          << "pixel " << x << "," << y << " of " << Show(pixels) << Show(contours);
    }
  }

  // Orientation: a contour's interior lies above and right of its lowest,
  // leftmost corner; an outer contour, round ink, has negative area
  // (clockwise), a hole, round blank pixels, positive.
  for (std::size_t c = 0; c < contours.size(); ++c) {
    std::int64_t twiceArea = 0;
    const Contour& contour = contours[c];
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const OutlinePoint& a = contour[i];
      const OutlinePoint& b = contour[(i + 1) % contour.size()];
      twiceArea += std::int64_t{a.x} * b.y - std::int64_t{b.x} * a.y;
    }
    const Corner start = corners[c][0];
    const bool outer = Ink(pixels, static_cast<unsigned>(start.x), static_cast<unsigned>(start.line - 1));
    EXPECT_TRUE(outer ? twiceArea < 0 : twiceArea > 0) << "contour " << c << " of " << Show(contours);
  }

  // Canonical form: each contour starts at its lowest, leftmost point, and
  // the starts ascend by y, then x.
  auto lowerThenLefter = [](OutlinePoint a, OutlinePoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  for (std::size_t c = 0; c < contours.size(); ++c) {
    const Contour& contour = contours[c];
    EXPECT_EQ(*std::min_element(contour.begin(), contour.end(), lowerThenLefter), contour[0])
        << "contour " << c << " does not start at its lowest, leftmost point: " << Show(contours);
    if (c > 0) {
      EXPECT_TRUE(lowerThenLefter(contours[c - 1][0], contour[0])) << "contour " << c << " out of order";
    }
  }

  // No contour passes a point twice, and contours meet only where four
  // pixels meet as a checkerboard, two contours there.
  std::map<Corner, int> passes;
  for (const std::vector<Corner>& contour : corners) {
    std::vector<Corner> sorted = contour;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "a contour passes a point twice: " << Show(contours);
    for (const Corner& corner : contour) ++passes[corner];
  }
  auto inkAt = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < static_cast<int>(pixels.width) && y < static_cast<int>(pixels.height) &&
           Ink(pixels, static_cast<unsigned>(x), static_cast<unsigned>(y));
  };
  for (const auto& [corner, count] : passes) {
    if (count == 1) continue;
    EXPECT_EQ(count, 2);
    const bool a = inkAt(corner.x - 1, corner.line - 1), b = inkAt(corner.x, corner.line - 1);
    const bool c = inkAt(corner.x - 1, corner.line), d = inkAt(corner.x, corner.line);
    EXPECT_TRUE(a == d && b == c && a != b)
        << "contours meet at " << corner.x << "," << corner.line << " which is no checkerboard corner";
  }
}

// An image of any size from 1 x 1 up, at any scale.
struct RandomImage {
  GlyphPixels pixels;
  OutlineScale scale;
};

RandomImage DrawImage(std::mt19937& random) {
  RandomImage image;
  GlyphPixels& pixels = image.pixels;
  pixels.width = 1 + random() % MaxGlyphSide;
  pixels.height = 1 + random() % MaxGlyphSide;
  // From sparse to dense ink: the AND of three draws to the OR of three.
  // Every bit of a row is drawn, so bits past the width are there to be
  // ignored.
  const unsigned density = random() % 5;
  for (unsigned y = 0; y < pixels.height; ++y) {
    std::uint32_t row = static_cast<std::uint32_t>(random());
    if (density == 0) row &= static_cast<std::uint32_t>(random() & random());
    if (density == 1) row &= static_cast<std::uint32_t>(random());
    if (density == 3) row |= static_cast<std::uint32_t>(random());
    if (density == 4) row |= static_cast<std::uint32_t>(random() | random());
    pixels.rows[y] = row;
  }
  const unsigned scales[] = {1, 7, 64, 100, MaxUnitsPerPixel};
  image.scale = {scales[random() % std::size(scales)], static_cast<unsigned>(random() % (pixels.height + 1))};
  return image;
}

TEST(TraceGlyphOutline, RandomImagesGiveTheirPixels) {
  std::mt19937 random(12);
  auto outline = std::make_unique<GlyphOutline>();
  for (int round = 0; round < 3000; ++round) {
    const auto [pixels, scale] = DrawImage(random);
    TraceGlyphOutline(pixels, scale, *outline);
    SCOPED_TRACE(Show(pixels) + "at " + std::to_string(scale.unitsPerPixel) + " units, " +
                 std::to_string(scale.rowsBelowBaseline) + " rows under the baseline");
    ASSERT_NO_FATAL_FAILURE(ExpectOutlineIsThePixels(pixels, scale, *outline));
    if (HasFailure()) return;
  }
}

#if defined(PELLORIN_LATTICE_WALK_X86_64_V3)
// The walk is built twice and the processor picks one build, so that the
// other would go untested here but for this: both give the same contours.
TEST(TraceGlyphOutline, BothBuildsOfTheWalkAgree) {
  if (!ProcessorRunsX86_64V3()) GTEST_SKIP() << "this processor lacks the x86-64-v3 instructions";
  std::mt19937 random(31);
  auto everywhere = std::make_unique<GlyphOutline>();
  auto x86_64V3 = std::make_unique<GlyphOutline>();
  int withContours = 0;
  for (int round = 0; round < 20000; ++round) {
    const auto [pixels, scale] = DrawImage(random);
    everywhere->contourCount = everywhere->pointCount = 0;
    x86_64V3->contourCount = x86_64V3->pointCount = 0;
    WalkGlyphLattice(pixels, scale, *everywhere);
    WalkGlyphLatticeX86_64V3(pixels, scale, *x86_64V3);
    ASSERT_EQ(ContoursOf(*x86_64V3), ContoursOf(*everywhere)) << Show(pixels);
    withContours += everywhere->contourCount > 0;
  }
  // Agreeing on nothing would prove nothing: nearly every image has ink.
  EXPECT_GT(withContours, 19000);
}
#endif

// Canonical form does not depend on where the ink stands: the same ink moved
// by whole pixels gives the same contours moved.
TEST(TraceGlyphOutline, MovedInkGivesMovedContours) {
  std::mt19937 random(7);
  auto placed = std::make_unique<GlyphOutline>();
  auto moved = std::make_unique<GlyphOutline>();
  for (int round = 0; round < 500; ++round) {
    GlyphPixels pixels;
    pixels.width = pixels.height = 24;
    // Ink in the top left 16 x 16, moved right and down within the image.
    for (unsigned y = 0; y < 16; ++y) pixels.rows[y] = (static_cast<std::uint32_t>(random()) >> 16) << 8;
    const unsigned right = random() % 8, down = random() % 8;
    GlyphPixels shifted;
    shifted.width = shifted.height = 24;
    for (unsigned y = 0; y < 16; ++y) shifted.rows[y + down] = pixels.rows[y] >> right;
    TraceGlyphOutline(pixels, {100, 4}, *placed);
    TraceGlyphOutline(shifted, {100, 4}, *moved);
    std::vector<Contour> expected = ContoursOf(*placed);
    for (Contour& contour : expected) {
      for (OutlinePoint& point : contour) {
        point.x = static_cast<std::int16_t>(point.x + 100 * right);
        point.y = static_cast<std::int16_t>(point.y - 100 * down);
      }
    }
    ASSERT_EQ(ContoursOf(*moved), expected) << Show(pixels) << "moved " << right << ", " << down;
  }
}

TEST(TraceGlyphOutline, CorpusGlyphsGiveTheirPixels) {
  const std::string corpus = std::string(PELLORIN_TEST_DATA) + "/../../fuzz/corpus/bdf/";
  const std::vector<StoredGlyphImage> glyphs = LoadStoredGlyphImages(
      {corpus + "efont-b12.bdf", corpus + "shinonome-6x12r.bdf", corpus + "shinonome-k12.bdf"});
  ASSERT_EQ(glyphs.size(), 14u);
  auto outline = std::make_unique<GlyphOutline>();
  unsigned inked = 0;
  for (const StoredGlyphImage& glyph : glyphs) {
    const GlyphPixels pixels = ReadFormat5Image(glyph.image.data(), glyph.width, glyph.height);
    SCOPED_TRACE("code " + std::to_string(glyph.code) + "\n" + Show(pixels));
    for (const OutlineScale scale : {OutlineScale{100, 2}, OutlineScale{64, 2}}) {
      TraceGlyphOutline(pixels, scale, *outline);
      ExpectOutlineIsThePixels(pixels, scale, *outline);
    }
    const bool hasInk =
        std::any_of(pixels.rows, pixels.rows + pixels.height, [](std::uint32_t row) { return row != 0; });
    EXPECT_EQ(outline->contourCount > 0, hasInk);
    inked += hasInk;
  }
  // Most of the corpus glyphs are drawn; the blank ones are spaces.
  EXPECT_GE(inked, 10u);
}

// EBDT format 5 images: rows run on from byte to byte, most significant bit
// first.
struct ImageCase {
  const char* name;
  unsigned width;
  std::vector<std::uint8_t> image;
  std::vector<std::uint32_t> rows;
};

const ImageCase ImageCases[] = {
    {"6 x 12 in 9 bytes, four rows in three",
     6,
     {0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"12 x 12 in 18 bytes, two rows in three",
     12,
     {0x0F, 0xF1, 0xFE, 0x2F, 0xD3, 0xFC, 0x4F, 0xB5, 0xFA, 0x6F, 0x97, 0xF8, 0x8F, 0x79, 0xF6, 0xAF, 0x5B,
      0xF4},
     {0x0FF, 0x1FE, 0x2FD, 0x3FC, 0x4FB, 0x5FA, 0x6F9, 0x7F8, 0x8F7, 0x9F6, 0xAF5, 0xBF4}},
    {"5 x 3, the last byte part padding", 5, {0x8B, 0xB6}, {0b10001, 0b01110, 0b11011}},
    {"32 wide, a row of four whole bytes",
     32,
     {0x80, 0x00, 0x00, 0x01, 0x7F, 0xFF, 0xFF, 0xFE},
     {0x80000001u, 0x7FFFFFFEu}},
};

TEST(ReadFormat5Image, ReadsTheRows) {
  for (const ImageCase& testCase : ImageCases) {
    SCOPED_TRACE(testCase.name);
    const unsigned height = static_cast<unsigned>(testCase.rows.size());
    const GlyphPixels pixels = ReadFormat5Image(testCase.image.data(), testCase.width, height);
    EXPECT_EQ(pixels.width, testCase.width);
    EXPECT_EQ(pixels.height, height);
    EXPECT_EQ(std::vector<std::uint32_t>(pixels.rows, pixels.rows + height), testCase.rows);
  }
}

TEST(ReadFormat5Image, ReadsTheCorpusGlyphsAsTheStoreHasThem) {
  const std::string corpus = std::string(PELLORIN_TEST_DATA) + "/../../fuzz/corpus/bdf/";
  CGlyphStore store;
  ASSERT_TRUE(store.LoadBdf(corpus + "efont-b12.bdf"));
  for (const GlyphBitmap& glyph : store) {
    const unsigned width = StoredGlyphWidth(glyph.code);
    const std::vector<std::uint8_t> image = PackFormat5Image(glyph.rows, width);
    ASSERT_EQ(image.size(), width == 6 ? 9u : 18u);
    const GlyphPixels pixels = ReadFormat5Image(image.data(), width, GlyphRowCount);
    for (unsigned y = 0; y < GlyphRowCount; ++y) {
      for (unsigned x = 0; x < width; ++x)
        EXPECT_EQ(Ink(pixels, x, y), StorePixel(glyph.rows, width, x, y))
            << glyph.code << " " << x << "," << y;
    }
  }
}

}  // namespace
