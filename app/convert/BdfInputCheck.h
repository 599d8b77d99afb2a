// A look at what an input file says it is, beside the glyph reader: the
// reader takes any file and only ENCODING and BITMAP records from it, so a
// wrong file silently makes a font without glyphs, or with the wrong ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ConversionDriver.h"

// What the header of a BDF file says about the font, from its properties
// (the XLFD name is not looked at: many a hand-made file carries a made-up one).
struct BdfHeader {
  bool startFont = false;       // the file begins with a STARTFONT line
  std::string charsetRegistry;  // "JISX0208.1990"; empty when not given
  std::string charsetEncoding;  // "0"; empty when not given
  long pixelSize = 0;           // 0 when not given
  long fontAscent = -1;         // FONT_ASCENT; -1 when not given
};

// The header in a file's first bytes (as LoadBdf hands them back), up to
// the first glyph.
BdfHeader ParseBdfHeader(std::string_view head);

// Reads the header, up to the first glyph. False when the file cannot be
// opened or read; `pError`, when given, receives the failure.
bool ReadBdfHeader(const std::string& fileName, BdfHeader* header, CFileException* pError = nullptr);

// One thing wrong with an input for its role.
struct InputProblem {
  std::string what;    // "not a BDF font"
  std::string reason;  // what in the file shows it: "it does not begin with STARTFONT"
};

// What does not fit the role in the header. A value the file leaves out is
// no problem: many fonts give no PIXEL_SIZE and still are fonts of the right size.
// `pixels` is the size the conversion reads its inputs at.
std::vector<InputProblem> CheckBdfHeader(InputRole role, const BdfHeader& header, unsigned pixels = 12);

// A pass that took no glyph from a file that opened; nothing otherwise.
std::vector<InputProblem> CheckPassResult(const PassResult& result);
