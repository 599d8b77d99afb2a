// cmap: the code ranges the font covers, the glyph numbering, and the
// character map's subtables: format 0 for the single-byte codes (Macintosh,
// Roman) and format 4 for every code (Windows, ShiftJIS) in every edition;
// in the editions that map Unicode, beside them, a format-4 subtable for the
// Basic Multilingual Plane and a format-12 subtable for every code point,
// each reached from both the Unicode and the Windows platform. The Shift_JIS
// subtables are the same in every edition, so a program that read the
// default font's map reads the same glyph ids in the others.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "TtfBuilder.h"

// Single-byte codes 0x20..0x7E and 0xA0..0xDF; then for each lead byte, in
// ascending order, its trail bytes 0x40..0x7E and 0x80..0xFC.
// clang-format off
constexpr SjisCodeRange SjisCodeRanges[SjisCodeRangeCount] = {
    {0x0020, 0x007E}, {0x00A0, 0x00DF},
    {0x8140, 0x817E}, {0x8180, 0x81FC},
    {0x8240, 0x827E}, {0x8280, 0x82FC},
    {0x8340, 0x837E}, {0x8380, 0x83FC},
    {0x8440, 0x847E}, {0x8480, 0x84FC},
    {0x8540, 0x857E}, {0x8580, 0x85FC},
    {0x8640, 0x867E}, {0x8680, 0x86FC},
    {0x8740, 0x877E}, {0x8780, 0x87FC},
    {0x8840, 0x887E}, {0x8880, 0x88FC},
    {0x8940, 0x897E}, {0x8980, 0x89FC},
    {0x8A40, 0x8A7E}, {0x8A80, 0x8AFC},
    {0x8B40, 0x8B7E}, {0x8B80, 0x8BFC},
    {0x8C40, 0x8C7E}, {0x8C80, 0x8CFC},
    {0x8D40, 0x8D7E}, {0x8D80, 0x8DFC},
    {0x8E40, 0x8E7E}, {0x8E80, 0x8EFC},
    {0x8F40, 0x8F7E}, {0x8F80, 0x8FFC},
    {0x9040, 0x907E}, {0x9080, 0x90FC},
    {0x9140, 0x917E}, {0x9180, 0x91FC},
    {0x9240, 0x927E}, {0x9280, 0x92FC},
    {0x9340, 0x937E}, {0x9380, 0x93FC},
    {0x9440, 0x947E}, {0x9480, 0x94FC},
    {0x9540, 0x957E}, {0x9580, 0x95FC},
    {0x9640, 0x967E}, {0x9680, 0x96FC},
    {0x9740, 0x977E}, {0x9780, 0x97FC},
    {0x9840, 0x987E}, {0x9880, 0x98FC},
    {0x9940, 0x997E}, {0x9980, 0x99FC},
    {0x9A40, 0x9A7E}, {0x9A80, 0x9AFC},
    {0x9B40, 0x9B7E}, {0x9B80, 0x9BFC},
    {0x9C40, 0x9C7E}, {0x9C80, 0x9CFC},
    {0x9D40, 0x9D7E}, {0x9D80, 0x9DFC},
    {0x9E40, 0x9E7E}, {0x9E80, 0x9EFC},
    {0x9F40, 0x9F7E}, {0x9F80, 0x9FFC},
    {0xE040, 0xE07E}, {0xE080, 0xE0FC},
    {0xE140, 0xE17E}, {0xE180, 0xE1FC},
    {0xE240, 0xE27E}, {0xE280, 0xE2FC},
    {0xE340, 0xE37E}, {0xE380, 0xE3FC},
    {0xE440, 0xE47E}, {0xE480, 0xE4FC},
    {0xE540, 0xE57E}, {0xE580, 0xE5FC},
    {0xE640, 0xE67E}, {0xE680, 0xE6FC},
    {0xE740, 0xE77E}, {0xE780, 0xE7FC},
    {0xE840, 0xE87E}, {0xE880, 0xE8FC},
    {0xE940, 0xE97E}, {0xE980, 0xE9FC},
    {0xEA40, 0xEA7E}, {0xEA80, 0xEAFC},
    {0xEB40, 0xEB7E}, {0xEB80, 0xEBFC},
    {0xEC40, 0xEC7E}, {0xEC80, 0xECFC},
    {0xED40, 0xED7E}, {0xED80, 0xEDFC},
    {0xEE40, 0xEE7E}, {0xEE80, 0xEEFC},
    {0xEF40, 0xEF7E}, {0xEF80, 0xEFFC},
    {0xF040, 0xF07E}, {0xF080, 0xF0FC},
    {0xF140, 0xF17E}, {0xF180, 0xF1FC},
    {0xF240, 0xF27E}, {0xF280, 0xF2FC},
    {0xF340, 0xF37E}, {0xF380, 0xF3FC},
    {0xF440, 0xF47E}, {0xF480, 0xF4FC},
    {0xF540, 0xF57E}, {0xF580, 0xF5FC},
    {0xF640, 0xF67E}, {0xF680, 0xF6FC},
    {0xF740, 0xF77E}, {0xF780, 0xF7FC},
    {0xF840, 0xF87E}, {0xF880, 0xF8FC},
    {0xF940, 0xF97E}, {0xF980, 0xF9FC},
    {0xFA40, 0xFA7E}, {0xFA80, 0xFAFC},
    {0xFB40, 0xFB7E}, {0xFB80, 0xFBFC},
    {0xFC40, 0xFC7E}, {0xFC80, 0xFCFC},
};
// clang-format on

namespace {

// Entries 0 and 1 are the single-byte ranges; no other entry holds a code
// below 0x100.
constexpr unsigned SingleByteRangeCount = 2;

// The lead bytes 0x81..0x9F come before 0xE0..0xFC.
constexpr unsigned LowLeadByteCount = 0x9F - 0x81 + 1;

// Entry `entry` of the code ranges as the rule gives it: after the two
// single-byte entries, two per lead byte, 0x81..0x9F and then 0xE0..0xFC.
constexpr SjisCodeRange CodeRangeByRule(unsigned entry) {
  if (entry == 0) return {0x0020, 0x007E};
  if (entry == 1) return {0x00A0, 0x00DF};
  const unsigned leadIndex = (entry - SingleByteRangeCount) / 2;
  const unsigned lead =
      leadIndex < LowLeadByteCount ? 0x81 + leadIndex : 0xE0 + (leadIndex - LowLeadByteCount);
  const bool lowTrailBytes = entry % 2 == 0;
  const unsigned firstTrail = lowTrailBytes ? 0x40 : 0x80;
  const unsigned lastTrail = lowTrailBytes ? 0x7E : 0xFC;
  return {static_cast<std::uint16_t>(lead << 8 | firstTrail),
          static_cast<std::uint16_t>(lead << 8 | lastTrail)};
}

// The entry of the code ranges that can hold a double-byte code, by the same
// rule: -1 for a lead byte that has none. The trail byte may still lie
// outside the entry.
constexpr int CodeRangeEntryByRule(std::uint16_t code) {
  const unsigned lead = code >> 8;
  if (!IsSjisLeadByte(lead)) return -1;
  const unsigned leadIndex = lead <= 0x9F ? lead - 0x81 : LowLeadByteCount + (lead - 0xE0);
  return static_cast<int>(SingleByteRangeCount + 2 * leadIndex + ((code & 0xFF) >= 0x80 ? 1 : 0));
}

// The written-out table must be the rule's, and must keep the properties the
// steps below rely on: disjoint ascending entries, no 0xFFFF (the closing
// segment's code), and few enough single-byte codes for format 0's one-byte
// glyph ids.
constexpr bool CodeRangesFollowTheRule() {
  unsigned singleByteCodes = 0;
  for (unsigned entry = 0; entry < SjisCodeRangeCount; ++entry) {
    const SjisCodeRange range = SjisCodeRanges[entry];
    const SjisCodeRange expected = CodeRangeByRule(entry);
    if (range.start != expected.start || range.end != expected.end) return false;
    if (range.start > range.end || range.end == 0xFFFF) return false;
    if (entry > 0 && range.start <= SjisCodeRanges[entry - 1].end) return false;
    if ((entry < SingleByteRangeCount) != (range.end < 0x100)) return false;
    if (entry < SingleByteRangeCount) singleByteCodes += range.end - range.start + 1u;
  }
  return singleByteCodes <= 255;
}
static_assert(CodeRangesFollowTheRule());

// Every double-byte code of an entry is found in it by the rule.
constexpr bool CodesFindTheirEntryByRule() {
  for (unsigned entry = SingleByteRangeCount; entry < SjisCodeRangeCount; ++entry) {
    for (std::uint32_t code = SjisCodeRanges[entry].start; code <= SjisCodeRanges[entry].end; ++code) {
      if (CodeRangeEntryByRule(static_cast<std::uint16_t>(code)) != static_cast<int>(entry)) return false;
    }
  }
  return true;
}
static_assert(CodesFindTheirEntryByRule());
static_assert(CodeRangeByRule(SjisCodeRangeCount - 1).end == 0xFCFC);

constexpr std::uint32_t CodeCount(std::span<const SjisCodeRange> ranges) {
  std::uint32_t count = 0;
  for (const SjisCodeRange range : ranges) count += range.end - range.start + 1u;
  return count;
}
// Glyph 0 and one glyph per code of the ranges.
static_assert(1 + CodeCount(SjisCodeRanges) == FontGlyphCount);

// Numbers the single-byte glyphs from `firstGlyphId`, in table order, and
// returns the last id given.
std::uint16_t PrepareCmapFormat0(CmapFormat0& format0, std::uint16_t firstGlyphId) {
  format0 = CmapFormat0{};
  format0.format = 0;
  format0.length = sizeof(CmapFormat0);
  format0.language = 0;

  std::uint32_t glyphId = firstGlyphId;
  for (unsigned entry = 0; entry < SingleByteRangeCount; ++entry) {
    const SjisCodeRange range = SjisCodeRanges[entry];
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      format0.glyphIdArray[code] = static_cast<std::uint8_t>(glyphId);
      ++glyphId;
    }
  }
  return static_cast<std::uint16_t>(glyphId - 1);
}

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

// The mapping as the layouts take it.
void CheckCmapMapping(std::span<const CodePointGlyph> mapping) {
  for (std::size_t index = 0; index < mapping.size(); ++index) {
    if (mapping[index].glyphId == 0) throw std::invalid_argument("cmap: a code point maps to glyph 0");
    if (index > 0 && mapping[index].codePoint <= mapping[index - 1].codePoint) {
      throw std::invalid_argument("cmap: code points not ascending and distinct");
    }
  }
}

}  // namespace

CCmapFormat4Layout CCmapFormat4Layout::OfCodeRanges(std::span<const SjisCodeRange> ranges,
                                                    std::uint16_t firstGlyphId) {
  CCmapFormat4Layout layout;
  layout.m_segments.reserve(ranges.size() + 1);
  std::uint32_t glyphId = firstGlyphId;
  for (const SjisCodeRange range : ranges) {
    layout.m_segments.push_back(
        {range.start, range.end, static_cast<std::uint16_t>(glyphId - range.start), false, 0, 0, 0});
    glyphId += range.end - range.start + 1u;
  }
  layout.AddClosingSegment();
  return layout;
}

CCmapFormat4Layout CCmapFormat4Layout::OfMapping(std::span<const CodePointGlyph> mapping) {
  CheckCmapMapping(mapping);
  CCmapFormat4Layout layout;
  std::size_t bmpCount = 0;
  while (bmpCount < mapping.size() && mapping[bmpCount].codePoint < 0xFFFF) ++bmpCount;
  const std::span<const CodePointGlyph> bmp = mapping.first(bmpCount);
  layout.m_mapping = bmp;
  std::vector<Segment>& segments = layout.m_segments;

  // The array segment being gathered: from the entry `openFirst` to
  // `openLast`, made of `openRuns` runs.
  bool open = false;
  std::uint32_t openFirst = 0;
  std::uint32_t openLast = 0;
  unsigned openRuns = 0;
  std::uint32_t& glyphIdCount = layout.m_glyphIdCount;
  auto codePoint = [bmp](std::uint32_t index) { return static_cast<std::uint32_t>(bmp[index].codePoint); };
  auto close = [&] {
    if (!open) return;
    open = false;
    const auto startCode = static_cast<std::uint16_t>(codePoint(openFirst));
    const auto endCode = static_cast<std::uint16_t>(codePoint(openLast));
    if (openRuns == 1) {
      segments.push_back({startCode, endCode, DeltaOf(bmp[openFirst]), false, 0, 0, 0});
      return;
    }
    segments.push_back({startCode, endCode, 0, true, glyphIdCount, openFirst, openLast});
    glyphIdCount += std::uint32_t{endCode} - startCode + 1;  // the holes hold glyph 0
  };

  // Room for a segment per eight code points is about what the font needs.
  segments.reserve(bmp.size() / 8 + 2);
  ForEachRun(RunStartBits(bmp), bmp.size(), [&](std::size_t runFirst, std::size_t runLast) {
    const auto first = static_cast<std::uint32_t>(runFirst);
    const auto last = static_cast<std::uint32_t>(runLast);
    const std::uint32_t runLength = last - first + 1;
    if (ArrayEntryBytes * runLength > SegmentBytes) {
      // Cheaper as a segment of its own than as entries of the array.
      close();
      segments.push_back({static_cast<std::uint16_t>(codePoint(first)),
                          static_cast<std::uint16_t>(codePoint(last)), DeltaOf(bmp[first]), false, 0, 0, 0});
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
  layout.AddClosingSegment();
  if (layout.m_size > MaxFormat4Length) throw std::length_error("cmap: the format-4 subtable exceeds 64 KiB");
  return layout;
}

// The closing segment maps 0xFFFF to (0xFFFF + 1) mod 2^16, glyph 0. Every
// array holds an entry per segment, endCode one more: the reservedPad.
void CCmapFormat4Layout::AddClosingSegment() {
  m_segments.push_back({0xFFFF, 0xFFFF, 1, false, 0, 0, 0});
  m_size = sizeof(CmapFormat4Header) + ArrayEntryBytes * (4 * m_segments.size() + 1 + m_glyphIdCount);
}

void CCmapFormat4Layout::WriteTo(std::uint8_t* place) const {
  const auto segCount = static_cast<std::uint16_t>(m_segments.size());
  CmapFormat4Header header{};
  header.format = 4;
  header.length = static_cast<std::uint16_t>(m_size);
  header.language = 0;
  header.segCountX2 = static_cast<std::uint16_t>(2 * segCount);
  SetBinarySearchFields(header, segCount, static_cast<std::uint16_t>(ArrayEntryBytes));
  std::memcpy(place, &header, sizeof header);

  // Each array at its place; the reservedPad after endCode stays 0.
  std::uint8_t* const endCodes = place + sizeof header;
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
      PutBe16(entries + ArrayEntryBytes * (m_mapping[entry].codePoint - segment.startCode),
              m_mapping[entry].glyphId);
    }
  }
}

// A group is a run of consecutive code points with consecutive glyph ids.
CCmapFormat12Layout::CCmapFormat12Layout(std::span<const CodePointGlyph> mapping)
    : m_mapping(mapping), m_groupStarts(RunStartBits(mapping)), m_groupCount(CountRuns(m_groupStarts)) {
  CheckCmapMapping(mapping);
}

std::size_t CCmapFormat12Layout::Size() const {
  return sizeof(CmapFormat12Header) + sizeof(SequentialMapGroup) * m_groupCount;
}

void CCmapFormat12Layout::WriteTo(std::uint8_t* place) const {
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

// The subtables in the order they follow the encoding records.
enum CmapSubtable { Format0, ShiftJisFormat4, UnicodeFormat4, UnicodeFormat12, CmapSubtableCount };

struct CmapEncoding {
  PlatformEncoding encoding;
  CmapSubtable subtable;
};

// Every edition's: Macintosh Roman and Windows ShiftJIS.
constexpr CmapEncoding ShiftJisEncodings[] = {
    {MacintoshRoman, Format0},
    {WindowsShiftJis, ShiftJisFormat4},
};

// The editions that map Unicode reach the two Unicode subtables from both
// the Unicode and the Windows platform.
constexpr CmapEncoding UnicodeEncodings[] = {
    {UnicodeBmp, UnicodeFormat4},       {UnicodeFullRepertoire, UnicodeFormat12},
    {MacintoshRoman, Format0},          {WindowsUnicodeBmp, UnicodeFormat4},
    {WindowsShiftJis, ShiftJisFormat4}, {WindowsUnicodeFullRepertoire, UnicodeFormat12},
};

// Readers search the records in order of platform, then encoding.
template <std::size_t Count>
constexpr bool EncodingsAscend(const CmapEncoding (&encodings)[Count]) {
  for (std::size_t index = 1; index < Count; ++index) {
    if (!(encodings[index - 1].encoding < encodings[index].encoding)) return false;
  }
  return true;
}
// The same without the full-repertoire records: for a web font that maps no
// character, since OTS, which browsers run on every web font, refuses a
// format-12 subtable without groups.
constexpr CmapEncoding UnicodeBmpEncodings[] = {
    {UnicodeBmp, UnicodeFormat4},
    {MacintoshRoman, Format0},
    {WindowsUnicodeBmp, UnicodeFormat4},
    {WindowsShiftJis, ShiftJisFormat4},
};
static_assert(EncodingsAscend(ShiftJisEncodings) && EncodingsAscend(UnicodeEncodings) &&
              EncodingsAscend(UnicodeBmpEncodings));

}  // namespace

GlyphNumbering CTtfBuilder::PrepareCmap(std::size_t verticalFormCount) {
  GlyphNumbering numbering;
  numbering.firstSingleByteGlyphId = 1;
  numbering.lastSingleByteGlyphId = PrepareCmapFormat0(m_cmapFormat0, numbering.firstSingleByteGlyphId);
  numbering.firstDoubleByteGlyphId = static_cast<std::uint16_t>(numbering.lastSingleByteGlyphId + 1);
  // Counts from the first single-byte glyph over every range, the
  // single-byte ones included, so that segments 0 and 1 give the single-byte
  // codes the ids of format 0 and the double-byte glyphs take the ids after
  // them.
  m_sjisFormat4 = CCmapFormat4Layout::OfCodeRanges(SjisCodeRanges, numbering.firstSingleByteGlyphId);
  numbering.firstVerticalGlyphId =
      static_cast<std::uint16_t>(numbering.firstSingleByteGlyphId + CodeCount(SjisCodeRanges));
  // glyph ids are 16-bit, and 0xFFFF is no glyph id.
  if (numbering.firstVerticalGlyphId + verticalFormCount > 0xFFFF)
    throw std::length_error("more vertical forms than glyph ids");
  numbering.lastGlyphId = static_cast<std::uint16_t>(numbering.firstVerticalGlyphId + verticalFormCount - 1);
  return numbering;
}

// The header and the encoding records, then the subtables the records name,
// each once, in their order.
void CTtfBuilder::LayOutCmap(PlacedGlyphTables& placed) const {
  if (m_edition.MapsUnicode()) {
    const std::span<const CodePointGlyph> characterMap = placed.unicodeGlyphs.characterMap;
    placed.unicodeFormat4 = CCmapFormat4Layout::OfMapping(characterMap);
    placed.unicodeFormat12 = CCmapFormat12Layout(characterMap);
  }
  // The bitmap editions keep the records of the fonts already installed,
  // whatever they map.
  const bool fullRepertoire = !(m_edition.HasOutlines() && placed.unicodeGlyphs.characterMap.empty());
  const std::span<const CmapEncoding> encodings =
      !m_edition.MapsUnicode() ? std::span<const CmapEncoding>(ShiftJisEncodings)
      : fullRepertoire         ? std::span<const CmapEncoding>(UnicodeEncodings)
                               : std::span<const CmapEncoding>(UnicodeBmpEncodings);

  const CCmapFormat4Layout* const sjisFormat4 = &m_sjisFormat4;
  const CCmapFormat4Layout* const unicodeFormat4 = &placed.unicodeFormat4;
  const CCmapFormat12Layout* const unicodeFormat12 = &placed.unicodeFormat12;
  const TablePiece subtables[CmapSubtableCount] = {
      BytesOf(m_cmapFormat0),
      {sjisFormat4->Size(), [sjisFormat4](std::uint8_t* place) { sjisFormat4->WriteTo(place); }},
      {unicodeFormat4->Size(), [unicodeFormat4](std::uint8_t* place) { unicodeFormat4->WriteTo(place); }},
      {unicodeFormat12->Size(), [unicodeFormat12](std::uint8_t* place) { unicodeFormat12->WriteTo(place); }},
  };
  bool named[CmapSubtableCount] = {};
  for (const CmapEncoding& encoding : encodings) named[encoding.subtable] = true;

  std::uint32_t subtableOffsets[CmapSubtableCount] = {};
  std::uint32_t offset =
      static_cast<std::uint32_t>(sizeof(CmapHeader) + sizeof(EncodingRecord) * encodings.size());
  for (unsigned subtable = 0; subtable < CmapSubtableCount; ++subtable) {
    if (!named[subtable]) continue;
    subtableOffsets[subtable] = offset;
    offset += static_cast<std::uint32_t>(subtables[subtable].size);
  }

  CmapHeader header{};
  header.version = 0;
  header.numTables = static_cast<std::uint16_t>(encodings.size());
  TableBuffer& headerAndRecords = placed.cmapHeaderAndRecords;
  headerAndRecords.clear();
  AppendLayout(headerAndRecords, header);
  for (const CmapEncoding& encoding : encodings) {
    EncodingRecord record{};
    record.platformID = encoding.encoding.platformID;
    record.encodingID = encoding.encoding.encodingID;
    record.subtableOffset = subtableOffsets[encoding.subtable];
    AppendLayout(headerAndRecords, record);
  }

  placed.cmap = {std::span<const std::uint8_t>(headerAndRecords)};
  for (unsigned subtable = 0; subtable < CmapSubtableCount; ++subtable) {
    if (named[subtable]) placed.cmap.push_back(subtables[subtable]);
  }
}

// Reads the subtables as prepared. The closing segment is never examined, so
// 0xFFFF has no glyph. Before the first Prepare there are no segments and
// format 0 is all zero, so every code gives 0.
std::uint16_t CTtfBuilder::LookupGlyphId(std::uint16_t code) const {
  if (code < 0x100) return m_cmapFormat0.glyphIdArray[code];
  // Segment i of the Shift_JIS format 4 is entry i of the code ranges, so the
  // rule names the only segment that can hold the code; the segment's own
  // bounds say whether it does.
  const int entry = CodeRangeEntryByRule(code);
  const std::span<const CCmapFormat4Layout::Segment> segments = m_sjisFormat4.Segments();
  if (entry < 0 || static_cast<std::size_t>(entry) >= segments.size()) return 0;
  const CCmapFormat4Layout::Segment& segment = segments[static_cast<std::size_t>(entry)];
  if (code < segment.startCode || code > segment.endCode) return 0;
  return static_cast<std::uint16_t>(code + segment.idDelta);
}
