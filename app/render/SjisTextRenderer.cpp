#include "SjisTextRenderer.h"

#include <ft2build.h>
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "VerticalSubstitutions.h"
#include "app/libraries/FreeTypeFunctions.h"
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

// The next character of the text at `at`, which moves past it: its code,
// and whether it took two bytes. After a lead byte, the next byte is the
// trail byte whatever its value, as the platform's text drawing takes it.
struct SjisCharacter {
  FT_ULong code;
  bool doubleByte;
};

SjisCharacter NextCharacter(std::string_view text, std::size_t& at) {
  const auto byte = static_cast<std::uint8_t>(text[at]);
  const bool doubleByte = IsSjisLeadByte(byte) && at + 1 < text.size();
  const FT_ULong code = doubleByte ? byte * 256u + static_cast<std::uint8_t>(text[at + 1]) : byte;
  at += doubleByte ? 2 : 1;
  return {code, doubleByte};
}

// What of the piece falls outside the raster is left out.
void Paint(InkRaster& raster, const InkRaster& piece, int left, int top) {
  for (int y = 0; y < piece.height; ++y) {
    for (int x = 0; x < piece.width; ++x) {
      const int rasterX = left + x;
      const int rasterY = top + y;
      if (rasterX < 0 || rasterX >= raster.width || rasterY < 0 || rasterY >= raster.height) continue;
      if (piece.At(x, y)) raster.pixels[static_cast<std::size_t>(rasterY) * raster.width + rasterX] = 1;
    }
  }
}

// Turned a quarter turn clockwise: the piece's left column becomes its top
// row.
InkRaster TurnedClockwise(const InkRaster& piece) {
  InkRaster turned{piece.height, piece.width, {}};
  turned.pixels.assign(piece.pixels.size(), 0);
  for (int y = 0; y < turned.height; ++y) {
    for (int x = 0; x < turned.width; ++x) {
      turned.pixels[static_cast<std::size_t>(y) * turned.width + x] = piece.At(y, piece.height - 1 - x);
    }
  }
  return turned;
}

}  // namespace

struct CSjisTextRenderer::Face {
  explicit Face(const FreeTypeFunctions& functions) : freeType(functions) {}
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const FreeTypeFunctions& freeType;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The font's vert substitutions, ascending by glyph.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> verticalForms;
  unsigned ppem = 0;
  int ascender = 0;
  int lineHeight = 0;

  ~Face() {
    if (face) freeType.FT_Done_Face(face);
    if (library) freeType.FT_Done_FreeType(library);
  }

  // The glyph that vertical text takes for `glyph`: its vert substitute,
  // or the glyph itself.
  FT_UInt VerticalForm(FT_UInt glyph) const {
    const auto found = std::lower_bound(verticalForms.begin(), verticalForms.end(), glyph,
                                        [](const auto& form, FT_UInt key) { return form.first < key; });
    return found != verticalForms.end() && found->first == glyph ? found->second : glyph;
  }

  // The glyph in a cell `width` pixels wide and a line high, on the
  // baseline; blank for glyph 0 or one that does not load.
  InkRaster Cell(FT_UInt glyph, int width) const {
    InkRaster cell{width, lineHeight, {}};
    cell.pixels.assign(static_cast<std::size_t>(width) * lineHeight, 0);
    if (glyph == 0 || freeType.FT_Load_Glyph(face, glyph, MonochromeGlyphLoad) != 0) return cell;
    const FT_GlyphSlot slot = face->glyph;
    const std::vector<std::uint8_t> ink = InkOf(slot->bitmap);
    for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
      const int cellY = ascender - slot->bitmap_top + static_cast<int>(y);
      for (unsigned x = 0; x < slot->bitmap.width; ++x) {
        const int cellX = slot->bitmap_left + static_cast<int>(x);
        if (cellX < 0 || cellX >= width || cellY < 0 || cellY >= lineHeight) continue;
        if (ink[static_cast<std::size_t>(y) * slot->bitmap.width + x])
          cell.pixels[static_cast<std::size_t>(cellY) * width + cellX] = 1;
      }
    }
    return cell;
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
  std::string whyNotLoaded;
  const FreeTypeFunctions* freeType = LoadFreeType(&whyNotLoaded);
  if (!freeType) return refuse("the font engine cannot be loaded: " + whyNotLoaded);
  auto face = std::make_unique<Face>(*freeType);
  if (freeType->FT_Init_FreeType(&face->library) != 0) return refuse("the font engine cannot be started");
  if (freeType->FT_New_Face(face->library, fontPath.c_str(), 0, &face->face) != 0) {
    return refuse("not a font file that can be read");
  }
  if (freeType->FT_Select_Charmap(face->face, FT_ENCODING_SJIS) != 0)
    return refuse("the font has no Shift_JIS character map");

  // y_ppem is 26.6; the strikes of a bitmap font are whole pixel sizes.
  auto strikePpem = [&face](FT_Int index) {
    return static_cast<unsigned>((face->face->available_sizes[index].y_ppem + 32) >> 6);
  };
  if (ppem == OwnSize) {
    constexpr unsigned ClassicPpem = 12;
    ppem = ClassicPpem;
    if (FT_HAS_FIXED_SIZES(face->face)) {
      unsigned smallest = strikePpem(0);
      bool classic = false;
      for (FT_Int i = 0; i < face->face->num_fixed_sizes; ++i) {
        classic = classic || strikePpem(i) == ClassicPpem;
        smallest = std::min(smallest, strikePpem(i));
      }
      if (!classic) ppem = smallest;
    }
  }
  FT_Error sizeError = 1;
  if (FT_HAS_FIXED_SIZES(face->face)) {
    for (FT_Int i = 0; i < face->face->num_fixed_sizes; ++i) {
      if (strikePpem(i) == ppem) {
        sizeError = freeType->FT_Select_Size(face->face, i);
        break;
      }
    }
  }
  if (sizeError != 0 && FT_IS_SCALABLE(face->face))
    sizeError = freeType->FT_Set_Pixel_Sizes(face->face, 0, ppem);
  if (sizeError != 0) return refuse("the font has no bitmap strike of " + std::to_string(ppem) + " pixels");

  const FT_Size_Metrics& metrics = face->face->size->metrics;
  face->ppem = ppem;
  face->ascender = static_cast<int>((metrics.ascender + 63) >> 6);
  face->lineHeight = static_cast<int>((metrics.height + 63) >> 6);
  if (face->lineHeight <= 0) face->lineHeight = static_cast<int>(ppem);
  // A strike without usable line metrics: put the baseline where the 12-dot
  // fonts have it, 10 of 12 rows from the top.
  if (face->ascender <= 0 || face->ascender > face->lineHeight) face->ascender = face->lineHeight * 5 / 6;

  // A font without GSUB has no forms: vertical text then stands its glyphs
  // up as they are.
  FT_ULong gsubLength = 0;
  if (freeType->FT_Load_Sfnt_Table(face->face, TTAG_GSUB, 0, nullptr, &gsubLength) == 0 && gsubLength > 0) {
    std::vector<std::uint8_t> gsub(gsubLength);
    if (freeType->FT_Load_Sfnt_Table(face->face, TTAG_GSUB, 0, gsub.data(), &gsubLength) == 0)
      face->verticalForms = ReadVerticalSubstitutions(gsub);
  }
  m_face = std::move(face);
  return true;
}

int CSjisTextRenderer::LineHeight() const {
  return m_face ? m_face->lineHeight : 0;
}

bool CSjisTextRenderer::HasInkedGlyph() const {
  if (!m_face) return false;
  const FreeTypeFunctions& freeType = m_face->freeType;
  FT_UInt glyphIndex = 0;
  for (FT_ULong code = freeType.FT_Get_First_Char(m_face->face, &glyphIndex); glyphIndex != 0;
       code = freeType.FT_Get_Next_Char(m_face->face, code, &glyphIndex)) {
    if (freeType.FT_Load_Glyph(m_face->face, glyphIndex, MonochromeGlyphLoad) != 0) continue;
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
    if (sjisText[at] == '\n') {
      penX = 0;
      ++line;
      lineHasContent = false;
      ++at;
      continue;
    }
    const auto [code, doubleByte] = NextCharacter(sjisText, at);

    PlacedGlyph glyph;
    // The platform leaves a blank cell of the code's width where the font
    // has no glyph: half the em for a single byte, the em for a double byte.
    int advance = doubleByte ? static_cast<int>(m_face->ppem) : static_cast<int>(m_face->ppem + 1) / 2;
    FT_UInt glyphIndex = m_face->freeType.FT_Get_Char_Index(m_face->face, code);
    if (glyphIndex != 0 &&
        m_face->freeType.FT_Load_Glyph(m_face->face, glyphIndex, MonochromeGlyphLoad) == 0) {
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

InkRaster CSjisTextRenderer::RenderVertical(std::string_view sjisText) const {
  InkRaster raster;
  if (!m_face) return raster;
  const Face& face = *m_face;
  const int em = static_cast<int>(face.ppem);

  // Each character's picture in its place, the columns counted from the
  // right, once their number is known.
  struct Piece {
    InkRaster ink;
    int column;
    int top;
  };
  std::vector<Piece> pieces;
  int column = 0;
  int penY = 0;
  int height = 0;
  bool columnHasContent = false;
  for (std::size_t at = 0; at < sjisText.size();) {
    if (sjisText[at] == '\n') {
      ++column;
      penY = 0;
      columnHasContent = false;
      ++at;
      continue;
    }
    const auto [code, doubleByte] = NextCharacter(sjisText, at);
    const FT_UInt glyph = face.freeType.FT_Get_Char_Index(face.face, code);
    Piece piece{{}, column, penY};
    if (doubleByte) {
      piece.ink = face.Cell(face.VerticalForm(glyph), em);
      penY += em;
    } else {
      // Half the em, as Render leaves for a single byte without glyph.
      int advance = (em + 1) / 2;
      if (glyph != 0 && face.freeType.FT_Load_Glyph(face.face, glyph, MonochromeGlyphLoad) == 0)
        advance = static_cast<int>(face.face->glyph->advance.x >> 6);
      piece.ink = TurnedClockwise(face.Cell(glyph, advance));
      penY += advance;
    }
    pieces.push_back(std::move(piece));
    columnHasContent = true;
    height = std::max(height, penY);
  }
  // A final LF ends the last column; it does not open an empty one.
  const int columnCount = column + (columnHasContent ? 1 : 0);

  raster.width = columnCount * face.lineHeight;
  raster.height = height;
  raster.pixels.assign(static_cast<std::size_t>(raster.width) * raster.height, 0);
  for (const Piece& piece : pieces) {
    const int left = (columnCount - 1 - piece.column) * face.lineHeight;
    Paint(raster, piece.ink, left, piece.top);
  }
  return raster;
}
