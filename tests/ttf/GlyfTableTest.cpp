// glyf and loca: the bytes of simple glyphs, loca's format and offsets, the
// figures for head, maxp and hmtx; and FreeType, a real font reader, given a
// small font of those tables, reads back every point and draws exactly the
// traced pixels at one, two and three device pixels per pixel, with no grey.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/support/StoredGlyphImages.h"
#include "ttf/FontDirectory.h"
#include "ttf/GlyfTable.h"
#include "ttf/GlyphOutline.h"
#include "ttf/HeaderTables.h"

namespace {

GlyphPixels PixelsOf(const std::vector<std::string>& rows) {
  GlyphPixels pixels;
  pixels.height = static_cast<unsigned>(rows.size());
  pixels.width = static_cast<unsigned>(rows[0].size());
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

std::unique_ptr<GlyphOutline> Traced(const GlyphPixels& pixels, OutlineScale scale) {
  auto outline = std::make_unique<GlyphOutline>();
  TraceGlyphOutline(pixels, scale, *outline);
  return outline;
}

std::vector<std::uint8_t> GlyphBytes(const GlyphOutline& outline) {
  std::vector<std::uint8_t> bytes(MaxSimpleGlyphBytes);
  bytes.resize(WriteSimpleGlyph(outline, bytes.data()));
  return bytes;
}

// An outline of points given by hand, one contour.
std::unique_ptr<GlyphOutline> OneContour(const std::vector<OutlinePoint>& points) {
  auto outline = std::make_unique<GlyphOutline>();
  std::copy(points.begin(), points.end(), outline->points);
  outline->pointCount = static_cast<unsigned>(points.size());
  outline->contourCount = 1;
  outline->endPoints[0] = static_cast<std::uint16_t>(points.size() - 1);
  return outline;
}

struct GlyphBytesCase {
  const char* name;
  std::vector<std::string> rows;
  OutlineScale scale;
  std::vector<std::uint8_t> bytes;
};

// clang-format off
const GlyphBytesCase GlyphBytesCases[] = {
    {"no ink: no record", {"..", ".."}, {100, 0}, {}},
    {"one pixel: each step along one axis, one byte", {"#"}, {100, 0},
     {0x00, 0x01,  0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x64,  // one contour, its box
      0x00, 0x03,                                                 // endPtsOfContours
      0x00, 0x00,                                                 // instructionLength
      0x31, 0x35, 0x33, 0x15,  // (0,0): both same; (0,+100) y short positive; (+100,0); (0,-100) y short
      0x64,                    // x: +100
      0x64, 0x64}},            // y: +100, -100
    {"a pixel of 300 units, under the baseline: two-byte steps", {"#"}, {300, 1},
     {0x00, 0x01,  0x00, 0x00, 0xFE, 0xD4, 0x01, 0x2C, 0x00, 0x00,
      0x00, 0x03,
      0x00, 0x00,
      0x11, 0x11, 0x21, 0x11,    // (0,-300) y long; (0,+300); (+300,0) x long; (0,-300)
      0x01, 0x2C,                // x: +300
      0xFE, 0xD4, 0x01, 0x2C, 0xFE, 0xD4}},  // y: -300, +300, -300
    {"two contours: the second starts from the first's last point", {"#.#"}, {64, 0},
     {0x00, 0x02,  0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x40,
      0x00, 0x03, 0x00, 0x07,
      0x00, 0x00,
      0x31, 0x35, 0x33, 0x15,  0x33, 0x35, 0x33, 0x15,
      0x40, 0x40, 0x40,
      0x40, 0x40, 0x40, 0x40}},
};
// clang-format on

TEST(WriteSimpleGlyph, WritesTheBytes) {
  for (const GlyphBytesCase& testCase : GlyphBytesCases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(GlyphBytes(*Traced(PixelsOf(testCase.rows), testCase.scale)), testCase.bytes);
  }
}

TEST(WriteSimpleGlyph, CodesRunsOfEqualFlagsWithRepeatWhereShorter) {
  // Steps along x only: after the first point every flag is the same. A run
  // of two stays two flags; a longer one is the flag and a count; a run past
  // 256 takes a second flag and count.
  auto two = OneContour({{0, 0}, {10, 0}, {20, 0}, {20, 10}});
  EXPECT_EQ(GlyphBytes(*two),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x0A, 0x00,
                                       0x03, 0x00, 0x00, 0x31, 0x33, 0x33, 0x35, 0x0A, 0x0A, 0x0A}));
  auto four = OneContour({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {40, 10}});
  EXPECT_EQ(GlyphBytes(*four),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x0A, 0x00, 0x05,
                                       0x00, 0x00, 0x31, 0x3B, 0x03, 0x35, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A}));
  std::vector<OutlinePoint> line;
  for (int x = 0; x <= 300; ++x) line.push_back({static_cast<std::int16_t>(x), 0});
  line.push_back({300, 1});
  const std::vector<std::uint8_t> bytes = GlyphBytes(*OneContour(line));
  const std::size_t flags = sizeof(GlyphHeader) + 2 + 2;
  ASSERT_GE(bytes.size(), flags + 6);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + flags, bytes.begin() + flags + 6),
            (std::vector<std::uint8_t>{0x31, 0x3B, 0xFF, 0x3B, 0x2B, 0x35}));
}

// The record as the glyf description reads, one point at a time, with no
// run coding: what the writer must give for outlines without runs.
std::vector<std::uint8_t> RecordWithoutRuns(const GlyphOutline& outline) {
  std::vector<std::uint8_t> record;
  auto put16 = [&record](int value) {
    record.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(value) >> 8));
    record.push_back(static_cast<std::uint8_t>(value));
  };
  const GlyphExtents box = OutlineExtents(outline);
  for (int field :
       {static_cast<int>(outline.contourCount), int{box.xMin}, int{box.yMin}, int{box.xMax}, int{box.yMax}})
    put16(field);
  for (unsigned c = 0; c < outline.contourCount; ++c) put16(outline.endPoints[c]);
  put16(0);
  std::vector<std::uint8_t> flags, xs, ys;
  int previousX = 0, previousY = 0;
  for (unsigned i = 0; i < outline.pointCount; ++i) {
    std::uint8_t flag = ON_CURVE_POINT;
    const int steps[2] = {outline.points[i].x - previousX, outline.points[i].y - previousY};
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<std::uint8_t>& bytes = axis == 0 ? xs : ys;
      const int step = steps[axis];
      const std::uint8_t shortBit = axis == 0 ? X_SHORT_VECTOR : Y_SHORT_VECTOR;
      const std::uint8_t sameBit =
          axis == 0 ? X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR : Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR;
      if (step == 0) {
        flag |= sameBit;
      } else if (std::abs(step) <= 255) {
        flag |= shortBit | (step > 0 ? sameBit : 0);
        bytes.push_back(static_cast<std::uint8_t>(std::abs(step)));
      } else {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(step) >> 8));
        bytes.push_back(static_cast<std::uint8_t>(step));
      }
    }
    flags.push_back(flag);
    previousX = outline.points[i].x;
    previousY = outline.points[i].y;
  }
  for (const auto* part : {&flags, &xs, &ys}) record.insert(record.end(), part->begin(), part->end());
  return record;
}

// Whether the outline has three equal flags in a row, which the writer codes
// as a run (the cases above) and the plain encoder does not.
bool HasRunOfFlags(const GlyphOutline& outline) {
  const std::vector<std::uint8_t> record = RecordWithoutRuns(outline);
  const std::size_t flags = sizeof(GlyphHeader) + 2 * outline.contourCount + 2;
  for (std::size_t i = flags + 2; i < flags + outline.pointCount; ++i) {
    if (record[i] == record[i - 1] && record[i] == record[i - 2]) return true;
  }
  return false;
}

// Outlines of every kind of step, made up and traced: each step none, short
// or long, either way, at every place among the lanes the writer works
// them out in; every length of outline up to a few lanes' worth, and the
// largest; traced glyphs of random pixels with many contours, at scales
// whose steps are short, long or both. Those with a run of flags are left
// to the cases above.
TEST(WriteSimpleGlyph, EveryKindOfStepAgainstAPlainEncoder) {
  std::mt19937 random(20);
  auto outline = std::make_unique<GlyphOutline>();
  unsigned compared = 0, outlines = 0;
  auto compare = [&](const std::string& what) {
    ++outlines;
    if (HasRunOfFlags(*outline)) return;
    ++compared;
    std::vector<std::uint8_t> bytes(MaxSimpleGlyphBytes);
    GlyphExtents extents{1, 2, 3, 4};
    bytes.resize(WriteSimpleGlyph(*outline, bytes.data(), extents));
    EXPECT_EQ(bytes, RecordWithoutRuns(*outline)) << what;
    EXPECT_EQ(extents, OutlineExtents(*outline)) << what;
  };

  const int stepSizes[] = {0, 1, 2, 100, 255, 256, 257, 1000, 32767};
  std::vector<unsigned> counts(40);
  std::iota(counts.begin(), counts.end(), 1u);
  counts.push_back(MaxOutlinePoints);
  for (const unsigned count : counts) {
    for (int round = 0; round < 20; ++round) {
      outline->pointCount = count;
      outline->contourCount = 1;
      outline->endPoints[0] = static_cast<std::uint16_t>(count - 1);
      int x = 0, y = 0;
      auto move = [&](int& coordinate) {
        int step = stepSizes[random() % std::size(stepSizes)] * (random() % 2 ? 1 : -1);
        if (coordinate + step > 32767 || coordinate + step < -32768) step = -step;
        coordinate += step;
      };
      for (unsigned i = 0; i < count; ++i) {
        move(x);
        move(y);
        outline->points[i] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
      }
      compare(std::to_string(count) + " made-up points, round " + std::to_string(round));
    }
  }
  for (const unsigned side : {5u, 12u, 32u}) {
    for (const unsigned unitsPerPixel : {1u, 64u, 100u, 1000u}) {
      for (int round = 0; round < 20; ++round) {
        GlyphPixels pixels;
        pixels.width = pixels.height = side;
        for (unsigned r = 0; r < side; ++r) pixels.rows[r] = static_cast<std::uint32_t>(random());
        TraceGlyphOutline(pixels, {unitsPerPixel, 2}, *outline);
        compare(std::to_string(side) + " pixels a side at " + std::to_string(unitsPerPixel) +
                " units, round " + std::to_string(round));
      }
    }
  }
  EXPECT_GT(compared, outlines / 2) << "most outlines have no run of flags";
}

TEST(OutlineExtents, IsTheBoxOfThePoints) {
  EXPECT_EQ(OutlineExtents(*Traced(PixelsOf({"...", ".#.", "..."}), {100, 1})),
            (GlyphExtents{100, 0, 200, 100}));
  EXPECT_EQ(OutlineExtents(*Traced(PixelsOf({"#..", "...", "..#"}), {64, 2})),
            (GlyphExtents{0, -128, 192, 64}));
  EXPECT_EQ(OutlineExtents(*Traced(PixelsOf({"...", "..."}), {64, 2})), GlyphExtents{});
}

TEST(CGlyfTableBuilder, GivesTheFiguresOfTheOutlines) {
  CGlyfTableBuilder builder;
  builder.AddGlyph(*Traced(PixelsOf({"..", ".."}), {100, 0}));
  builder.AddGlyph(*Traced(PixelsOf({"...", ".#.", "..."}), {100, 1}));
  builder.AddGlyph(*Traced(PixelsOf({"#.#", ".#.", "#.#"}), {100, 1}));
  builder.AddGlyph(*Traced(PixelsOf({"....", ".###", ".#.#", ".###"}), {100, 2}));
  builder.AddGlyph(*Traced(PixelsOf({"..", ".."}), {100, 0}));
  const GlyfAndLoca tables = builder.Finish();
  EXPECT_EQ(
      tables.glyphExtents,
      (std::vector<GlyphExtents>{{}, {100, 0, 200, 100}, {0, -100, 300, 200}, {100, -200, 400, 100}, {}}));
  EXPECT_EQ(tables.fontExtents, (GlyphExtents{0, -200, 400, 200}));
  EXPECT_EQ(tables.maxPoints, 20u);  // the checkerboard's five contours
  EXPECT_EQ(tables.maxContours, 5u);
}

// loca: short while glyf's end halved fits 16 bits, the records at even
// offsets; then long, the records at multiples of 4. A one-pixel record is
// 21 bytes and a two-pixel one 31 (see the byte cases above), so 13 of the
// first and 4087 of the second end glyf at exactly 131070.
TEST(CGlyfTableBuilder, ChoosesLocaShortUpToItsLastOffset) {
  auto onePixel = Traced(PixelsOf({"#"}), {100, 0});
  auto twoPixels = Traced(PixelsOf({"#.#"}), {64, 0});
  ASSERT_EQ(GlyphBytes(*onePixel).size(), 21u);
  ASSERT_EQ(GlyphBytes(*twoPixels).size(), 31u);
  auto build = [&](bool oneMore) {
    CGlyfTableBuilder builder;
    for (int i = 0; i < 13; ++i) builder.AddGlyph(*onePixel);
    for (int i = 0; i < 4087; ++i) builder.AddGlyph(*twoPixels);
    if (oneMore) builder.AddGlyph(*onePixel);
    return builder.Finish();
  };

  const GlyfAndLoca fits = build(false);
  EXPECT_EQ(fits.indexToLocFormat, LocaFormat::Short);
  EXPECT_EQ(fits.glyf.size(), 131070u);
  ASSERT_EQ(fits.loca.size(), 2u * (13 + 4087 + 1));
  EXPECT_EQ(GetBe16(&fits.loca[2]), 11);  // 22 / 2
  EXPECT_EQ(GetBe16(&fits.loca[2 * 14]), 13 * 11 + 16);
  EXPECT_EQ(GetBe16(&fits.loca[fits.loca.size() - 2]), 65535);
  EXPECT_EQ(fits.glyf[21], 0) << "padding";

  const GlyfAndLoca past = build(true);
  EXPECT_EQ(past.indexToLocFormat, LocaFormat::Long);
  EXPECT_EQ(past.glyf.size(), 13u * 24 + 4087u * 32 + 24);
  ASSERT_EQ(past.loca.size(), 4u * (13 + 4087 + 1 + 1));
  for (std::size_t g = 0; g + 1 < past.loca.size() / 4; ++g) {
    const std::uint32_t offset = GetBe32(&past.loca[4 * g]);
    ASSERT_EQ(offset % 4, 0u) << g;
    // The records keep their bytes, whatever their place, and zeros pad
    // them up to the next.
    const std::vector<std::uint8_t> expected = GlyphBytes(g < 13 || g == 4100 ? *onePixel : *twoPixels);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), past.glyf.begin() + offset)) << g;
    const std::uint32_t next = GetBe32(&past.loca[4 * (g + 1)]);
    ASSERT_TRUE(std::all_of(past.glyf.begin() + offset + expected.size(), past.glyf.begin() + next,
                            [](std::uint8_t byte) { return byte == 0; }))
        << g;
  }
  EXPECT_EQ(GetBe32(&past.loca[past.loca.size() - 4]), past.glyf.size());
}

// A font's glyphs laid out in parts, each part by a builder of its own and
// the later ones appended to the first, give the tables one builder gives:
// parts short and long, and loca turning long inside a part, at a join or
// only once the parts are together; empty parts, and parts without ink.
TEST(CGlyfTableBuilder, PartsAppendedGiveTheTablesOfOneBuilder) {
  std::mt19937 random(23);
  std::vector<std::unique_ptr<GlyphOutline>> shapes;
  shapes.push_back(Traced(PixelsOf({".."}), {100, 0}));
  shapes.push_back(Traced(PixelsOf({"#"}), {100, 0}));
  shapes.push_back(Traced(PixelsOf({"#.#"}), {64, 0}));
  for (int i = 0; i < 5; ++i) {
    GlyphPixels pixels;
    pixels.width = pixels.height = 12;
    for (unsigned r = 0; r < 12; ++r) pixels.rows[r] = static_cast<std::uint32_t>(random());
    shapes.push_back(Traced(pixels, {64, 2}));
  }
  // Records of the shapes: none, 21 bytes, 31 bytes, then hundreds; short
  // offsets reach 131070 bytes (65535 of the 32-byte records and more).
  struct PartsCase {
    const char* name;
    std::vector<std::size_t> partGlyphs;  // of the glyphs below, in turn
    std::vector<std::size_t> shapes;      // glyph g has shapes[g % size], save the blank ones
    std::size_t blankGlyphs;              // the first glyphs have no ink
  };
  const PartsCase cases[] = {
      {"short, two parts", {40, 60}, {0, 1, 2, 3}, 0},
      {"long, every part long", {2000, 1500, 1700}, {3, 4, 5, 6, 7}, 0},
      {"two short parts, long together", {3000, 3000}, {2}, 0},
      {"a short part, then a long one", {1000, 5000}, {2}, 0},
      {"a long part, then a short one", {5000, 1000}, {2}, 0},
      {"empty parts first, between and last", {0, 500, 0, 900, 0}, {1, 2, 3}, 0},
      {"ink only in the last part", {30, 40, 20}, {1, 4}, 70},
      {"no ink at all", {10, 10}, {0}, 20},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t total = std::accumulate(c.partGlyphs.begin(), c.partGlyphs.end(), std::size_t{0});
    auto shapeOf = [&](std::size_t glyph) -> const GlyphOutline& {
      return *shapes[glyph < c.blankGlyphs ? 0 : c.shapes[glyph % c.shapes.size()]];
    };
    CGlyfTableBuilder whole;
    for (std::size_t g = 0; g < total; ++g) whole.AddGlyph(shapeOf(g));
    const GlyfAndLoca expected = whole.Finish();

    std::vector<CGlyfTableBuilder> parts(c.partGlyphs.size());
    std::size_t g = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
      for (std::size_t i = 0; i < c.partGlyphs[part]; ++i, ++g) parts[part].AddGlyph(shapeOf(g));
    }
    for (std::size_t part = 1; part < parts.size(); ++part) parts[0].Append(parts[part]);
    const GlyfAndLoca joined = parts[0].Finish();
    EXPECT_EQ(joined.indexToLocFormat, expected.indexToLocFormat);
    EXPECT_TRUE(joined.glyf == expected.glyf)
        << joined.glyf.size() << " bytes against " << expected.glyf.size();
    EXPECT_TRUE(joined.loca == expected.loca);
    EXPECT_EQ(joined.fontExtents, expected.fontExtents);
    EXPECT_EQ(joined.maxPoints, expected.maxPoints);
    EXPECT_EQ(joined.maxContours, expected.maxContours);
    EXPECT_TRUE(joined.glyphExtents == expected.glyphExtents);
  }
}

// An empty glyf is no outlines at all to its readers (OTS refuses it): glyphs
// without a contour between them get one record of none, the first glyph's.
TEST(CGlyfTableBuilder, GlyphsWithoutContoursShareOneRecordOfNoneAndStartAfreshAfterFinish) {
  CGlyfTableBuilder builder;
  builder.AddGlyph(*Traced(PixelsOf({"#"}), {100, 0}));
  builder.Finish();
  builder.AddGlyph(*Traced(PixelsOf({"."}), {100, 0}));
  builder.AddGlyph(*Traced(PixelsOf({"."}), {100, 0}));
  const GlyfAndLoca tables = builder.Finish();
  EXPECT_EQ(tables.glyf, std::vector<std::uint8_t>(12, 0));
  EXPECT_EQ(tables.loca, (std::vector<std::uint8_t>{0, 0, 0, 6, 0, 6}));
  EXPECT_EQ(tables.maxPoints, 0u);
  EXPECT_EQ(tables.glyphExtents, (std::vector<GlyphExtents>{{}, {}}));
}

// A font of the glyf and loca given and the least else that FreeType needs
// to read outlines: head, hhea, maxp and hmtx. Every glyph advances its
// image's width.
std::vector<std::uint8_t> OutlineFont(const GlyfAndLoca& tables, unsigned unitsPerEm,
                                      const std::vector<std::uint16_t>& advances, std::int16_t ascender,
                                      std::int16_t descender) {
  HeadTable head{};
  head.majorVersion = 1;
  head.fontRevision = 0x00010000;
  head.magicNumber = 0x5F0F3CF5;
  head.flags = 0x000B;  // baseline at y 0, left side bearing at x 0, integer scaling
  head.unitsPerEm = static_cast<std::uint16_t>(unitsPerEm);
  head.xMin = tables.fontExtents.xMin;
  head.yMin = tables.fontExtents.yMin;
  head.xMax = tables.fontExtents.xMax;
  head.yMax = tables.fontExtents.yMax;
  head.lowestRecPPEM = 8;
  head.fontDirectionHint = 2;
  head.indexToLocFormat = static_cast<std::int16_t>(tables.indexToLocFormat);

  const auto glyphCount = static_cast<std::uint16_t>(advances.size());
  HheaTable hhea{};
  hhea.majorVersion = 1;
  hhea.ascender = ascender;
  hhea.descender = static_cast<std::int16_t>(-descender);
  hhea.advanceWidthMax = *std::max_element(advances.begin(), advances.end());
  hhea.caretSlopeRise = 1;
  hhea.numberOfHMetrics = glyphCount;

  MaxpTable maxp{};
  maxp.version = 0x00010000;
  maxp.numGlyphs = glyphCount;
  maxp.maxPoints = tables.maxPoints;
  maxp.maxContours = tables.maxContours;
  maxp.maxZones = 2;

  std::vector<LongMetric> hmtx(glyphCount);
  for (std::size_t g = 0; g < glyphCount; ++g) {
    hmtx[g].advance = advances[g];
    hmtx[g].sideBearing = tables.glyphExtents[g].xMin;
  }
  const FontTable fontTables[] = {
      {MakeTag("head"), {BytesOf(head)}},        {MakeTag("hhea"), {BytesOf(hhea)}},
      {MakeTag("maxp"), {BytesOf(maxp)}},        {MakeTag("hmtx"), {BytesOf(hmtx)}},
      {MakeTag("loca"), {BytesOf(tables.loca)}}, {MakeTag("glyf"), {BytesOf(tables.glyf)}},
  };
  return SerialiseFont(fontTables);
}

// One test font: the glyphs' pixels and the font FreeType reads them from.
struct TracedFont {
  std::vector<GlyphPixels> glyphs;
  OutlineScale scale;
  GlyfAndLoca tables;
  std::vector<std::uint8_t> file;
};

TracedFont MakeTracedFont(std::vector<GlyphPixels> glyphs, OutlineScale scale, unsigned cellHeight) {
  TracedFont font{std::move(glyphs), scale, {}, {}};
  CGlyfTableBuilder builder;
  auto outline = std::make_unique<GlyphOutline>();
  std::vector<std::uint16_t> advances;
  for (const GlyphPixels& pixels : font.glyphs) {
    TraceGlyphOutline(pixels, scale, *outline);
    builder.AddGlyph(*outline);
    advances.push_back(static_cast<std::uint16_t>(pixels.width * scale.unitsPerPixel));
  }
  font.tables = builder.Finish();
  const auto unit = static_cast<std::int16_t>(scale.unitsPerPixel);
  font.file = OutlineFont(font.tables, cellHeight * scale.unitsPerPixel, advances,
                          static_cast<std::int16_t>((cellHeight - scale.rowsBelowBaseline) * unit),
                          static_cast<std::int16_t>(scale.rowsBelowBaseline * unit));
  return font;
}

class FreeTypeOutlineTest : public ::testing::Test {
 protected:
  void Open(const TracedFont& font) {
    ASSERT_EQ(
        FT_New_Memory_Face(m_library, font.file.data(), static_cast<FT_Long>(font.file.size()), 0, &m_face),
        0);
    ASSERT_EQ(m_face->num_glyphs, static_cast<FT_Long>(font.glyphs.size()));
    ASSERT_TRUE(FT_IS_SCALABLE(m_face));
  }
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&m_library), 0); }
  void TearDown() override {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }

  // FreeType's reading of the record, unscaled, is the traced outline.
  void ExpectPointsReadBack(const TracedFont& font, unsigned glyph) {
    ASSERT_EQ(FT_Load_Glyph(m_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    const FT_Outline& read = m_face->glyph->outline;
    auto outline = Traced(font.glyphs[glyph], font.scale);
    ASSERT_EQ(static_cast<unsigned>(read.n_contours), outline->contourCount);
    ASSERT_EQ(static_cast<unsigned>(read.n_points), outline->pointCount);
    for (unsigned c = 0; c < outline->contourCount; ++c) EXPECT_EQ(read.contours[c], outline->endPoints[c]);
    for (unsigned i = 0; i < outline->pointCount; ++i) {
      EXPECT_EQ(read.points[i].x, outline->points[i].x) << "point " << i;
      EXPECT_EQ(read.points[i].y, outline->points[i].y) << "point " << i;
      EXPECT_EQ(FT_CURVE_TAG(read.tags[i]), FT_CURVE_TAG_ON) << "point " << i;
    }
    // Clockwise outer contours: FreeType sees the TrueType fill direction.
    if (outline->contourCount) {
      EXPECT_EQ(FT_Outline_Get_Orientation(&m_face->glyph->outline), FT_ORIENTATION_TRUETYPE);
    }
  }

  // Drawn at `scale` device pixels per pixel, each pixel is a scale x scale
  // square of full ink, blank pixels have none, and nothing lies outside.
  void ExpectDrawnAsThePixels(const TracedFont& font, unsigned glyph, unsigned scale, bool grey) {
    const GlyphPixels& pixels = font.glyphs[glyph];
    const unsigned cellHeight = m_face->units_per_EM / font.scale.unitsPerPixel;
    ASSERT_EQ(FT_Set_Pixel_Sizes(m_face, 0, cellHeight * scale), 0);
    ASSERT_EQ(FT_Load_Glyph(m_face, glyph,
                            FT_LOAD_NO_HINTING | (grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO)),
              0);
    ASSERT_EQ(FT_Render_Glyph(m_face->glyph, grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO), 0);
    const FT_GlyphSlot slot = m_face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int ascent = static_cast<int>((pixels.height - font.scale.rowsBelowBaseline) * scale);
    auto drawn = [&](int x, int y) {  // device pixel x, y of the cell, y down from its top
      const int column = x - slot->bitmap_left, row = slot->bitmap_top - ascent + y;
      if (column < 0 || row < 0 || column >= static_cast<int>(bitmap.width) ||
          row >= static_cast<int>(bitmap.rows))
        return 0;
      const unsigned char* line = bitmap.buffer + row * bitmap.pitch;
      return grey ? line[column] : ((line[column / 8] >> (7 - column % 8)) & 1) * 255;
    };
    unsigned inkDrawn = 0;
    for (int y = 0; y < static_cast<int>(pixels.height * scale); ++y) {
      for (int x = 0; x < static_cast<int>(pixels.width * scale); ++x) {
        const bool ink = Ink(pixels, static_cast<unsigned>(x) / scale, static_cast<unsigned>(y) / scale);
        ASSERT_EQ(drawn(x, y), ink ? 255 : 0) << "device pixel " << x << "," << y << " at " << scale << "x";
        inkDrawn += ink;
      }
    }
    // Every pixel FreeType set lies inside the cell, where it was checked.
    unsigned total = 0;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const unsigned char* line = bitmap.buffer + row * bitmap.pitch;
        total += grey ? line[column] != 0 : (line[column / 8] >> (7 - column % 8)) & 1;
      }
    }
    EXPECT_EQ(total, inkDrawn);
  }

  void ExpectFontDrawsItsPixels(const TracedFont& font) {
    for (unsigned glyph = 0; glyph < font.glyphs.size(); ++glyph) {
      SCOPED_TRACE("glyph " + std::to_string(glyph));
      ExpectPointsReadBack(font, glyph);
      for (unsigned scale = 1; scale <= 3; ++scale) ExpectDrawnAsThePixels(font, glyph, scale, false);
      ExpectDrawnAsThePixels(font, glyph, 1, true);
      if (HasFatalFailure()) return;
    }
  }

  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

std::vector<GlyphPixels> CaseGlyphs() {
  return {
      PixelsOf({"............", "............", "............", "............", "............",
                "............", "............", "............", "............", "............",
                "............", "............"}),
      PixelsOf({"############", "############", "############", "############", "############",
                "############", "############", "############", "############", "############",
                "############", "############"}),
      PixelsOf({"#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.",
                ".#.#.#", "#.#.#.", ".#.#.#"}),
      PixelsOf({"............", "..########..", "..#......#..", "..#.####.#..", "..#.#..#.#..",
                "..#.#..#.#..", "..#.####.#..", "..#......#..", "..########..", "............",
                "....#.......", ".....#......"}),
      PixelsOf({"....##......", "....##......", "############", "############", "....##......",
                "....##......", "....##......", "....##......", "....##......", "....##......",
                "....##......", "....##......"}),
      PixelsOf({"############", "#.##########", "##.#########", "#####.######", "####.#######",
                "############", "##.......###", "##.#####.###", "##.#...#.###", "##.#####.###",
                "##.......###", "############"}),
  };
}

TEST_F(FreeTypeOutlineTest, DrawsTheCaseGlyphsAtBothScales) {
  for (const OutlineScale scale : {OutlineScale{100, 2}, OutlineScale{64, 2}}) {
    SCOPED_TRACE(std::to_string(scale.unitsPerPixel) + " units per pixel");
    const TracedFont font = MakeTracedFont(CaseGlyphs(), scale, 12);
    ASSERT_EQ(font.tables.indexToLocFormat, LocaFormat::Short);
    Open(font);
    ExpectFontDrawsItsPixels(font);
    FT_Done_Face(m_face);
    m_face = nullptr;
  }
}

TEST_F(FreeTypeOutlineTest, DrawsTheCorpusGlyphs) {
  const std::string corpus = std::string(PELLORIN_TEST_DATA) + "/../../fuzz/corpus/bdf/";
  std::vector<GlyphPixels> glyphs;
  for (const StoredGlyphImage& glyph : LoadStoredGlyphImages(
           {corpus + "efont-b12.bdf", corpus + "shinonome-6x12r.bdf", corpus + "shinonome-k12.bdf"}))
    glyphs.push_back(ReadFormat5Image(glyph.image.data(), glyph.width, glyph.height));
  ASSERT_EQ(glyphs.size(), 14u);
  const TracedFont font = MakeTracedFont(glyphs, {100, 2}, 12);
  Open(font);
  ExpectFontDrawsItsPixels(font);
}

// Random 12 x 12 and 6 x 12 glyphs, enough of them at 100 units per pixel
// for loca to be long.
TEST_F(FreeTypeOutlineTest, DrawsRandomGlyphsThroughLongLoca) {
  std::mt19937 random(1200);
  std::vector<GlyphPixels> glyphs;
  for (int i = 0; i < 1000; ++i) {
    GlyphPixels pixels;
    pixels.width = i % 3 ? 12 : 6;
    pixels.height = 12;
    for (unsigned y = 0; y < 12; ++y)
      pixels.rows[y] = static_cast<std::uint32_t>(random() & (i % 2 ? random() : ~0u));
    glyphs.push_back(pixels);
  }
  const TracedFont font = MakeTracedFont(glyphs, {100, 2}, 12);
  ASSERT_EQ(font.tables.indexToLocFormat, LocaFormat::Long);
  Open(font);
  ExpectFontDrawsItsPixels(font);
}

}  // namespace
