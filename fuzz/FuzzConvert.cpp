// A whole conversion whose four BDF files are arbitrary bytes. The input is
// cut at the line "SPLIT" into at most four pieces: Roman, Katakana, plane 1,
// plane 2 (a fourth piece keeps any further separators). A file without a
// piece does not exist, so the open failure takes part too. Whatever the
// pieces hold, the run writes the font in its fixed layout (inputs of odd
// length ask for the Unicode edition, which has a Unicode map beside it),
// FreeType loads it, and no temporary file is left beside it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "FuzzScratch.h"
#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "res/Resource.h"
#include "tests/support/Files.h"
#include "ttf/TtfBuilder.h"

namespace {

constexpr std::string_view PieceSeparator = "\nSPLIT\n";

const std::array<const char*, 4> PieceFileNames = {"roman.bdf", "katakana.bdf", "plane1.bdf", "plane2.bdf"};

FT_Library FreeType() {
  static FT_Library library = [] {
    FT_Library created = nullptr;
    if (FT_Init_FreeType(&created) != 0) FuzzFailure("FreeType starts");
    return created;
  }();
  return library;
}

// Writes the pieces and removes the files of missing ones; returns the
// number of pieces, one more than the separators (at most four).
unsigned WritePieces(std::string_view input) {
  unsigned count = 0;
  for (;;) {
    bool lastFile = count + 1 == PieceFileNames.size();
    std::size_t cut = lastFile ? std::string_view::npos : input.find(PieceSeparator);
    Scratch().Write(PieceFileNames[count++], input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + PieceSeparator.size());
  }
  for (unsigned missing = count; missing < PieceFileNames.size(); ++missing) {
    std::filesystem::remove(Scratch().Path() / PieceFileNames[missing]);
  }
  return count;
}

void CheckFontLoads(const std::string& fontFile, std::size_t inputSize, bool unicodeEdition) {
  FT_Face face = nullptr;
  if (FT_New_Face(FreeType(), fontFile.c_str(), 0, &face) != 0) FuzzFailure("FreeType opens the font");
  if ((FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) != unicodeEdition) {
    FuzzFailure("the Unicode edition, and only it, has a Unicode map");
  }
  if (FT_Select_Charmap(face, FT_ENCODING_SJIS) != 0) FuzzFailure("the Shift_JIS map is there");
  if (face->num_glyphs != FT_Long{FontGlyphCount}) FuzzFailure("the font has the wrong number of glyphs");
  if (face->num_fixed_sizes != 2 || FT_Select_Size(face, 0) != 0) FuzzFailure("both strikes are offered");
  // Glyph 0, the last glyph, and one that moves with the input.
  for (FT_UInt glyphId : {FT_UInt{0}, FT_UInt{FontGlyphCount - 1}, FT_UInt(inputSize % FontGlyphCount)}) {
    if (FT_Load_Glyph(face, glyphId, FT_LOAD_DEFAULT) != 0) FuzzFailure("every glyph image loads");
  }
  FT_Done_Face(face);
}

void CheckOnlyInputsAndFontRemain(unsigned pieceCount) {
  if (FolderEntries(Scratch().Path()).size() != pieceCount + 1) {
    FuzzFailure("no temporary file remains beside the font");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned pieceCount = WritePieces(std::string_view(reinterpret_cast<const char*>(data), size));

  ConversionFiles files;
  files.romanBdf = Scratch() / PieceFileNames[0];
  files.katakanaBdf = Scratch() / PieceFileNames[1];
  files.plane1Bdf = Scratch() / PieceFileNames[2];
  files.plane2Bdf = Scratch() / PieceFileNames[3];
  files.ttfFile = Scratch() / "font.ttf";
  files.edition = size % 2 == 1 ? Edition::Unicode : Edition::Default;

  // Kept across inputs, as the dialog keeps them across conversions.
  static CGlyphStore store;
  static CTtfBuilder builder;
  unsigned failuresHandedOver = 0;
  ConversionHooks hooks;
  hooks.failed = [&failuresHandedOver](const CFileException& failure) {
    ++failuresHandedOver;
    if (failure.m_what != CFileException::What::input || failure.m_nIDPrompt != IDS_BDF_OPEN_FAILED)
      FuzzFailure("the only failure is an input that cannot be opened");
  };
  ConversionOutcome outcome = RunConversion(
      files, store, builder, [](unsigned, const std::string&) {}, {}, hooks);

  if (outcome.filesNotOpened != PieceFileNames.size() - pieceCount)
    FuzzFailure("only missing files fail to open");
  if (failuresHandedOver != outcome.filesNotOpened) FuzzFailure("each file not opened is handed over once");
  if (!outcome.fontWritten) FuzzFailure("the font is written");
  if (files.edition == Edition::Default && std::filesystem::file_size(files.ttfFile) != FontFileLength) {
    FuzzFailure("the font has the wrong size");
  }
  CheckOnlyInputsAndFontRemain(pieceCount);
  CheckFontLoads(files.ttfFile, size, files.edition != Edition::Default);
  return 0;
}
