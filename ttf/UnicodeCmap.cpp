// cmap of the Unicode edition. The Shift_JIS subtables travel unchanged, so
// a program that read the default font's map reads the same glyph ids here.
#include "UnicodeCmap.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {

// A format-4 segment either maps its codes through idDelta alone (a run of
// consecutive code points with consecutive glyph ids) or reads them from the
// glyph id array. JIS orders its kanji by reading, Unicode by radical, so
// most runs are a code point or two long, with short holes between them.
struct Format4Segment {
  std::uint16_t startCode;
  std::uint16_t endCode;
  std::uint16_t idDelta;
  bool viaGlyphIdArray;
  std::size_t arrayStart;  // index into the glyph id array
};

// A segment costs 8 bytes in the four arrays; a code point in the glyph id
// array costs 2. A run longer than 4 code points gets a segment of its own;
// a shorter one, with the hole before it, joins the array of the segment
// before it when that costs no more than a segment of its own.
constexpr std::uint32_t SegmentBytes = 8;
constexpr std::uint32_t ArrayEntryBytes = 2;

std::uint16_t DeltaOf(const CodePointGlyph& entry) {
  return static_cast<std::uint16_t>(entry.glyphId - entry.codePoint);  // modulo 2^16
}

struct DeltaRun {
  std::size_t first;  // indices into the mapping, inclusive
  std::size_t last;
};

// The run of consecutive code points with consecutive glyph ids that starts
// at `first`.
DeltaRun DeltaRunFrom(std::span<const CodePointGlyph> bmp, std::size_t first) {
  std::size_t last = first;
  while (last + 1 < bmp.size() && bmp[last + 1].codePoint == bmp[last].codePoint + 1 &&
         DeltaOf(bmp[last + 1]) == DeltaOf(bmp[first])) {
    ++last;
  }
  return {first, last};
}

class Format4Layout {
 public:
  explicit Format4Layout(std::span<const CodePointGlyph> bmp) : m_bmp(bmp) {
    // Room for a segment per run is far more than needed; for an array entry
    // per code point and its holes about right.
    m_segments.reserve(bmp.size() / 8 + 1);
    m_glyphIdArray.reserve(bmp.size() + bmp.size() / 2);
    for (std::size_t first = 0; first < bmp.size();) {
      const DeltaRun run = DeltaRunFrom(bmp, first);
      Add(run);
      first = run.last + 1;
    }
    Close();
    // The closing segment maps 0xFFFF to (0xFFFF + 1) mod 2^16, glyph 0.
    m_segments.push_back({0xFFFF, 0xFFFF, 1, false, 0});
  }

  const std::vector<Format4Segment>& Segments() const { return m_segments; }
  const std::vector<std::uint16_t>& GlyphIdArray() const { return m_glyphIdArray; }

 private:
  std::uint32_t CodePoint(std::size_t index) const { return m_bmp[index].codePoint; }

  void Add(const DeltaRun& run) {
    const std::uint32_t runLength = static_cast<std::uint32_t>(run.last - run.first + 1);
    if (ArrayEntryBytes * runLength > SegmentBytes) {
      // Cheaper as a segment of its own than as entries of the array.
      Close();
      m_segments.push_back({static_cast<std::uint16_t>(CodePoint(run.first)),
                            static_cast<std::uint16_t>(CodePoint(run.last)), DeltaOf(m_bmp[run.first]), false,
                            0});
      return;
    }
    if (m_open) {
      const std::uint32_t hole = CodePoint(run.first) - CodePoint(m_openLast) - 1;
      if (ArrayEntryBytes * (hole + runLength) <= SegmentBytes) {
        m_openLast = run.last;
        ++m_openRuns;
        return;
      }
      Close();
    }
    m_open = true;
    m_openFirst = run.first;
    m_openLast = run.last;
    m_openRuns = 1;
  }

  void Close() {
    if (!m_open) return;
    m_open = false;
    const auto startCode = static_cast<std::uint16_t>(CodePoint(m_openFirst));
    const auto endCode = static_cast<std::uint16_t>(CodePoint(m_openLast));
    if (m_openRuns == 1) {
      m_segments.push_back({startCode, endCode, DeltaOf(m_bmp[m_openFirst]), false, 0});
      return;
    }
    m_segments.push_back({startCode, endCode, 0, true, m_glyphIdArray.size()});
    std::uint32_t next = startCode;
    for (std::size_t index = m_openFirst; index <= m_openLast; ++index) {
      for (; next < CodePoint(index); ++next) m_glyphIdArray.push_back(0);  // a hole: no glyph
      m_glyphIdArray.push_back(m_bmp[index].glyphId);
      ++next;
    }
  }

  std::span<const CodePointGlyph> m_bmp;
  std::vector<Format4Segment> m_segments;
  std::vector<std::uint16_t> m_glyphIdArray;
  bool m_open = false;
  std::size_t m_openFirst = 0;
  std::size_t m_openLast = 0;
  unsigned m_openRuns = 0;
};

constexpr std::uint32_t MaxFormat4Length = 0xFFFF;  // its length field has 16 bits

void CheckMapping(std::span<const CodePointGlyph> mapping) {
  for (std::size_t index = 0; index < mapping.size(); ++index) {
    if (mapping[index].glyphId == 0) throw std::invalid_argument("cmap: a code point maps to glyph 0");
    if (index > 0 && mapping[index].codePoint <= mapping[index - 1].codePoint) {
      throw std::invalid_argument("cmap: code points not ascending and distinct");
    }
  }
}

}  // namespace

namespace {

// The two subtables of a mapping already checked, which MakeUnicodeCmap
// checks once for both.
TableBuffer CheckedFormat4(std::span<const CodePointGlyph> mapping) {
  std::size_t bmpCount = 0;
  while (bmpCount < mapping.size() && mapping[bmpCount].codePoint < 0xFFFF) ++bmpCount;
  const Format4Layout layout(mapping.first(bmpCount));
  const std::vector<Format4Segment>& segments = layout.Segments();
  const std::uint32_t segCount = static_cast<std::uint32_t>(segments.size());
  const std::uint32_t length = static_cast<std::uint32_t>(
      sizeof(CmapFormat4Header) + ArrayEntryBytes * (4 * segCount + 1 + layout.GlyphIdArray().size()));
  if (length > MaxFormat4Length) throw std::length_error("cmap: the format-4 subtable exceeds 64 KiB");

  CmapFormat4Header head{};
  head.format = 4;
  head.length = static_cast<std::uint16_t>(length);
  head.language = 0;
  head.segCountX2 = static_cast<std::uint16_t>(2 * segCount);
  head.entrySelector = static_cast<std::uint16_t>(std::bit_width(segCount) - 1);  // segCount >= 1
  head.searchRange = static_cast<std::uint16_t>(2u << head.entrySelector);
  head.rangeShift = static_cast<std::uint16_t>(head.segCountX2 - head.searchRange);

  // Laid out in one buffer of the final length, each array at its place.
  TableBuffer subtable(length);
  std::memcpy(subtable.data(), &head, sizeof head);
  std::uint8_t* const endCodes = subtable.data() + sizeof head;
  std::uint8_t* const startCodes = endCodes + ArrayEntryBytes * (segCount + 1);  // after the reservedPad
  std::uint8_t* const idDeltas = startCodes + ArrayEntryBytes * segCount;
  std::uint8_t* const idRangeOffsets = idDeltas + ArrayEntryBytes * segCount;
  std::uint8_t* const glyphIdArray = idRangeOffsets + ArrayEntryBytes * segCount;
  PutBe16(endCodes + ArrayEntryBytes * segCount, 0);  // reservedPad
  for (std::uint32_t index = 0; index < segCount; ++index) {
    const Format4Segment& segment = segments[index];
    PutBe16(endCodes + ArrayEntryBytes * index, segment.endCode);
    PutBe16(startCodes + ArrayEntryBytes * index, segment.startCode);
    PutBe16(idDeltas + ArrayEntryBytes * index, segment.idDelta);
    // From this idRangeOffset element to the segment's first glyph id array
    // entry: the rest of the idRangeOffset array, then the entries before it.
    const std::size_t offset =
        segment.viaGlyphIdArray ? ArrayEntryBytes * (segCount - index + segment.arrayStart) : 0;
    PutBe16(idRangeOffsets + ArrayEntryBytes * index, static_cast<std::uint16_t>(offset));
  }
  const std::vector<std::uint16_t>& glyphIds = layout.GlyphIdArray();
  for (std::size_t index = 0; index < glyphIds.size(); ++index) {
    PutBe16(glyphIdArray + ArrayEntryBytes * index, glyphIds[index]);
  }
  return subtable;
}

TableBuffer CheckedFormat12(std::span<const CodePointGlyph> mapping) {
  // A group is a run of consecutive code points with consecutive glyph ids:
  // an entry that does not continue the one before it starts a group. The
  // groups are counted first, so the subtable is laid out in a buffer of its
  // final length, which touches no more memory than the table needs.
  auto continues = [&mapping](std::size_t index) {
    return mapping[index].codePoint == mapping[index - 1].codePoint + 1 &&
           mapping[index].glyphId == mapping[index - 1].glyphId + 1;
  };
  std::size_t groupCount = mapping.empty() ? 0 : 1;
  for (std::size_t index = 1; index < mapping.size(); ++index) groupCount += !continues(index);

  TableBuffer subtable(sizeof(CmapFormat12Header) + sizeof(SequentialMapGroup) * groupCount);
  std::uint8_t* group = subtable.data() + sizeof(CmapFormat12Header);
  for (std::size_t first = 0; first < mapping.size();) {
    std::size_t last = first;
    while (last + 1 < mapping.size() && continues(last + 1)) ++last;
    PutBe32(group + offsetof(SequentialMapGroup, startCharCode), mapping[first].codePoint);
    PutBe32(group + offsetof(SequentialMapGroup, endCharCode), mapping[last].codePoint);
    PutBe32(group + offsetof(SequentialMapGroup, startGlyphID), mapping[first].glyphId);
    group += sizeof(SequentialMapGroup);
    first = last + 1;
  }

  CmapFormat12Header header{};
  header.format = 12;
  header.reserved = 0;
  header.length = static_cast<std::uint32_t>(subtable.size());
  header.language = 0;
  header.numGroups = static_cast<std::uint32_t>(groupCount);
  std::memcpy(subtable.data(), &header, sizeof header);
  return subtable;
}

}  // namespace

TableBuffer SerializeCmapFormat4(std::span<const CodePointGlyph> mapping) {
  CheckMapping(mapping);
  return CheckedFormat4(mapping);
}

TableBuffer SerializeCmapFormat12(std::span<const CodePointGlyph> mapping) {
  CheckMapping(mapping);
  return CheckedFormat12(mapping);
}

UnicodeCmapPieces MakeUnicodeCmap(std::span<const std::uint8_t> format0Subtable,
                                  std::span<const std::uint8_t> sjisFormat4Subtable,
                                  std::span<const CodePointGlyph> mapping) {
  UnicodeCmapPieces pieces;
  pieces.format0 = format0Subtable;
  pieces.sjisFormat4 = sjisFormat4Subtable;
  CheckMapping(mapping);
  pieces.unicodeFormat4 = CheckedFormat4(mapping);
  pieces.unicodeFormat12 = CheckedFormat12(mapping);

  enum Subtable { Format0, SjisFormat4, UnicodeFormat4, UnicodeFormat12, SubtableCount };
  const std::size_t subtableSizes[SubtableCount] = {pieces.format0.size(), pieces.sjisFormat4.size(),
                                                    pieces.unicodeFormat4.size(),
                                                    pieces.unicodeFormat12.size()};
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
  for (std::span<const std::uint8_t> piece : pieces.InFileOrder())
    table.insert(table.end(), piece.begin(), piece.end());
  return table;
}
