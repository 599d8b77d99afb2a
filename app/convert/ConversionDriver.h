// The conversion, from the five file names to the written font: one piece of
// code behind both the dialog's Convert button and `pellorin-cli convert`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ttf/TtfBuilder.h"

struct FontEdition;
class CFileException;
class CGlyphStore;

// Which font a run writes (ttf/FontEdition.h describes each).
enum class Edition {
  Default,  // Shift_JIS character maps and bitmaps only, as always
  Unicode,  // the same, with Unicode character maps for the codes that received a glyph
  Outline,  // the Unicode edition with outlines traced from the bitmaps beside them
  Web,      // the outline edition without the strikes, for a web font
};

struct ConversionFiles {
  std::string romanBdf = "6x12rk.bdf";
  std::string katakanaBdf = "6x12rk.bdf";
  std::string plane1Bdf = "k12-1.bdf";
  std::string plane2Bdf = "k12-2.bdf";
  std::string ttfFile = "zelmio12.ttf";
  Edition edition = Edition::Default;
  // The inputs' glyphs are pixels x pixels (half-width ones half as wide):
  // an even number from 8 to 32 (ttf/FontSize.h).
  unsigned pixels = 12;
};

// The files of a size by their default names: "6x12rk.bdf", "k12-1.bdf",
// "k12-2.bdf" and "zelmio12.ttf" for 12 pixels, "8x16rk.bdf" ... for 16.
ConversionFiles DefaultFilesFor(unsigned pixels);

// Receives every status text, in order, with the string id it was made from,
// so that a front end can tell a progress text (7) from a milestone (6, 9) or
// from the failure text that ends a run whose font was not written (1, 2, 40).
using StatusSink = std::function<void(unsigned stringId, const std::string& text)>;

// Asked before each status text is made; false drops that text. A front end
// that shows only some of them (a terminal redraws its progress line a few
// times a second, a quiet run shows none) spares formatting thousands of
// glyph texts that it would throw away.
using StatusFilter = std::function<bool(unsigned stringId)>;

// The four inputs, in the order of their passes.
enum class InputRole { Roman, Katakana, Plane1, Plane2 };
constexpr unsigned InputRoleCount = 4;

struct InputRoleInfo {
  const std::string ConversionFiles::*file;
  const char* name;         // for the user: "JIS X0201 Roman", ...
  std::uint16_t firstCode;  // the codes the pass keeps, inclusive
  std::uint16_t lastCode;
};
const InputRoleInfo& RoleInfo(InputRole role);

// What one pass made of its file.
struct PassResult {
  InputRole role = InputRole::Roman;
  bool opened = false;
  unsigned glyphsTaken = 0;   // handed to the builder
  unsigned glyphsPlaced = 0;  // of those, the ones whose code has a glyph id
  // The file's first bytes as read (BdfHeadBytes at most), for a look at
  // its header: a pipe cannot be read a second time.
  std::string head;
};

struct ConversionOutcome {
  unsigned filesNotOpened = 0;  // each handed to the failed hook
  bool fontWritten = false;
  // The font would have replaced one of the inputs; nothing was read or
  // written, and the failure handed over named both.
  bool outputIsAnInput = false;
  bool writeWithheld = false;  // the caller's check refused the write
  PassResult passes[InputRoleCount];
};

// What a caller may add to a run: a look at each pass as it ends, a last
// word before anything is written, and the failures as they happen.
struct ConversionHooks {
  std::function<void(const PassResult&)> passDone;
  // False: the font file is left exactly as it is, and the run ends without
  // a final status text.
  std::function<bool(const ConversionOutcome&)> mayWrite;
  // Each failure that the run goes on after (an input that cannot be opened,
  // string 3) or ends with (the output is one of the inputs, string 40; the
  // font cannot be written, string 2 or 1), at the moment it happens: the
  // front end tells the user, the driver shows nothing itself.
  std::function<void(const CFileException&)> failed;
  // The file's bytes from the font's, for an output that is not the plain
  // TrueType file (a web font); without it the font is written as it is.
  FontFileEncoder encodeFile;
};

// The builder's description of an edition, with the program's own readings
// of the codes for the editions that map Unicode.
FontEdition DescribeEdition(Edition edition, const FontSize& size = TwelveDots);

// Runs Prepare, the Roman, Katakana, plane-1 and plane-2 passes and WriteFile.
// The store must be one of glyphs of files.pixels rows. For a size other
// than 12, the font's ascent is the FONT_ASCENT that plane 1's header gives
// (ttf/FontSize.h has the rule without it).
// First of all, an output that is the same file as an input (however each is
// named) ends the run before anything is read.
// A file that cannot be opened is handed to the failed hook after its
// reading text, and the run goes on without its glyphs. A read failure inside
// a file ends the run with the CFileException, which RunConversion lets
// pass; no font is written then. A font that cannot be written is handed
// over, and its failure's text is the last status text. Without a filter
// every status text reaches the sink.
ConversionOutcome RunConversion(const ConversionFiles& files, CGlyphStore& store, CTtfBuilder& builder,
                                const StatusSink& status, const StatusFilter& wanted = {},
                                const ConversionHooks& hooks = {});
