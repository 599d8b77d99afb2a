// split on arbitrary source bytes: unpacked when they are gzip, opened by
// FreeType's BDF and PCF drivers, placed into cells and written as BDF.
// Whatever the bytes hold, either the source is refused with a message that
// names it, or every glyph's ink is either in its cell or counted as
// clipped, the cells keep to their width, and the written files read back
// through LoadBdf with the same rows and through FreeType with every glyph,
// none of their lines longer than the 255 bytes both readers take as one.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzScratch.h"
#include "app/split/BdfWriter.h"
#include "app/split/CellPlacement.h"
#include "app/split/UnicodeBitmapFont.h"
#include "bdf/GlyphStore.h"

namespace {

const std::string SourceName = "input";

FT_Library FreeType() {
  static FT_Library library = [] {
    FT_Library created = nullptr;
    if (FT_Init_FreeType(&created) != 0) FuzzFailure("FreeType starts");
    return created;
  }();
  return library;
}

unsigned long InkOf(const SourceGlyphImage& image) {
  unsigned long ink = 0;
  for (unsigned y = 0; y < image.rows; ++y) {
    for (unsigned x = 0; x < image.width; ++x) ink += image.Ink(x, y);
  }
  return ink;
}

void CheckCells(CUnicodeBitmapFont& source, const CellFontFile& file) {
  const std::uint32_t outsideCell = static_cast<std::uint32_t>(0xFFFFFFFFull >> file.font.cellWidth);
  unsigned long sourceInk = 0;
  unsigned long cellInk = 0;
  int previousCode = -1;
  for (std::size_t index = 0; index < file.font.glyphs.size(); ++index) {
    const BdfCellGlyph& glyph = file.font.glyphs[index];
    const CellRowBits rows = file.font.RowsOf(index);
    if (static_cast<int>(glyph.code) <= previousCode) FuzzFailure("cell codes strictly ascending");
    previousCode = glyph.code;
    SourceGlyphImage image;
    if (!source.LoadGlyph(glyph.unicode, &image)) FuzzFailure("a cell's character has a glyph");
    sourceInk += InkOf(image);
    for (unsigned y = 0; y < file.font.cellHeight; ++y) {
      const std::uint32_t row = rows[y];
      if (row & outsideCell) FuzzFailure("no ink right of the cell");
      cellInk += static_cast<unsigned long>(__builtin_popcount(row));
    }
  }
  if (sourceInk != cellInk + file.clippedPixels) FuzzFailure("ink is placed or counted as clipped");
}

void CheckWrittenFile(const CellFontFile& file) {
  const std::string text = BdfFileText(file.font);
  // Both readers take a line as at most 255 bytes; a longer one is read as
  // two by LoadBdf and refused by FreeType.
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos || end - at > 255) FuzzFailure("no written line past 255 bytes");
  }
  CGlyphStore store(file.font.cellHeight);
  if (!store.LoadBdf(Scratch().Write(file.fileName, text))) FuzzFailure("LoadBdf opens the written file");
  const unsigned rowBytes = store.RowBytes();
  const unsigned spelledBits = 8 * ((file.font.cellWidth + 7) / 8);
  if (store.size() != file.font.glyphs.size()) FuzzFailure("LoadBdf finds every written glyph");
  for (std::size_t index = 0; index < file.font.glyphs.size(); ++index) {
    const BdfCellGlyph& glyph = file.font.glyphs[index];
    const CellRowBits written = file.font.RowsOf(index);
    const std::uint8_t* rows = store.Find(glyph.code);
    if (!rows) FuzzFailure("LoadBdf keeps every written code");
    for (unsigned y = 0; y < file.font.cellHeight; ++y) {
      std::uint32_t stored = 0;
      for (unsigned at = 0; at < rowBytes; ++at) stored = stored << 8 | rows[rowBytes * y + at];
      if (stored != static_cast<std::uint32_t>(written[y] >> (32 - spelledBits)))
        FuzzFailure("LoadBdf reads the written rows");
    }
  }
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(FreeType(), reinterpret_cast<const FT_Byte*>(text.data()),
                         static_cast<FT_Long>(text.size()), 0, &face) != 0) {
    FuzzFailure("FreeType opens the written file");
  }
  bool allGlyphs = face->num_charmaps == 1 && FT_Set_Charmap(face, face->charmaps[0]) == 0;
  for (const BdfCellGlyph& glyph : file.font.glyphs) {
    if (!allGlyphs) break;
    allGlyphs = FT_Get_Char_Index(face, glyph.code) != 0;
  }
  FT_Done_Face(face);
  if (!allGlyphs) FuzzFailure("FreeType finds every written glyph");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    CUnicodeBitmapFont source(SourceName, UnpackedSourceFont(SourceName, std::move(bytes)));
    std::vector<CellFontFile> files = SplitIntoCellFonts(source);
    if (files.size() != 3) FuzzFailure("three cell fonts");
    for (const CellFontFile& file : files) {
      CheckCells(source, file);
      CheckWrittenFile(file);
    }
  } catch (const CFileException& e) {
    if (e.m_strFileName != SourceName || e.m_what != CFileException::What::input ||
        e.GetErrorMessage().substr(0, SourceName.size() + 2) != SourceName + ": ") {
      FuzzFailure("a refusal names the source as an input it cannot use");
    }
  }
  return 0;
}
