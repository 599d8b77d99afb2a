#include "CellPlacement.h"

#include <array>
#include <string_view>

#include "app/charset/Iconv.h"
#include "app/convert/ConversionDriver.h"

namespace {

// The cell fonts' common header; the rest comes from the source font.
BdfCellFont CellFontHeader(const CUnicodeBitmapFont& source, unsigned cellWidth, const char* charsetRegistry,
                           const char* charsetEncoding) {
  BdfCellFont font;
  font.comment = "made by pellorin-cli split from " + source.FontName();
  font.foundry = "Pellorin";
  font.family = source.FamilyName();
  font.cellWidth = cellWidth;
  font.cellHeight = static_cast<unsigned>(source.PixelSize());
  font.ascent = source.Ascent();
  font.charsetRegistry = charsetRegistry;
  font.charsetEncoding = charsetEncoding;
  return font;
}

void AddIfPresent(CUnicodeBitmapFont& source, std::uint16_t code, char32_t unicode, CellFontFile* file) {
  SourceGlyphImage image;
  if (!source.LoadGlyph(unicode, &image)) return;
  CellRowBits rows{};
  file->clippedPixels +=
      PlaceInCell(image, source.Ascent(), file->font.cellWidth, file->font.cellHeight, &rows);
  file->font.AddGlyph(code, unicode, rows);
}

void CollectJisX0201(CUnicodeBitmapFont& source, CellFontFile* file) {
  for (char32_t code = 0x20; code <= 0x7E; ++code) {
    char32_t unicode = code;
    if (code == 0x5C && source.HasGlyph(U'\u00A5')) unicode = U'\u00A5';
    if (code == 0x7E && source.HasGlyph(U'\u203E')) unicode = U'\u203E';
    AddIfPresent(source, static_cast<std::uint16_t>(code), unicode, file);
  }
  for (char32_t code = 0xA1; code <= 0xDF; ++code) {
    AddIfPresent(source, static_cast<std::uint16_t>(code), code - 0xA1 + 0xFF61, file);
  }
}

// The one code point of each cell of a JIS X0213 row, 0 for a cell that is
// unassigned or stands for a sequence (a base letter with a combining mark).
std::array<char32_t, 94> CodePointsOfRow(CIconv& converter, unsigned plane, unsigned row) {
  char euc[94][3];
  std::array<std::string_view, 94> cells;
  for (unsigned cell = 1; cell <= 94; ++cell) {
    std::size_t length = 0;
    char* code = euc[cell - 1];
    if (plane == 2) code[length++] = static_cast<char>(0x8F);
    code[length++] = static_cast<char>(row + 0xA0);
    code[length++] = static_cast<char>(cell + 0xA0);
    cells[cell - 1] = std::string_view(code, length);
  }
  const std::vector<std::string> utf32 = converter.ConvertEach(cells);
  std::array<char32_t, 94> codePoints{};
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    if (utf32[i].size() != 4) continue;
    auto byte = [&](std::size_t at) {
      return static_cast<char32_t>(static_cast<unsigned char>(utf32[i][at]));
    };
    codePoints[i] = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
  }
  return codePoints;
}

void CollectJisX0213Plane(CUnicodeBitmapFont& source, unsigned plane, CIconv& converter, CellFontFile* file) {
  for (unsigned row = 1; row <= 94; ++row) {
    const std::array<char32_t, 94> codePoints = CodePointsOfRow(converter, plane, row);
    for (unsigned cell = 1; cell <= 94; ++cell) {
      const char32_t unicode = codePoints[cell - 1];
      if (unicode == 0) continue;
      AddIfPresent(source, static_cast<std::uint16_t>((row + 0x20) << 8 | (cell + 0x20)), unicode, file);
    }
  }
}

}  // namespace

unsigned long PlaceInCell(const SourceGlyphImage& image, int ascent, unsigned cellWidth, unsigned cellHeight,
                          CellRowBits* rows) {
  // Without an advance, the box's right edge stands for it.
  const long long advance =
      image.advance > 0 ? image.advance : static_cast<long long>(image.left) + image.width;
  const long long centring = advance < cellWidth ? (cellWidth - advance) / 2 : 0;
  // Glyph row y (from the top of its box) lands on cell row top + y.
  const long long top = static_cast<long long>(ascent) - image.top;
  const unsigned rowBytes = (image.width + 7) / 8;
  // Bits past the box's width in a row's last byte are padding, not ink.
  const unsigned lastByteMask = image.width % 8 == 0 ? 0xFFu : (0xFF00u >> (image.width % 8)) & 0xFFu;
  // The cell's columns in the word that places a byte of pixels (below).
  const std::uint64_t cellMask = ((std::uint64_t{1} << cellWidth) - 1) << (56 - cellWidth);
  unsigned long clipped = 0;
  // A box of up to 32 pixels whose left edge lies less than 32 columns from
  // the cell's takes a row at a time: in a word whose bit 95 is the cell's
  // first column, every pixel of the row has a bit.
  const long long boxColumn = centring + image.left;
  if (rowBytes <= 4 && boxColumn > -32 && boxColumn < 32) {
    using Word = unsigned __int128;
    const Word rowMask = ((Word{1} << cellWidth) - 1) << (96 - cellWidth);
    // Bits past the box's width are padding, not ink.
    const std::uint32_t widthMask = image.width == 0 ? 0 : ~std::uint32_t{0} << (32 - image.width);
    for (unsigned y = 0; y < image.rows; ++y) {
      const long long row = top + y;
      const std::uint8_t* line = image.buffer + static_cast<std::ptrdiff_t>(y) * image.pitch;
      std::uint32_t ink = 0;
      for (unsigned i = 0; i < rowBytes; ++i) ink |= std::uint32_t{line[i]} << (24 - 8 * i);
      ink &= widthMask;
      if (ink == 0) continue;
      if (row < 0 || row >= static_cast<long long>(cellHeight)) {
        clipped += static_cast<unsigned long>(__builtin_popcount(ink));
        continue;
      }
      const Word pixels = Word{ink} << (64 - boxColumn);
      if (const Word cut = pixels & ~rowMask) {
        clipped += static_cast<unsigned long>(__builtin_popcountll(static_cast<std::uint64_t>(cut)) +
                                              __builtin_popcountll(static_cast<std::uint64_t>(cut >> 64)));
      }
      (*rows)[static_cast<std::size_t>(row)] |= static_cast<std::uint32_t>((pixels & rowMask) >> 64);
    }
    return clipped;
  }
  for (unsigned y = 0; y < image.rows; ++y) {
    const long long row = top + y;
    const bool rowInCell = row >= 0 && row < static_cast<long long>(cellHeight);
    const std::uint8_t* line = image.buffer + static_cast<std::ptrdiff_t>(y) * image.pitch;
    for (unsigned i = 0; i < rowBytes; ++i) {
      unsigned ink = line[i];
      if (i + 1 == rowBytes) ink &= lastByteMask;
      const long long firstColumn = centring + image.left + 8 * static_cast<long long>(i);
      // A byte in a row outside the cell, or wholly left or right of it, is
      // cut whole. Blank bytes need no test of their own: they place nothing.
      if (!rowInCell || firstColumn <= -8 || firstColumn >= static_cast<long long>(cellWidth)) {
        if (ink != 0) clipped += static_cast<unsigned long>(__builtin_popcount(ink));
        continue;
      }
      // The eight pixels in a word whose bit 55 is the cell's first column:
      // from eight columns left of the cell to its right edge (at most 32
      // columns on), every pixel has a bit, so one mask tells those inside
      // the cell from those cut off on either side.
      const std::uint64_t pixels = std::uint64_t{ink} << (48 - firstColumn);
      // Counted only when something is cut: without the processor's own
      // instruction, which a build for any x86-64 may not use, a count is a
      // library call.
      if (const std::uint64_t cut = pixels & ~cellMask)
        clipped += static_cast<unsigned long>(__builtin_popcountll(cut));
      (*rows)[static_cast<std::size_t>(row)] |= static_cast<std::uint32_t>((pixels & cellMask) >> 24);
    }
  }
  return clipped;
}

std::vector<CellFontFile> SplitIntoCellFonts(CUnicodeBitmapFont& source) {
  CIconv converter("UTF-32BE", "EUC-JISX0213");
  if (!converter.IsOpen()) {
    throw CFileException(CFileException::What::input, "the system's converter does not know EUC-JISX0213");
  }
  // The default input names of a conversion, so that `convert` run in the
  // folder finds them; Roman and Katakana share one file.
  const unsigned pixels = static_cast<unsigned>(source.PixelSize());
  const ConversionFiles defaults = DefaultFilesFor(pixels);
  std::vector<CellFontFile> files(3);
  files[0] = {defaults.romanBdf, CellFontHeader(source, pixels / 2, "JISX0201.1976", "0"), 0};
  files[1] = {defaults.plane1Bdf, CellFontHeader(source, pixels, "JISX0213.2004", "1"), 0};
  files[2] = {defaults.plane2Bdf, CellFontHeader(source, pixels, "JISX0213.2000", "2"), 0};
  CollectJisX0201(source, &files[0]);
  // A Unicode font covers nearly every cell of plane 1: its glyphs are
  // given their room at once, not twice over as they grow.
  files[1].font.glyphs.reserve(94 * 94);
  files[1].font.rowBytes.reserve(std::size_t{94} * 94 * files[1].font.RowBytes() * pixels);
  CollectJisX0213Plane(source, 1, converter, &files[1]);
  CollectJisX0213Plane(source, 2, converter, &files[2]);
  return files;
}
