// A font of one size that pellorin-cli convert made, as merge takes it: its
// file, its edition and size, and where its tables lie.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "SfntFile.h"
#include "app/convert/ConversionDriver.h"
#include "ttf/BitmapTables.h"

struct SizedFont {
  std::string fileName;  // as the user named it
  std::vector<std::uint8_t> file;
  Edition edition = Edition::Default;
  unsigned pixels = 0;  // N: its strikes are N and N + 1 ppem
  SfntTables tables;
  // Its two strikes as the file holds them, their image offsets counted
  // from the start of its EBDT.
  EblcTable eblc{};

  // The bytes of the table of `tag`; empty when the font has none.
  std::span<const std::uint8_t> Table(const Tag& tag) const;
  // The EBDT images, past its header.
  std::span<const std::uint8_t> Images() const;
};

// "the Unicode edition", as the messages name an edition.
const char* EditionName(Edition edition);

// `file` as the font `fileName`, when convert made it: the tables of one of
// its editions (the default, --unicode or --outline, not a web font) in
// their order, the names and glyph count of a font of one size, and its two
// strikes, each image within EBDT. Throws CFileException (an input's, naming
// the file) otherwise, saying what is not ours about it, or that it is a
// font of several sizes already.
SizedFont RecogniseSizedFont(std::string fileName, std::vector<std::uint8_t> file);
