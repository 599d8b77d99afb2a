// A whole conversion whose four BDF files are arbitrary bytes. The input is
// cut at the line "SPLIT" into at most four pieces: Roman, Katakana, plane 1,
// plane 2 (a fourth piece keeps any further separators). A file without a
// piece does not exist, so the open failure takes part too. Whatever the
// pieces hold, the run writes the font in its fixed layout, FreeType loads
// it, and no temporary file is left beside it. The input's length modulo 3
// picks the edition: the default one, the Unicode edition (which has a
// Unicode map beside it) or the outline edition. An outline font must also
// pass OTS, the sanitiser every browser runs a web font through, and its
// outlines alone must draw at 12 pixels exactly the strike's bitmap of every
// glyph; a font FreeType does not take for scalable (no glyph has a contour)
// must have no ink in its strike either.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzScratch.h"
#include "app/charset/SjisVerticalForms.h"
#include "app/convert/ConversionDriver.h"
#include "bdf/GlyphStore.h"
#include "res/Resource.h"
#include "tests/support/Files.h"
#include "tests/support/ProgramRun.h"
#include "ttf/TtfBuilder.h"

namespace {

constexpr std::string_view PieceSeparator = "\nSPLIT\n";

const std::array<const char*, 4> PieceFileNames = {"roman.bdf", "katakana.bdf", "plane1.bdf", "plane2.bdf"};

constexpr std::array<Edition, 3> EditionsByLength = {Edition::Default, Edition::Unicode, Edition::Outline};

// Debian's ots-sanitize, from opentype-sanitizer: the OTS that Chromium and
// Firefox build in, as a program.
constexpr const char* OtsSanitize = "/usr/bin/ots-sanitize";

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

// A glyph's ink as FreeType drew it: each inked pixel by its column and its
// row counted up from the baseline, in the order of the rows from the top and
// of the columns from the left, so that two drawings of the same pixels give
// equal lists wherever each bitmap's box lies.
using Ink = std::vector<std::pair<int, int>>;

Ink ReadMonoInk(const FT_GlyphSlot slot) {
  Ink ink;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.rows != 0 && bitmap.width != 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    FuzzFailure("a monochrome load gives a monochrome bitmap");
  }
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if ((line[column / 8] >> (7 - column % 8)) & 1) {
        ink.emplace_back(slot->bitmap_left + static_cast<int>(column),
                         slot->bitmap_top - 1 - static_cast<int>(row));
      }
    }
  }
  return ink;
}

Ink StrikeInk(FT_Face face, FT_UInt glyphId) {
  if (FT_Load_Glyph(face, glyphId, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
    FuzzFailure("every glyph's strike bitmap loads");
  }
  return ReadMonoInk(face->glyph);
}

Ink OutlineInk(FT_Face face, FT_UInt glyphId) {
  if (FT_Load_Glyph(face, glyphId,
                    FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    FuzzFailure("every glyph loads from its outline");
  }
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) FuzzFailure("every outline renders");
  return ReadMonoInk(face->glyph);
}

void CheckOutlinesDrawTheStrike(FT_Face face) {
  if (FT_Set_Pixel_Sizes(face, 0, 12) != 0) FuzzFailure("the font takes 12 pixels");
  const bool scalable = FT_IS_SCALABLE(face);
  // Every glyph, the vertical forms included.
  for (FT_UInt glyphId = 0; glyphId < static_cast<FT_UInt>(face->num_glyphs); ++glyphId) {
    const Ink strike = StrikeInk(face, glyphId);
    if (!scalable) {
      if (!strike.empty()) FuzzFailure("a font with ink in its strike has outlines");
    } else if (OutlineInk(face, glyphId) != strike) {
      std::fprintf(stderr, "glyph %u: the outline draws other pixels than the strike\n", glyphId);
      FuzzFailure("every outline at 12 pixels draws its strike bitmap");
    }
  }
}

void CheckOtsAccepts(const std::string& fontFile) {
  const child_test::ProgramEnd end = child_test::RunProgram({OtsSanitize, fontFile});
  if (end.exitStatus != 0) {
    std::fprintf(stderr, "%s: %s%s", OtsSanitize, end.out.c_str(), end.err.c_str());
    FuzzFailure("OTS accepts the outline edition");
  }
}

void CheckFontLoads(const std::string& fontFile, std::size_t inputSize, Edition edition) {
  FT_Face face = nullptr;
  if (FT_New_Face(FreeType(), fontFile.c_str(), 0, &face) != 0) FuzzFailure("FreeType opens the font");
  if ((FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) != (edition != Edition::Default)) {
    FuzzFailure("the Unicode and outline editions, and only they, have a Unicode map");
  }
  if (FT_Select_Charmap(face, FT_ENCODING_SJIS) != 0) FuzzFailure("the Shift_JIS map is there");
  // The editions that map Unicode have the vertical forms after the default font's glyphs.
  const std::size_t glyphs = FontGlyphCount + (edition == Edition::Default ? 0 : SjisX0213VerticalFormCount);
  if (face->num_glyphs != static_cast<FT_Long>(glyphs))
    FuzzFailure("the font has the wrong number of glyphs");
  if (face->num_fixed_sizes != 2 || FT_Select_Size(face, 0) != 0) FuzzFailure("both strikes are offered");
  // Glyph 0, the last glyph, and one that moves with the input.
  for (FT_UInt glyphId : {FT_UInt{0}, FT_UInt{FontGlyphCount - 1}, FT_UInt(inputSize % FontGlyphCount)}) {
    if (FT_Load_Glyph(face, glyphId, FT_LOAD_DEFAULT) != 0) FuzzFailure("every glyph image loads");
  }
  if (edition == Edition::Outline) {
    CheckOutlinesDrawTheStrike(face);
  } else if (FT_IS_SCALABLE(face)) {
    FuzzFailure("only the outline edition has outlines");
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
  files.edition = EditionsByLength[size % EditionsByLength.size()];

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
  CheckFontLoads(files.ttfFile, size, files.edition);
  if (files.edition == Edition::Outline) CheckOtsAccepts(files.ttfFile);
  return 0;
}
