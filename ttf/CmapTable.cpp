// cmap: the code ranges the font covers, the glyph numbering, and the two
// subtables: format 0 for the single-byte codes (Macintosh, Roman) and
// format 4 for every code (Windows, ShiftJIS).
#include <cstddef>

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

// Entry `entry` of the code ranges as the rule gives it: after the two
// single-byte entries, two per lead byte, 0x81..0x9F and then 0xE0..0xFC.
constexpr SjisCodeRange CodeRangeByRule(unsigned entry) {
  if (entry == 0) return {0x0020, 0x007E};
  if (entry == 1) return {0x00A0, 0x00DF};
  constexpr unsigned LowLeadByteCount = 0x9F - 0x81 + 1;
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
  constexpr unsigned LowLeadByteCount = 0x9F - 0x81 + 1;
  const unsigned lead = code >> 8;
  unsigned leadIndex = 0;
  if (lead >= 0x81 && lead <= 0x9F) {
    leadIndex = lead - 0x81;
  } else if (lead >= 0xE0 && lead <= 0xFC) {
    leadIndex = LowLeadByteCount + (lead - 0xE0);
  } else {
    return -1;
  }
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

// Glyph 0 and one glyph per code of the ranges.
constexpr std::uint32_t GlyphCountOfTheRanges() {
  std::uint32_t count = 1;
  for (const SjisCodeRange range : SjisCodeRanges) count += range.end - range.start + 1u;
  return count;
}
static_assert(GlyphCountOfTheRanges() == FontGlyphCount);

void PrepareCmapHead(CmapHead& head) {
  head.header.version = 0;
  head.header.numTables = CmapEncodingRecordCount;

  EncodingRecord& macintosh = head.encodingRecords[0];
  macintosh.platformID = 1;  // Macintosh
  macintosh.encodingID = 0;  // Roman
  macintosh.subtableOffset = offsetof(CmapTable, format0);

  EncodingRecord& windows = head.encodingRecords[1];
  windows.platformID = 3;  // Windows
  windows.encodingID = 2;  // ShiftJIS
  windows.subtableOffset = offsetof(CmapTable, format4);
}

// Numbers the single-byte glyphs from `firstGlyphId`, in table order, and
// returns the last id given.
std::uint16_t PrepareCmapFormat0(CmapFormat0& format0, std::uint16_t firstGlyphId) {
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

// One segment per code range, mapped through idDelta alone, then the closing
// 0xFFFF segment. Counts from `firstGlyphId` over every range, the
// single-byte ones included, so that segments 0 and 1 give the single-byte
// codes the ids of format 0 and the double-byte glyphs take the ids after
// them. Returns the last id given.
std::uint16_t PrepareCmapFormat4(CmapFormat4& format4, std::uint16_t firstGlyphId) {
  format4.format = 4;
  format4.length = sizeof(CmapFormat4);
  format4.language = 0;
  format4.segCountX2 = static_cast<std::uint16_t>(2 * Format4SegCount);
  format4.entrySelector = static_cast<std::uint16_t>(FloorLog2(Format4SegCount));
  format4.searchRange = static_cast<std::uint16_t>(2u << format4.entrySelector);
  format4.rangeShift = static_cast<std::uint16_t>(format4.segCountX2 - format4.searchRange);

  std::uint32_t glyphId = firstGlyphId;
  for (unsigned entry = 0; entry < SjisCodeRangeCount; ++entry) {
    const SjisCodeRange range = SjisCodeRanges[entry];
    format4.endCode[entry] = range.end;
    format4.startCode[entry] = range.start;
    format4.idDelta[entry] = static_cast<std::uint16_t>(glyphId - range.start);
    format4.idRangeOffset[entry] = 0;
    glyphId += range.end - range.start + 1u;
  }

  // The closing segment maps 0xFFFF to (0xFFFF + 1) mod 2^16, glyph 0.
  constexpr unsigned closing = Format4SegCount - 1;
  format4.endCode[closing] = 0xFFFF;
  format4.reservedPad = 0;
  format4.startCode[closing] = 0xFFFF;
  format4.idDelta[closing] = 1;
  format4.idRangeOffset[closing] = 0;
  return static_cast<std::uint16_t>(glyphId - 1);
}

}  // namespace

GlyphNumbering CTtfBuilder::PrepareCmap() {
  m_cmap = CmapTable{};
  PrepareCmapHead(m_cmap.head);
  GlyphNumbering numbering;
  numbering.firstSingleByteGlyphId = 1;
  numbering.lastSingleByteGlyphId = PrepareCmapFormat0(m_cmap.format0, numbering.firstSingleByteGlyphId);
  numbering.firstDoubleByteGlyphId = static_cast<std::uint16_t>(numbering.lastSingleByteGlyphId + 1);
  numbering.lastGlyphId = PrepareCmapFormat4(m_cmap.format4, numbering.firstSingleByteGlyphId);
  return numbering;
}

// Reads the subtables as stored. The closing segment is never examined, so
// 0xFFFF has no glyph. Before the first Prepare the subtables are all zero
// and every code gives 0.
std::uint16_t CTtfBuilder::LookupGlyphId(std::uint16_t code) const {
  if (code < 0x100) return m_cmap.format0.glyphIdArray[code];
  // Segment i of format 4 is entry i of the code ranges, so the rule names
  // the only segment that can hold the code; the segment's own bounds say
  // whether it does.
  const int segment = CodeRangeEntryByRule(code);
  if (segment < 0) return 0;
  const CmapFormat4& format4 = m_cmap.format4;
  if (code < format4.startCode[segment] || code > format4.endCode[segment]) return 0;
  return static_cast<std::uint16_t>(code + format4.idDelta[segment]);
}
