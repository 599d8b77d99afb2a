// The glyphs of BDF files as the font stores their images, for the outline
// tests and benchmarks: EBDT format 5 bit streams (rows top to bottom,
// pixels left to right, most significant bit first, no padding), 6 pixels
// wide below code 0x100 and 12 above, as the font builder packs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bdf/GlyphStore.h"

struct StoredGlyphImage {
  std::uint16_t code;
  unsigned width;
  unsigned height;
  std::vector<std::uint8_t> image;
};

inline unsigned StoredGlyphWidth(std::uint16_t code) {
  return code < 0x100 ? 6 : 12;
}

// Pixel x of row y of a glyph as CGlyphStore keeps it: a 12-dot row in the
// top 12 bits of its 16, a 6-dot row in bits 7 to 2.
inline bool StorePixel(const std::uint8_t* rows, unsigned width, unsigned x, unsigned y) {
  const unsigned row = rows[2 * y] << 8 | rows[2 * y + 1];
  return width == 6 ? (row >> (7 - x)) & 1 : (row >> (15 - x)) & 1;
}

inline std::vector<std::uint8_t> PackFormat5Image(const std::uint8_t* rows, unsigned width) {
  std::vector<std::uint8_t> image((width * GlyphRowCount + 7) / 8, 0);
  unsigned bit = 0;
  for (unsigned y = 0; y < GlyphRowCount; ++y) {
    for (unsigned x = 0; x < width; ++x, ++bit) {
      if (StorePixel(rows, width, x, y)) image[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
  }
  return image;
}

// The glyphs of the named files in code order, file after file; a file that
// cannot be read adds none.
inline std::vector<StoredGlyphImage> LoadStoredGlyphImages(const std::vector<std::string>& bdfFiles) {
  std::vector<StoredGlyphImage> images;
  CGlyphStore store;
  for (const std::string& file : bdfFiles) {
    if (!store.LoadBdf(file)) continue;
    for (const GlyphBitmap& glyph : store) {
      const unsigned width = StoredGlyphWidth(glyph.code);
      images.push_back({glyph.code, width, GlyphRowCount, PackFormat5Image(glyph.rows, width)});
    }
  }
  return images;
}
