// A font made by CTtfBuilder with a few glyphs of known pixels, and the
// picture that drawing them must give. Each glyph touches its cell's corner
// rows and columns, so a glyph drawn one pixel off or cut short shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/render/SjisTextRenderer.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

struct KnownGlyph {
  std::uint16_t code;                // Shift_JIS
  int width;                         // 6 or 12
  std::array<const char*, 12> rows;  // '#' is ink
};

// clang-format off
// Single-byte 'A'.
inline const KnownGlyph KnownLetterA = {0x41, 6, {
    "#....#",
    "......",
    "..##..",
    ".#..#.",
    ".#..#.",
    ".####.",
    ".#..#.",
    ".#..#.",
    "......",
    "......",
    "......",
    "#.....",
}};

// Double-byte 0x82A0.
inline const KnownGlyph KnownKanji = {0x82A0, 12, {
    "#..........#",
    ".##########.",
    ".#........#.",
    ".#.####...#.",
    ".#........#.",
    ".##########.",
    "......#.....",
    "....#.#.#...",
    "...#..#..#..",
    "..#...#...#.",
    "......#.....",
    "#####.......",
}};
// clang-format on

// Codes that the font's character map gives no glyph: a single-byte control
// and a double-byte code whose trail byte lies outside every range.
constexpr char NoGlyphSingleByte[] = "\x7F";
constexpr char NoGlyphDoubleByte[] = "\x85\x3F";

// The rows as the glyph store keeps them: 16 bits per row, high byte first;
// a 6-dot row sits in bits 7 to 2 of the second byte.
inline std::array<std::uint8_t, 24> StoreRows(const KnownGlyph& glyph) {
  std::array<std::uint8_t, 24> rows{};
  for (int y = 0; y < 12; ++y) {
    unsigned value = 0;
    for (int x = 0; x < glyph.width; ++x) {
      if (glyph.rows[y][x] == '#') value |= (glyph.width == 12 ? 0x8000u : 0x80u) >> x;
    }
    rows[2 * y] = static_cast<std::uint8_t>(value >> 8);
    rows[2 * y + 1] = static_cast<std::uint8_t>(value);
  }
  return rows;
}

// Writes a converted font holding exactly these glyphs and returns its name:
// the default font, or the edition given, under `name`.
inline std::string WriteKnownGlyphFont(const ScratchDir& dir, const std::vector<KnownGlyph>& glyphs,
                                       const FontEdition& edition = DefaultEdition(),
                                       const std::string& name = "known.ttf") {
  CTtfBuilder builder;
  builder.Prepare(edition);
  for (const KnownGlyph& glyph : glyphs) {
    std::array<std::uint8_t, 24> rows = StoreRows(glyph);
    EXPECT_TRUE(builder.AddGlyph(glyph.code, rows.data())) << std::hex << glyph.code;
  }
  std::string fileName = dir / name;
  EXPECT_TRUE(builder.WriteFile(fileName));
  return fileName;
}

// Where a glyph must appear: its cell's top-left pixel.
struct GlyphPlace {
  const KnownGlyph* glyph;
  int x;
  int y;
};

inline InkRaster PaintExpected(int width, int height, const std::vector<GlyphPlace>& places) {
  InkRaster raster;
  raster.width = width;
  raster.height = height;
  raster.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (const GlyphPlace& place : places) {
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < place.glyph->width; ++x) {
        if (place.glyph->rows[y][x] == '#') {
          raster.pixels[static_cast<std::size_t>(place.y + y) * width + place.x + x] = 1;
        }
      }
    }
  }
  return raster;
}

// Pictures of any size, '#' ink, at their top left corners.
struct Picture {
  std::vector<const char*> rows;
  int x;
  int y;
};

inline InkRaster PaintPictures(int width, int height, const std::vector<Picture>& pictures) {
  InkRaster raster{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 0)};
  for (const Picture& picture : pictures) {
    for (int y = 0; y < static_cast<int>(picture.rows.size()); ++y) {
      for (int x = 0; picture.rows[y][x] != '\0'; ++x) {
        if (picture.rows[y][x] == '#')
          raster.pixels[static_cast<std::size_t>(picture.y + y) * width + picture.x + x] = 1;
      }
    }
  }
  return raster;
}

inline std::vector<const char*> RowsOf(const KnownGlyph& glyph) {
  return {glyph.rows.begin(), glyph.rows.end()};
}

// The known glyphs turned a quarter turn clockwise: 'A' as vertical text
// sets a half-width letter, the kanji as the form of KnownKanjiForms.
// clang-format off
inline const std::vector<const char*> LetterASideways = {
    "#..........#",
    "....#####...",
    "......#..#..",
    "......#..#..",
    "....#####...",
    "...........#",
};
inline const std::vector<const char*> KanjiTurned = {
    "#..........#",
    "#.....#####.",
    "#.#...#...#.",
    "#..#..#.#.#.",
    "#...#.#.#.#.",
    "......#.#.#.",
    ".######.#.#.",
    "......#...#.",
    "....#.#...#.",
    "...#..#...#.",
    "..#...#####.",
    "...........#",
};
// clang-format on

// A Unicode edition of the known glyphs whose kanji has a vertical form,
// its image turned.
inline constexpr UnicodeCharacter KnownCharacters[] = {{0x41, U'A', 0}, {0x82A0, U'\u3042', 0}};
inline constexpr VerticalForm KnownKanjiForms[] = {{0x82A0, VerticalTransform::QuarterTurn}};

// The raster as text, one line per row, for failure messages.
inline std::string RasterText(const InkRaster& raster) {
  std::string text;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) text += raster.At(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}
