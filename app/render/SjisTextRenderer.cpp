#include "SjisTextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/FileException.h"
#include "ttf/CmapTable.h"

namespace {

// Every glyph is drawn 1 bit per pixel, as the strike holds it.
constexpr FT_Int32 MonochromeGlyphLoad = FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO;

// One character laid out on a line: where its pen stands and what it draws.
struct PlacedGlyph {
  int penX = 0;
  int line = 0;
  int bitmapLeft = 0;
  int bitmapTop = 0;
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> ink;  // width * rows, 1 is ink
};

std::vector<std::uint8_t> InkOf(const FT_Bitmap& bitmap) {
  std::vector<std::uint8_t> ink(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
      bool isInk = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
      ink[static_cast<std::size_t>(y) * bitmap.width + x] = isInk ? 1 : 0;
    }
  }
  return ink;
}

}  // namespace

struct CSjisTextRenderer::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  unsigned ppem = 0;
  int ascender = 0;
  int lineHeight = 0;

  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

CSjisTextRenderer::CSjisTextRenderer() = default;
CSjisTextRenderer::~CSjisTextRenderer() = default;

bool CSjisTextRenderer::Open(const std::string& fontPath, unsigned ppem, CFileException* pError) {
  m_face.reset();
  auto refuse = [&](std::string reason) {
    if (pError)
      *pError = CFileException(CFileException::What::input, std::string(), fontPath, std::move(reason));
    return false;
  };
  // FreeType says only that it cannot open the resource; the system's reason
  // tells the user more.
  if (std::FILE* probe = std::fopen(fontPath.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    const int osError = errno;
    if (pError) *pError = CFileException(osError, fontPath);
    return false;
  }
  auto face = std::make_unique<Face>();
  if (FT_Init_FreeType(&face->library) != 0) return refuse("the font engine cannot be started");
  if (FT_New_Face(face->library, fontPath.c_str(), 0, &face->face) != 0) {
    return refuse("not a font file that can be read");
  }
  if (FT_Select_Charmap(face->face, FT_ENCODING_SJIS) != 0)
    return refuse("the font has no Shift_JIS character map");

  FT_Error sizeError = 1;
  if (FT_HAS_FIXED_SIZES(face->face)) {
    for (FT_Int i = 0; i < face->face->num_fixed_sizes; ++i) {
      // y_ppem is 26.6; the strikes of a bitmap font are whole pixel sizes.
      if ((face->face->available_sizes[i].y_ppem + 32) >> 6 == static_cast<FT_Pos>(ppem)) {
        sizeError = FT_Select_Size(face->face, i);
        break;
      }
    }
  }
  if (sizeError != 0 && FT_IS_SCALABLE(face->face)) sizeError = FT_Set_Pixel_Sizes(face->face, 0, ppem);
  if (sizeError != 0) return refuse("the font has no bitmap strike of " + std::to_string(ppem) + " pixels");

  const FT_Size_Metrics& metrics = face->face->size->metrics;
  face->ppem = ppem;
  face->ascender = static_cast<int>((metrics.ascender + 63) >> 6);
  face->lineHeight = static_cast<int>((metrics.height + 63) >> 6);
  if (face->lineHeight <= 0) face->lineHeight = static_cast<int>(ppem);
  // A strike without usable line metrics: put the baseline where the 12-dot
  // fonts have it, 10 of 12 rows from the top.
  if (face->ascender <= 0 || face->ascender > face->lineHeight) face->ascender = face->lineHeight * 5 / 6;
  m_face = std::move(face);
  return true;
}

int CSjisTextRenderer::LineHeight() const {
  return m_face ? m_face->lineHeight : 0;
}

bool CSjisTextRenderer::HasInkedGlyph() const {
  if (!m_face) return false;
  FT_UInt glyphIndex = 0;
  for (FT_ULong code = FT_Get_First_Char(m_face->face, &glyphIndex); glyphIndex != 0;
       code = FT_Get_Next_Char(m_face->face, code, &glyphIndex)) {
    if (FT_Load_Glyph(m_face->face, glyphIndex, MonochromeGlyphLoad) != 0) continue;
    const std::vector<std::uint8_t> ink = InkOf(m_face->face->glyph->bitmap);
    if (std::find(ink.begin(), ink.end(), 1) != ink.end()) return true;
  }
  return false;
}

InkRaster CSjisTextRenderer::Render(std::string_view sjisText, int wrapWidth) const {
  InkRaster raster;
  if (!m_face) return raster;

  std::vector<PlacedGlyph> placed;
  int penX = 0;
  int line = 0;
  int width = 0;
  bool lineHasContent = false;
  for (std::size_t at = 0; at < sjisText.size();) {
    auto byte = static_cast<std::uint8_t>(sjisText[at]);
    if (byte == 0x0A) {
      penX = 0;
      ++line;
      lineHasContent = false;
      ++at;
      continue;
    }
    // After a lead byte, the next byte is the trail byte whatever its value,
    // as the platform's text drawing takes it.
    bool doubleByte = IsSjisLeadByte(byte) && at + 1 < sjisText.size();
    FT_ULong code = doubleByte ? byte * 256u + static_cast<std::uint8_t>(sjisText[at + 1]) : byte;
    at += doubleByte ? 2 : 1;

    PlacedGlyph glyph;
    // The platform leaves a blank cell of the code's width where the font
    // has no glyph: half the em for a single byte, the em for a double byte.
    int advance = doubleByte ? static_cast<int>(m_face->ppem) : static_cast<int>(m_face->ppem + 1) / 2;
    FT_UInt glyphIndex = FT_Get_Char_Index(m_face->face, code);
    if (glyphIndex != 0 && FT_Load_Glyph(m_face->face, glyphIndex, MonochromeGlyphLoad) == 0) {
      FT_GlyphSlot slot = m_face->face->glyph;
      advance = static_cast<int>(slot->advance.x >> 6);
      glyph.bitmapLeft = slot->bitmap_left;
      glyph.bitmapTop = slot->bitmap_top;
      glyph.width = static_cast<int>(slot->bitmap.width);
      glyph.rows = static_cast<int>(slot->bitmap.rows);
      glyph.ink = InkOf(slot->bitmap);
    }
    if (wrapWidth > 0 && lineHasContent && penX + advance > wrapWidth) {
      penX = 0;
      ++line;
    }
    glyph.penX = penX;
    glyph.line = line;
    placed.push_back(std::move(glyph));
    penX += advance;
    lineHasContent = true;
    width = std::max(width, penX);
  }
  // A final LF ends the last line; it does not open an empty one.
  int lineCount = line + (lineHasContent ? 1 : 0);

  raster.width = width;
  raster.height = lineCount * m_face->lineHeight;
  raster.pixels.assign(static_cast<std::size_t>(raster.width) * raster.height, 0);
  for (const PlacedGlyph& glyph : placed) {
    int baseline = glyph.line * m_face->lineHeight + m_face->ascender;
    for (int y = 0; y < glyph.rows; ++y) {
      int rasterY = baseline - glyph.bitmapTop + y;
      if (rasterY < 0 || rasterY >= raster.height) continue;
      for (int x = 0; x < glyph.width; ++x) {
        int rasterX = glyph.penX + glyph.bitmapLeft + x;
        if (rasterX < 0 || rasterX >= raster.width) continue;
        if (glyph.ink[static_cast<std::size_t>(y) * glyph.width + x]) {
          raster.pixels[static_cast<std::size_t>(rasterY) * raster.width + rasterX] = 1;
        }
      }
    }
  }
  return raster;
}
