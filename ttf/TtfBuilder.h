// CTtfBuilder: the whole bitmap TrueType font in memory, and its writer.
//
// Every table piece lives in a buffer in file order (see the layouts in the
// table headers) with a length word saying how many of its bytes go to the
// file; pieces whose size follows from the glyph set are growable arrays.
// Prepare fills everything afresh, AddGlyph places one glyph, WriteFile writes
// the file with its directory and checksums.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BitmapTables.h"
#include "CmapTable.h"
#include "FontDirectory.h"
#include "HeaderTables.h"
#include "NameTable.h"
#include "OpenType.h"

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
  // Writes the font. False after a message box (string 2: cannot be created;
  // string 1: a later failure) has told the user; an existing file at `path`
  // is then left as it was.
  bool WriteFile(const std::string& path);
  // The string id that the last WriteFile showed, or 0 after a success.
  unsigned LastWriteFailure() const { return m_lastWriteFailure; }

  // Shift_JIS code to glyph id, 0 for a code without glyph. Valid after Prepare.
  std::uint16_t LookupGlyphId(std::uint16_t code) const;

  // The tables in file order, each as its tag and bytes; and the whole font
  // file serialised from them. Neither changes the builder.
  std::vector<FontTable> Tables() const;
  std::vector<std::uint8_t> Serialise() const;

 private:
  // Prepare's steps, in their order; each lives in the file of its table.
  void PrepareHead();  // HeaderTables.cpp
  void PrepareHhea();
  void PrepareVhea();
  void PrepareMaxp();
  void PreparePost();
  void PrepareOs2();
  void PrepareName();      // NameTable.cpp
  void PrepareCmapHead();  // CmapTable.cpp
  void PrepareCmapFormat0();
  void PrepareCmapFormat4();
  void PrepareGlyphCounts();  // HeaderTables.cpp
  void PrepareMetrics();
  void PrepareEblc();  // BitmapTables.cpp
  void PrepareEbsc();
  void PrepareEbdt();

  // Length words.
  std::uint32_t m_headLength = 0;
  std::uint32_t m_hheaLength = 0;
  std::uint32_t m_vheaLength = 0;
  std::uint32_t m_maxpLength = 0;
  std::uint32_t m_postLength = 0;
  std::uint32_t m_os2Length = 0;
  std::uint32_t m_nameHeadLength = 0;
  std::uint32_t m_cmapHeadLength = 0;
  std::uint32_t m_format0Length = 0;
  std::uint32_t m_format4HeadLength = 0;
  std::uint32_t m_eblcHeadLength = 0;
  // Image block bookkeeping: positions in the image array, which follows the
  // 4-byte EBDT header.
  std::uint32_t m_singleByteBlockOffset = 0;
  std::uint32_t m_singleByteBlockSize = 0;
  std::uint32_t m_doubleByteBlockOffset = 0;
  std::uint32_t m_doubleByteBlockSize = 0;
  std::uint32_t m_ebscLength = 0;
  std::uint32_t m_ebdtHeaderLength = 0;

  // Fixed-capacity table buffers.
  HeadTable m_head{};
  HheaTable m_hhea{};
  VheaTable m_vhea{};
  MaxpTable m_maxp{};
  PostTable m_post{};
  Os2Table m_os2{};
  NameHead m_nameHead{};
  CmapHead m_cmapHead{};
  EblcHead m_eblcHead{};
  EbscTable m_ebsc{};
  EbdtHeader m_ebdtHeader{};
  CmapFormat0 m_format0{};
  CmapFormat4Head m_format4Head{};
  StrikeIndexBlock m_strike12IndexBlock{};
  StrikeIndexBlock m_strike13IndexBlock{};

  // Growable arrays.
  std::vector<std::uint8_t> m_nameStorage;
  std::vector<BeUint16> m_endCount;  // its last element is the reservedPad
  std::vector<BeUint16> m_startCount;
  std::vector<BeUint16> m_idDelta;
  std::vector<BeUint16> m_idRangeOffset;
  std::vector<LongMetric> m_hmtx;
  std::vector<LongMetric> m_vmtx;
  std::vector<std::uint8_t> m_imageArray;

  // Glyph-id counters (set by the cmap steps).
  std::uint32_t m_firstSingleByteGlyphId = 0;
  std::uint32_t m_lastSingleByteGlyphId = 0;
  std::uint32_t m_singleByteGlyphCount = 0;
  std::uint32_t m_firstDoubleByteGlyphId = 0;
  std::uint32_t m_lastGlyphId = 0;
  std::uint32_t m_doubleByteGlyphCount = 0;

  unsigned m_lastWriteFailure = 0;

  friend class CTtfBuilderInspector;  // lets tests read the buffers
};
