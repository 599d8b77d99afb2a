// CTtfBuilder: the whole bitmap TrueType font in memory, and its writer.
//
// Every table is held as its layout (see the table headers), so its bytes are
// the file's; only the arrays whose size follows from the glyph set or the
// texts are growable. Prepare fills everything afresh, AddGlyph places one
// glyph, Serialise lays the font out in one buffer and WriteFile writes it.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BitmapTables.h"
#include "CmapTable.h"
#include "FontDirectory.h"
#include "FontMetrics.h"
#include "HeaderTables.h"
#include "NameTable.h"
#include "OpenType.h"
#include "UnicodeCharacter.h"
#include "framework/FileException.h"

class CTtfBuilder {
 public:
  CTtfBuilder();
  virtual ~CTtfBuilder();

  // Sets up every table for a fresh conversion: after it every code of the
  // ranges has a glyph id with a blank image, and the layout is fixed.
  void Prepare();
  // Places one glyph: its metrics and its packed image. False, changing
  // nothing, when the code has no glyph id.
  bool AddGlyph(std::uint16_t code, const std::uint8_t* rows);
  // Writes the font. False when it could not be written: an existing file at
  // `path` is then left as it was, and `pError`, when given, receives the
  // failure (an output's, naming `path`, with errno): string 2 when the file
  // cannot be created, string 1 for a later failure.
  bool WriteFile(const std::string& path, CFileException* pError = nullptr);

  // Shift_JIS code to glyph id, 0 for a code without glyph. Valid after Prepare.
  std::uint16_t LookupGlyphId(std::uint16_t code) const;

  // Makes the next WriteFile write the Unicode edition: the same font with
  // Unicode character maps, names and ranges for those of these characters
  // whose code received a glyph, and a GSUB table for the two-code-point
  // ones. The characters are read, not copied: they must stay as they are
  // until the font is written. Prepare goes back to the default font.
  void SetUnicodeCharacters(std::span<const UnicodeCharacter> characters);

  // The tables in file order, each as its tag and bytes: the default font's,
  // the builder's own, valid until it next changes, whichever edition is
  // asked for. And the whole font file serialised, in the edition asked
  // for. Neither changes the builder.
  std::vector<FontTable> Tables() const;
  std::vector<std::uint8_t> Serialise() const;

 private:
  // Prepare's steps, in their order; each lives in the file of its table.
  // The cmap step numbers the glyphs and EBLC places the image blocks: the
  // steps after them take what they return.
  void PrepareHead();  // HeaderTables.cpp
  void PrepareHhea();
  void PrepareVhea();
  void PrepareMaxp();
  void PreparePost();
  void PrepareOs2();
  void PrepareName();                                        // NameTable.cpp
  GlyphNumbering PrepareCmap();                              // CmapTable.cpp
  void PrepareGlyphCounts(const GlyphNumbering& numbering);  // HeaderTables.cpp
  void PrepareMetrics(const GlyphNumbering& numbering);
  ImageBlocks PrepareEblc(const GlyphNumbering& numbering);  // BitmapTables.cpp
  void PrepareEbsc();
  void PrepareEbdt(const ImageBlocks& blocks);

  // The tables, each a layout of exactly its bytes in the file, with the
  // arrays whose size follows from the glyph set or the texts beside them.
  HeadTable m_head{};
  HheaTable m_hhea{};
  VheaTable m_vhea{};
  MaxpTable m_maxp{};
  PostTable m_post{};
  Os2Table m_os2{};
  NameHead m_nameHead{};
  std::vector<std::uint8_t> m_nameStorage;
  CmapTable m_cmap{};
  std::vector<LongMetric> m_hmtx;
  std::vector<LongMetric> m_vmtx;
  EblcTable m_eblc{};
  EbscTable m_ebsc{};
  EbdtHeader m_ebdtHeader{};
  std::vector<std::uint8_t> m_imageArray;

  // What AddGlyph needs of the steps' results.
  GlyphNumbering m_numbering;
  ImageBlocks m_imageBlocks;

  // Which glyph ids AddGlyph placed an image in.
  std::bitset<FontGlyphCount> m_glyphPlaced;

  // Set for the Unicode edition.
  std::optional<std::span<const UnicodeCharacter>> m_unicodeCharacters;
};
