// CTtfBuilder: the whole bitmap TrueType font in memory, and its writer.
//
// Prepare is told the edition (FontEdition.h) and sets up every table, or
// part of one, that does not depend on the glyphs; AddGlyph places one glyph;
// Serialise lays the font out in one buffer: first what follows from which
// glyphs received an image, then every table the edition lists, in its
// order; WriteFile writes the same bytes from the tables' own pieces, with
// no buffer of the whole font. Every table is held as its layout (see
// the table headers), so its bytes are the file's; only the arrays whose size
// follows from the glyph set or the texts are growable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BitmapTables.h"
#include "CmapTable.h"
#include "FontDirectory.h"
#include "FontEdition.h"
#include "FontMetrics.h"
#include "GlyfTable.h"
#include "HeaderTables.h"
#include "NameTable.h"
#include "OpenType.h"
#include "Os2Table.h"
#include "TableBytes.h"
#include "UnicodeGlyphMap.h"
#include "VerticalForms.h"
#include "framework/FileException.h"

// The bytes of a font file from the font's own; none, with the reason in
// `whyNot`, when they cannot be made.
using FontFileEncoder = std::function<std::optional<std::vector<std::uint8_t>>(
    std::span<const std::uint8_t> font, std::string* whyNot)>;

// The outline edition's glyf and loca, and the tables whose extents, maxima
// and bearings follow from the outlines: copies of the builder's, which the
// bitmap editions write as they are.
struct OutlinedTables {
  GlyfAndLoca glyf;
  HeadTable head{};
  HheaTable hhea{};
  VheaTable vhea{};
  MaxpTable maxp{};
  std::vector<LongMetric> hmtx;
  std::vector<LongMetric> vmtx;
};

class CTtfBuilder {
 public:
  CTtfBuilder();
  virtual ~CTtfBuilder();

  // Sets up every table of the edition for a fresh conversion: after it
  // every code of the ranges, and every vertical form of the edition, has a
  // glyph id with a blank image, and the layout of the tables that do not
  // depend on the glyphs is fixed. The edition is kept, with the views of
  // its characters and forms, until the next Prepare. std::invalid_argument
  // for forms the edition cannot have (VerticalForms.cpp).
  void Prepare(const FontEdition& edition = DefaultEdition());
  // Gives the font another ascent than Prepare was told, for a size whose
  // baseline is known only once an input's header is read: every line
  // metric follows it, and the glyphs already placed stay. The pixels must
  // be those of the edition Prepare was told.
  void SetFontSize(const FontSize& size);
  // Places one glyph: its metrics and its packed image, and the image of
  // its vertical form if the edition gives it one. False, changing nothing,
  // when the code has no glyph id.
  // The rows are the edition's size's: `pixels` rows of
  // ImageRowBytes(pixels) bytes (FontSize.h), as the glyph store holds them.
  bool AddGlyph(std::uint16_t code, const std::uint8_t* rows);
  // Writes the font. False when it could not be written: an existing file at
  // `path` is then left as it was, and `pError`, when given, receives the
  // failure (an output's, naming `path`, with errno): string 2 when the file
  // cannot be created, string 1 for a later failure.
  // `encode`, when given, turns the font's bytes into the file's (a web
  // font's compression); none from it is a write failure (string 1).
  bool WriteFile(const std::string& path, CFileException* pError = nullptr,
                 const FontFileEncoder& encode = {});

  // Shift_JIS code to glyph id, 0 for a code without glyph. Valid after Prepare.
  std::uint16_t LookupGlyphId(std::uint16_t code) const;

  // The edition the last Prepare was told.
  const FontEdition& Edition() const { return m_edition; }

  // The whole font file of the edition. Does not change the builder.
  std::vector<std::uint8_t> Serialise() const;

 private:
  // What the tables take from the glyphs that received an image, made when
  // the font is laid out, since any AddGlyph may change it until then. The
  // pieces of the file's tables point into it, and the subtable layouts into
  // its character map, so it stays where it was made.
  struct PlacedGlyphTables {
    PlacedGlyphTables() = default;
    PlacedGlyphTables(const PlacedGlyphTables&) = delete;
    PlacedGlyphTables& operator=(const PlacedGlyphTables&) = delete;

    UnicodeGlyphMap unicodeGlyphs;  // empty unless the edition maps Unicode
    TableBuffer cmapHeaderAndRecords;
    CCmapFormat4Layout unicodeFormat4;
    CCmapFormat12Layout unicodeFormat12;
    std::vector<TablePiece> cmap;  // the whole table, in file order
    Os2Table os2{};
    TableBuffer gsub;
    std::optional<OutlinedTables> outlined;
  };

  // Prepare's steps, in their order; each lives in the file of its table.
  // The cmap step numbers the glyphs and EBLC places the image blocks: the
  // steps after them take what they return.
  void PrepareHead(const EmMetrics& em);  // HeaderTables.cpp
  void PrepareHhea(const EmMetrics& em);
  void PrepareVhea(const EmMetrics& em);
  void PrepareMaxp();
  void PreparePost(const EmMetrics& em);
  void PrepareName(const FontEdition& edition);                // NameTable.cpp
  GlyphNumbering PrepareCmap(std::size_t verticalFormCount);   // CmapTable.cpp
  void PrepareVerticalForms(const GlyphNumbering& numbering);  // VerticalForms.cpp
  void PrepareGlyphCounts(const GlyphNumbering& numbering);    // HeaderTables.cpp
  void PrepareMetrics(const GlyphNumbering& numbering, const EmMetrics& em);
  ImageBlocks PrepareEblc(const GlyphNumbering& numbering);  // BitmapTables.cpp
  void PrepareEbsc();
  void PrepareEbdt(const ImageBlocks& blocks);

  // The layout's steps, in their order, each in the file of its table: the
  // character map first, which the others read.
  void LayOutPlacedGlyphTables(PlacedGlyphTables& placed) const;  // TtfBuilder.cpp
  UnicodeGlyphMap MapPlacedCharacters() const;                    // UnicodeGlyphMap.cpp
  void LayOutCmap(PlacedGlyphTables& placed) const;               // CmapTable.cpp
  void LayOutOs2(PlacedGlyphTables& placed) const;                // Os2Table.cpp
  void LayOutGsub(PlacedGlyphTables& placed) const;               // GsubTable.cpp
  void LayOutOutlines(PlacedGlyphTables& placed) const;           // OutlineTables.cpp
  std::vector<SingleSubstitution> VerticalSubstitutions() const;  // VerticalForms.cpp

  // The edition's tables in file order, each as its tag and its pieces,
  // which point into the builder and into `placed`. std::logic_error for a
  // table the builder does not make.
  std::vector<FontTable> Tables(const PlacedGlyphTables& placed) const;  // TtfWriter.cpp
  std::vector<TablePiece> PiecesOf(const Tag& tag, const PlacedGlyphTables& placed) const;

  FontEdition m_edition = DefaultEdition();

  // The tables, each a layout of exactly its bytes in the file, with the
  // arrays whose size follows from the glyph set or the texts beside them.
  HeadTable m_head{};
  HheaTable m_hhea{};
  VheaTable m_vhea{};
  MaxpTable m_maxp{};
  PostTable m_post{};
  NameHeader m_nameHeader{};
  std::vector<NameRecord> m_nameRecords;
  std::vector<std::uint8_t> m_nameStorage;
  CmapFormat0 m_cmapFormat0{};
  CCmapFormat4Layout m_sjisFormat4;
  std::vector<LongMetric> m_hmtx;
  std::vector<LongMetric> m_vmtx;
  EblcTable m_eblc{};
  EbscTable m_ebsc{};
  EbdtHeader m_ebdtHeader{};
  std::vector<std::uint8_t> m_imageArray;

  // What AddGlyph needs of the steps' results.
  GlyphNumbering m_numbering;
  ImageBlocks m_imageBlocks;

  // Which glyph ids AddGlyph placed an image in, one per glyph id.
  std::vector<bool> m_glyphPlaced;
  // Per glyph id, the glyph of its vertical form, or 0 for none.
  std::vector<std::uint16_t> m_verticalGlyphOf;

  unsigned m_lastWriteFailure = 0;
};
