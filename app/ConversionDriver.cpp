/*
 * Reads the BDF files one after another through a shared glyph store and hands the glyphs whose
 * codes lie in the pass's range to the builder under their Shift_JIS codes. A bitset collects the
 * codes the builder accepted, and the Unicode edition's characters are chosen from it before the
 * font is written. The outcome carries both unopened files and a failed write.
 */
#include "ConversionDriver.h"

#include <bitset>
#include <cstdint>

#include "SjisUnicodeMap.h"
#include "bdf/GlyphStore.h"
#include "bdf/JisToSjis.h"
#include "framework/AfxCore.h"
#include "res/Resource.h"
#include "ttf/TtfBuilder.h"

namespace {

struct ConversionPass {
  const std::string ConversionFiles::*file;
  std::uint16_t firstCode;  // the codes the pass keeps, inclusive
  std::uint16_t lastCode;
  std::uint16_t (*toSjis)(std::uint16_t);
};

std::uint16_t SameCode(std::uint16_t code) {
  return code;
}

// Pass order matters: a later glyph for the same Shift_JIS code wins.
const ConversionPass ConversionPasses[] = {
    {&ConversionFiles::romanBdf, 0x20, 0x7E, SameCode},
    {&ConversionFiles::katakanaBdf, 0xA0, 0xDF, SameCode},
    {&ConversionFiles::plane1Bdf, 0x0000, 0xFFFF, JisPlane1ToSjis},
    {&ConversionFiles::plane2Bdf, 0x0000, 0xFFFF, JisPlane2ToSjis},
};

}  // namespace

ConversionOutcome RunConversion(const ConversionFiles& files, CGlyphStore& store, CTtfBuilder& builder,
                                const StatusSink& status, const StatusFilter& wanted) {
  // Takes the text as a callable, so nothing is formatted when there is no sink or the filter
  // rejects the message.
  auto show = [&](unsigned stringId, auto&& format) {
    if (status && (!wanted || wanted(stringId))) status(stringId, format());
  };
  ConversionOutcome outcome;
  builder.Prepare();
  std::bitset<0x10000> codeHasGlyph;

  for (const ConversionPass& pass : ConversionPasses) {
    const std::string& fileName = files.*pass.file;
    show(IDS_READING_FILE, [&] { return AfxFormatString(IDS_READING_FILE, fileName); });
    // A file that does not open is counted but does not end the run.
    if (!store.LoadBdf(fileName)) ++outcome.filesNotOpened;
    for (const GlyphBitmap& glyph : store) {
      // The range applies to the file's own code, before conversion: the Roman pass keeps 0x7E and
      // skips 0x7F.
      if (glyph.code < pass.firstCode || glyph.code > pass.lastCode) continue;
      std::uint16_t sjis = pass.toSjis(glyph.code);
      show(IDS_ADDING_GLYPH, [&] { return AfxFormatString(IDS_ADDING_GLYPH, sjis); });
      if (builder.AddGlyph(sjis, glyph.rows)) codeHasGlyph.set(sjis);
    }
  }

  if (files.unicodeEdition) {
    builder.SetUnicodeCharacters(CharactersWithGlyphs(SjisX0213UnicodeCharacters(), codeHasGlyph));
  }
  outcome.fontWritten = builder.WriteFile(files.ttfFile);
  // A font that was not written must not be announced as done: the status
  // keeps the failure's own text then.
  if (outcome.fontWritten) {
    show(IDS_CONVERSION_DONE, [&] { return AfxFormatString(IDS_CONVERSION_DONE, files.ttfFile); });
  } else {
    unsigned failure = builder.LastWriteFailure();
    show(failure, [&] { return AfxLoadString(failure); });
  }
  return outcome;
}
