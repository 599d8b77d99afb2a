// cmap of the Unicode edition. The Shift_JIS subtables travel unchanged, so
// a program that read the default font's map reads the same glyph ids here.
#include "UnicodeCmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

// A format-4 segment maps a run of consecutive code points with consecutive
// glyph ids through idDelta alone, or reads its codes from the glyph id
// array. JIS orders its kanji by reading, Unicode by radical, so most runs
// are a code point or two long, with short holes between them.
//
// A segment costs 8 bytes in the four arrays; a code point in the glyph id
// array costs 2. A run longer than 4 code points gets a segment of its own;
// a shorter one, with the hole before it, joins the array of the segment
// before it when that costs no more than a segment of its own.
constexpr std::uint32_t SegmentBytes = 8;
constexpr std::uint32_t ArrayEntryBytes = 2;
constexpr std::uint32_t MaxFormat4Length = 0xFFFF;  // its length field has 16 bits

std::uint16_t DeltaOf(const CodePointGlyph& entry) {
  return static_cast<std::uint16_t>(entry.glyphId - entry.codePoint);  // modulo 2^16
}

// The runs of consecutive code points with consecutive glyph ids, as one bit
// per entry that starts a run. The font's runs are mostly a code point or
// two long, so a loop that tested each entry for the end of its run would
// guess wrong about every other time; the bits are worked out without a
// branch and read a run at a time.
constexpr std::size_t WordBits = 64;

std::vector<std::uint64_t> RunStartBits(std::span<const CodePointGlyph> mapping) {
  std::vector<std::uint64_t> words((mapping.size() + WordBits - 1) / WordBits, 0);
  for (std::size_t word = 0; word < words.size(); ++word) {
    const std::size_t first = word * WordBits;
    const std::size_t end = std::min(first + WordBits, mapping.size());
    std::uint64_t bits = 0;
    for (std::size_t index = first; index < end; ++index) {
      const bool continues = index > 0 && mapping[index].codePoint == mapping[index - 1].codePoint + 1 &&
                             mapping[index].glyphId == mapping[index - 1].glyphId + 1;
      bits |= std::uint64_t{!continues} << (index - first);
    }
    words[word] = bits;
  }
  return words;
}

std::size_t CountRuns(const std::vector<std::uint64_t>& runStarts) {
  std::size_t count = 0;
  for (std::uint64_t word : runStarts) count += static_cast<std::size_t>(std::popcount(word));
  return count;
}

// Calls visit(first, last) for every run of the `size` entries in order,
// indices inclusive.
template <typename Visit>
void ForEachRun(const std::vector<std::uint64_t>& runStarts, std::size_t size, Visit visit) {
  std::size_t first = 0;
  bool started = false;
  for (std::size_t word = 0; word < runStarts.size(); ++word) {
    for (std::uint64_t bits = runStarts[word]; bits != 0; bits &= bits - 1) {
      const std::size_t start = word * WordBits + static_cast<std::size_t>(std::countr_zero(bits));
      if (started) visit(first, start - 1);
      first = start;
      started = true;
    }
  }
  if (started) visit(first, size - 1);
}

}  // namespace

void CheckCmapMapping(std::span<const CodePointGlyph> mapping) {
  for (std::size_t index = 0; index < mapping.size(); ++index) {
    if (mapping[index].glyphId == 0) throw std::invalid_argument("cmap: a code point maps to glyph 0");
    if (index > 0 && mapping[index].codePoint <= mapping[index - 1].codePoint) {
      throw std::invalid_argument("cmap: code points not ascending and distinct");
    }
  }
}

CmapFormat4Layout::CmapFormat4Layout(std::span<const CodePointGlyph> mapping) {
  std::size_t bmpCount = 0;
  while (bmpCount < mapping.size() && mapping[bmpCount].codePoint < 0xFFFF) ++bmpCount;
  m_bmp = mapping.first(bmpCount);

  // The array segment being gathered: from the entry `openFirst` to
  // `openLast`, made of `openRuns` runs.
  bool open = false;
  std::uint32_t openFirst = 0;
  std::uint32_t openLast = 0;
  unsigned openRuns = 0;
  std::uint32_t glyphIdCount = 0;
  auto codePoint = [this](std::uint32_t index) { return static_cast<std::uint32_t>(m_bmp[index].codePoint); };
  auto close = [&] {
    if (!open) return;
    open = false;
    const auto startCode = static_cast<std::uint16_t>(codePoint(openFirst));
    const auto endCode = static_cast<std::uint16_t>(codePoint(openLast));
    if (openRuns == 1) {
      m_segments.push_back({startCode, endCode, DeltaOf(m_bmp[openFirst]), false, 0, 0, 0});
      return;
    }
    m_segments.push_back({startCode, endCode, 0, true, glyphIdCount, openFirst, openLast});
    glyphIdCount += std::uint32_t{endCode} - startCode + 1;  // the holes hold glyph 0
  };

  // Room for a segment per eight code points is about what the font needs.
  m_segments.reserve(m_bmp.size() / 8 + 2);
  ForEachRun(RunStartBits(m_bmp), m_bmp.size(), [&](std::size_t runFirst, std::size_t runLast) {
    const auto first = static_cast<std::uint32_t>(runFirst);
    const auto last = static_cast<std::uint32_t>(runLast);
    const std::uint32_t runLength = last - first + 1;
    if (ArrayEntryBytes * runLength > SegmentBytes) {
      // Cheaper as a segment of its own than as entries of the array.
      close();
      m_segments.push_back({static_cast<std::uint16_t>(codePoint(first)),
                            static_cast<std::uint16_t>(codePoint(last)), DeltaOf(m_bmp[first]), false, 0, 0,
                            0});
    } else if (open &&
               ArrayEntryBytes * (codePoint(first) - codePoint(openLast) - 1 + runLength) <= SegmentBytes) {
      openLast = last;
      ++openRuns;
    } else {
      close();
      open = true;
      openFirst = first;
      openLast = last;
      openRuns = 1;
    }
  });
  close();
  // The closing segment maps 0xFFFF to (0xFFFF + 1) mod 2^16, glyph 0.
  m_segments.push_back({0xFFFF, 0xFFFF, 1, false, 0, 0, 0});

  m_size = sizeof(CmapFormat4Header) + ArrayEntryBytes * (4 * m_segments.size() + 1 + glyphIdCount);
  if (m_size > MaxFormat4Length) throw std::length_error("cmap: the format-4 subtable exceeds 64 KiB");
}

void CmapFormat4Layout::WriteTo(std::uint8_t* place) const {
  const auto segCount = static_cast<std::uint32_t>(m_segments.size());
  CmapFormat4Header head{};
  head.format = 4;
  head.length = static_cast<std::uint16_t>(m_size);
  head.language = 0;
  head.segCountX2 = static_cast<std::uint16_t>(2 * segCount);
  head.entrySelector = static_cast<std::uint16_t>(std::bit_width(segCount) - 1);  // segCount >= 1
  head.searchRange = static_cast<std::uint16_t>(2u << head.entrySelector);
  head.rangeShift = static_cast<std::uint16_t>(head.segCountX2 - head.searchRange);
  std::memcpy(place, &head, sizeof head);

  // Each array at its place; the reservedPad after endCode stays 0.
  std::uint8_t* const endCodes = place + sizeof head;
  std::uint8_t* const startCodes = endCodes + ArrayEntryBytes * (segCount + 1);
  std::uint8_t* const idDeltas = startCodes + ArrayEntryBytes * segCount;
  std::uint8_t* const idRangeOffsets = idDeltas + ArrayEntryBytes * segCount;
  std::uint8_t* const glyphIdArray = idRangeOffsets + ArrayEntryBytes * segCount;
  for (std::uint32_t index = 0; index < segCount; ++index) {
    const Segment& segment = m_segments[index];
    PutBe16(endCodes + ArrayEntryBytes * index, segment.endCode);
    PutBe16(startCodes + ArrayEntryBytes * index, segment.startCode);
    PutBe16(idDeltas + ArrayEntryBytes * index, segment.idDelta);
    if (!segment.viaGlyphIdArray) continue;
    // From this idRangeOffset element to the segment's first glyph id array
    // entry: the rest of the idRangeOffset array, then the entries before it.
    PutBe16(idRangeOffsets + ArrayEntryBytes * index,
            static_cast<std::uint16_t>(ArrayEntryBytes * (segCount - index + segment.arrayStart)));
    std::uint8_t* const entries = glyphIdArray + ArrayEntryBytes * segment.arrayStart;
    for (std::uint32_t entry = segment.firstIndex; entry <= segment.lastIndex; ++entry) {
      PutBe16(entries + ArrayEntryBytes * (m_bmp[entry].codePoint - segment.startCode), m_bmp[entry].glyphId);
    }
  }
}

// A group is a run of consecutive code points with consecutive glyph ids.
CmapFormat12Layout::CmapFormat12Layout(std::span<const CodePointGlyph> mapping)
    : m_mapping(mapping), m_groupStarts(RunStartBits(mapping)), m_groupCount(CountRuns(m_groupStarts)) {}

std::size_t CmapFormat12Layout::Size() const {
  return sizeof(CmapFormat12Header) + sizeof(SequentialMapGroup) * m_groupCount;
}

void CmapFormat12Layout::WriteTo(std::uint8_t* place) const {
  CmapFormat12Header header{};
  header.format = 12;
  header.reserved = 0;
  header.length = static_cast<std::uint32_t>(Size());
  header.language = 0;
  header.numGroups = static_cast<std::uint32_t>(m_groupCount);
  std::memcpy(place, &header, sizeof header);

  std::uint8_t* group = place + sizeof header;
  ForEachRun(m_groupStarts, m_mapping.size(), [&](std::size_t first, std::size_t last) {
    PutBe32(group + offsetof(SequentialMapGroup, startCharCode), m_mapping[first].codePoint);
    PutBe32(group + offsetof(SequentialMapGroup, endCharCode), m_mapping[last].codePoint);
    PutBe32(group + offsetof(SequentialMapGroup, startGlyphID), m_mapping[first].glyphId);
    group += sizeof(SequentialMapGroup);
  });
}

namespace {

template <typename Layout>
TableBuffer Laid(const Layout& layout) {
  TableBuffer subtable(layout.Size(), 0);
  layout.WriteTo(subtable.data());
  return subtable;
}

}  // namespace

TableBuffer SerializeCmapFormat4(std::span<const CodePointGlyph> mapping) {
  CheckCmapMapping(mapping);
  return Laid(CmapFormat4Layout(mapping));
}

TableBuffer SerializeCmapFormat12(std::span<const CodePointGlyph> mapping) {
  CheckCmapMapping(mapping);
  return Laid(CmapFormat12Layout(mapping));
}

std::vector<TablePiece> UnicodeCmapPieces::InFileOrder() const {
  return {
      std::span<const std::uint8_t>(headAndRecords),
      format0,
      sjisFormat4,
      {unicodeFormat4.Size(), [this](std::uint8_t* place) { unicodeFormat4.WriteTo(place); }},
      {unicodeFormat12.Size(), [this](std::uint8_t* place) { unicodeFormat12.WriteTo(place); }},
  };
}

UnicodeCmapPieces MakeUnicodeCmap(std::span<const std::uint8_t> format0Subtable,
                                  std::span<const std::uint8_t> sjisFormat4Subtable,
                                  std::span<const CodePointGlyph> mapping) {
  CheckCmapMapping(mapping);
  UnicodeCmapPieces pieces{
      {}, format0Subtable, sjisFormat4Subtable, CmapFormat4Layout(mapping), CmapFormat12Layout(mapping)};

  enum Subtable { Format0, SjisFormat4, UnicodeFormat4, UnicodeFormat12, SubtableCount };
  const std::size_t subtableSizes[SubtableCount] = {pieces.format0.size(), pieces.sjisFormat4.size(),
                                                    pieces.unicodeFormat4.Size(),
                                                    pieces.unicodeFormat12.Size()};
  struct Encoding {
    std::uint16_t platformID;
    std::uint16_t encodingID;
    Subtable subtable;
  };
  // Ascending by platform, then encoding, as readers that search the records
  // expect.
  constexpr Encoding Encodings[] = {
      {0, 3, UnicodeFormat4},    // Unicode, BMP
      {0, 4, UnicodeFormat12},   // Unicode, full repertoire
      {1, 0, Format0},           // Macintosh, Roman
      {3, 1, UnicodeFormat4},    // Windows, Unicode BMP
      {3, 2, SjisFormat4},       // Windows, ShiftJIS
      {3, 10, UnicodeFormat12},  // Windows, Unicode full repertoire
  };
  constexpr std::uint32_t EncodingCount = std::size(Encodings);

  std::uint32_t subtableOffsets[SubtableCount];
  std::uint32_t offset = sizeof(CmapHeader) + sizeof(EncodingRecord) * EncodingCount;
  for (unsigned subtable = 0; subtable < SubtableCount; ++subtable) {
    subtableOffsets[subtable] = offset;
    offset += static_cast<std::uint32_t>(subtableSizes[subtable]);
  }

  CmapHeader header{};
  header.version = 0;
  header.numTables = EncodingCount;
  AppendLayout(pieces.headAndRecords, header);
  for (const Encoding& encoding : Encodings) {
    EncodingRecord record{};
    record.platformID = encoding.platformID;
    record.encodingID = encoding.encodingID;
    record.subtableOffset = subtableOffsets[encoding.subtable];
    AppendLayout(pieces.headAndRecords, record);
  }
  return pieces;
}

TableBuffer SerializeUnicodeCmap(std::span<const std::uint8_t> format0Subtable,
                                 std::span<const std::uint8_t> sjisFormat4Subtable,
                                 std::span<const CodePointGlyph> mapping) {
  const UnicodeCmapPieces pieces = MakeUnicodeCmap(format0Subtable, sjisFormat4Subtable, mapping);
  TableBuffer table;
  for (const TablePiece& piece : pieces.InFileOrder()) AppendTablePiece(table, piece);
  return table;
}
