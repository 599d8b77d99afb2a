/*
 * Turns the BDF inputs of the four roles into one TrueType font. RunConversion first refuses an
 * output that is also an input, then prepares the builder for the edition and runs the passes in
 * table order: each fills the shared store from its file, keeps the codes of its role, maps them
 * to Shift_JIS and adds them to the builder. The font is written once, after the last pass, unless
 * the mayWrite hook objects. File failures go to the failed hook and leave their mark in the
 * outcome.
 */
#include "ConversionDriver.h"

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>

#include "app/charset/SjisUnicodeMap.h"
#include "app/charset/SjisVerticalForms.h"
#include "app/convert/BdfInputCheck.h"
#include "bdf/GlyphStore.h"
#include "bdf/JisToSjis.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "res/Resource.h"
#include "ttf/TtfBuilder.h"

namespace {

// Whether the name is a regular file, one that can be read again.
bool IsRegularFileName(const std::string& fileName) {
  // stat follows symbolic links, so a link to a FIFO is no regular file; neither is a name that
  // stat fails on.
  struct stat status {};
  return ::stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The table's row order must be that of InputRole: RunConversion casts the row index to the role,
// and RoleInfo goes the other way.
struct ConversionPass {
  InputRoleInfo role;
  std::uint16_t (*toSjis)(std::uint16_t);
};

std::uint16_t SameCode(std::uint16_t code) {
  return code;
}

// Pass order matters: a later glyph for the same Shift_JIS code wins.
const ConversionPass ConversionPasses[InputRoleCount] = {
    {{&ConversionFiles::romanBdf, "JIS X0201 Roman", 0x20, 0x7E}, SameCode},
    {{&ConversionFiles::katakanaBdf, "JIS X0201 Katakana", 0xA0, 0xDF}, SameCode},
    {{&ConversionFiles::plane1Bdf, "JIS X0213 plane 1", 0x0000, 0xFFFF}, JisPlane1ToSjis},
    {{&ConversionFiles::plane2Bdf, "JIS X0213 plane 2", 0x0000, 0xFFFF}, JisPlane2ToSjis},
};

// The store hands the builder its rows as they are.
constexpr bool StoreRowsAreImageRows() {
  // Evaluated at compile time for each size: AddGlyph gets glyph.rows without conversion, so a
  // different row width would make it misread the image.
  for (unsigned pixels = 1; pixels <= MaxFontPixels; ++pixels)
    if (RowBytesFor(pixels) != ImageRowBytes(pixels)) return false;
  return MaxGlyphRowCount == MaxFontPixels;
}
static_assert(StoreRowsAreImageRows());

}  // namespace

const InputRoleInfo& RoleInfo(InputRole role) {
  return ConversionPasses[static_cast<unsigned>(role)].role;
}

// For 16 pixels: 8x16rk.bdf for both half-width roles, k16-1.bdf, k16-2.bdf and zelmio16.ttf. The
// twelve-dot size keeps the names that ConversionFiles starts with.
ConversionFiles DefaultFilesFor(unsigned pixels) {
  ConversionFiles files;
  files.pixels = pixels;
  if (pixels == TwelveDots.pixels) return files;
  const std::string n = std::to_string(pixels);
  files.romanBdf = files.katakanaBdf = std::to_string(pixels / 2) + "x" + n + "rk.bdf";
  files.plane1Bdf = "k" + n + "-1.bdf";
  files.plane2Bdf = "k" + n + "-2.bdf";
  files.ttfFile = "zelmio" + n + ".ttf";
  return files;
}

FontEdition DescribeEdition(Edition edition, const FontSize& size) {
  switch (edition) {
    case Edition::Unicode:
      return UnicodeEdition(SjisX0213UnicodeCharacters(), SjisX0213VerticalForms(), size);
    case Edition::Outline:
      return OutlineEdition(SjisX0213UnicodeCharacters(), SjisX0213VerticalForms(), size);
    case Edition::Web:
      return WebEdition(SjisX0213UnicodeCharacters(), SjisX0213VerticalForms(), size);
    case Edition::Default:
      break;
  }
  return DefaultEdition(size);
}

ConversionOutcome RunConversion(const ConversionFiles& files, CGlyphStore& store, CTtfBuilder& builder,
                                const StatusSink& status, const StatusFilter& wanted,
                                const ConversionHooks& hooks) {
  // The text comes as a callable, so it is built only when there is a sink and the filter, if any,
  // wants that id. This counts most for the message per glyph.
  auto show = [&](unsigned stringId, auto&& format) {
    if (status && (!wanted || wanted(stringId))) status(stringId, format());
  };
  auto fail = [&](const CFileException& failure) {
    if (hooks.failed) hooks.failed(failure);
  };
  ConversionOutcome outcome;
  for (const ConversionPass& pass : ConversionPasses) {
    const std::string& input = files.*pass.role.file;
    // Compared for all inputs before any is loaded, since writing the font would overwrite the
    // input.
    if (!IsSameFile(files.ttfFile, input)) continue;
    CFileException failure(CFileException::What::request, IDS_OUTPUT_IS_INPUT, files.ttfFile);
    failure.m_strOtherFileName = input;
    show(IDS_OUTPUT_IS_INPUT, [&] { return failure.GetMessage().text; });
    fail(failure);
    outcome.outputIsAnInput = true;
    return outcome;
  }
  // One text per glyph taken: built in one buffer, from a format read once.
  CStringFormat glyphText(IDS_ADDING_GLYPH);
  if (store.RowCount() != files.pixels) throw std::invalid_argument("a glyph store of another size");
  builder.Prepare(DescribeEdition(files.edition, MakeFontSize(files.pixels)));

  for (unsigned passIndex = 0; passIndex < InputRoleCount; ++passIndex) {
    const ConversionPass& pass = ConversionPasses[passIndex];
    PassResult& result = outcome.passes[passIndex];
    result.role = static_cast<InputRole>(passIndex);
    const std::string& fileName = files.*pass.role.file;
    show(IDS_READING_FILE, [&] { return AfxFormatString(IDS_READING_FILE, AfxDisplayFileName(fileName)); });
    // A pipe or FIFO gives its bytes once: a second role that names the same
    // one takes the glyphs the first one read, as it would from a file.
    const PassResult* previous = passIndex > 0 ? &outcome.passes[passIndex - 1] : nullptr;
    // Only the pass just before is compared: the store is shared, and skipping LoadBdf leaves that
    // pass's glyphs in it. Regular files are simply loaded again.
    const bool readBefore = previous && previous->opened &&
                            files.*ConversionPasses[passIndex - 1].role.file == fileName &&
                            !IsRegularFileName(fileName);
    CFileException openFailure;
    if (readBefore) {
      result.opened = true;
      result.head = previous->head;
    } else {
      result.opened = store.LoadBdf(fileName, &openFailure, &result.head);
    }
    // An input that cannot be opened does not end the run; it is counted, so that mayWrite can
    // decide on it.
    if (!result.opened) {
      ++outcome.filesNotOpened;
      fail(openFailure);
    }
    for (const GlyphBitmap& glyph : store) {
      // When Roman and Katakana name the same file, each pass picks its own part: 0x41 goes to the
      // first, 0xB1 to the second, 0x7F to neither.
      if (glyph.code < pass.role.firstCode || glyph.code > pass.role.lastCode) continue;
      std::uint16_t sjis = pass.toSjis(glyph.code);
      show(IDS_ADDING_GLYPH, [&]() -> const std::string& { return glyphText.Format(sjis); });
      ++result.glyphsTaken;
      // A glyph that AddGlyph turns down still counts as taken, so the two counts can differ.
      if (builder.AddGlyph(sjis, glyph.rows)) ++result.glyphsPlaced;
    }
    // The line metrics of another size follow plane 1's, which only its
    // header gives.
    if (result.role == InputRole::Plane1 && files.pixels != TwelveDots.pixels && result.opened)
      builder.SetFontSize(MakeFontSize(files.pixels, ParseBdfHeader(result.head).fontAscent));
    if (hooks.passDone) hooks.passDone(result);
  }

  // The hook sees the results of all the passes; without a hook the font is written.
  if (hooks.mayWrite && !hooks.mayWrite(outcome)) {
    outcome.writeWithheld = true;
    return outcome;
  }
  CFileException writeFailure;
  outcome.fontWritten = builder.WriteFile(files.ttfFile, &writeFailure, hooks.encodeFile);
  // A font that was not written must not be announced as done: the status
  // keeps the failure's own text then.
  if (outcome.fontWritten) {
    show(IDS_CONVERSION_DONE,
         [&] { return AfxFormatString(IDS_CONVERSION_DONE, AfxDisplayFileName(files.ttfFile)); });
  } else {
    fail(writeFailure);
    // Shown under the failure's own string id, which is also what the filter is asked about.
    show(writeFailure.m_nIDPrompt, [&] { return writeFailure.GetMessage().text; });
  }
  return outcome;
}
