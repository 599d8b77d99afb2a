// glyf and loca: traced outlines as TrueType simple glyphs, and the index of
// where each glyph's record lies; with the figures of the outlines that head,
// maxp, hhea and hmtx carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GlyphOutline.h"
#include "OpenType.h"
#include "TableBytes.h"

// The start of every glyph record that has contours.
struct GlyphHeader {
  BeInt16 numberOfContours;
  BeInt16 xMin;
  BeInt16 yMin;
  BeInt16 xMax;
  BeInt16 yMax;
};
static_assert(sizeof(GlyphHeader) == 10);

// The flags of a simple glyph's points. A SAME bit without its SHORT bit
// means the coordinate does not move, and no byte is stored for it.
enum SimpleGlyphFlag : std::uint8_t {
  ON_CURVE_POINT = 0x01,
  X_SHORT_VECTOR = 0x02,
  Y_SHORT_VECTOR = 0x04,
  REPEAT_FLAG = 0x08,
  X_IS_SAME_OR_POSITIVE_X_SHORT_VECTOR = 0x10,
  Y_IS_SAME_OR_POSITIVE_Y_SHORT_VECTOR = 0x20,
};

// The largest record one outline can make: every point a flag of its own and
// two bytes for each coordinate.
constexpr std::size_t MaxSimpleGlyphBytes = sizeof(GlyphHeader) + sizeof(BeUint16) * MaxOutlineContours +
                                            sizeof(BeUint16) + MaxOutlinePoints * (1 + 2 * sizeof(BeInt16));

// A glyph's bounding box in font units, all zero for a glyph without
// contours. hmtx's left side bearing is xMin; the right side bearing is the
// advance less xMax.
struct GlyphExtents {
  std::int16_t xMin = 0;
  std::int16_t yMin = 0;
  std::int16_t xMax = 0;
  std::int16_t yMax = 0;
  friend bool operator==(const GlyphExtents&, const GlyphExtents&) = default;
};

GlyphExtents OutlineExtents(const GlyphOutline& outline);

// Writes the glyf record of `outline` at `place`, which has room for
// MaxSimpleGlyphBytes, and returns its length, without padding: 0 for an
// outline without contours, whose glyph has no record. The points are all on
// the curve, no instructions, the flags run-length coded where that is
// shorter.
std::size_t WriteSimpleGlyph(const GlyphOutline& outline, std::uint8_t* place);
// The same, with the outline's extents, found on the way, in `extents`.
std::size_t WriteSimpleGlyph(const GlyphOutline& outline, std::uint8_t* place, GlyphExtents& extents);

// head's indexToLocFormat.
enum class LocaFormat : std::int16_t { Short = 0, Long = 1 };

// The glyf and loca tables of a font and the figures of its outlines.
struct GlyfAndLoca {
  TableBuffer glyf;
  TableBuffer loca;
  LocaFormat indexToLocFormat = LocaFormat::Short;
  // head's xMin, yMin, xMax, yMax: over every glyph with contours.
  GlyphExtents fontExtents;
  // maxp's maxPoints and maxContours.
  std::uint16_t maxPoints = 0;
  std::uint16_t maxContours = 0;
  // Each glyph's box, in glyph id order.
  std::vector<GlyphExtents> glyphExtents;
};

// Takes the outlines in glyph id order and lays out glyf and loca. loca is
// short when every offset halved fits 16 bits, and the records then stand at
// even offsets; otherwise long, with the records at multiples of 4. Each
// record is written at its place in the finished glyf: at even offsets while
// the table may still be short, and from the record that makes it long at
// multiples of 4, the records before it moved there once (at most the 128
// KiB a short table has).
class CGlyfTableBuilder {
 public:
  // Makes room for the records of `glyphCount` glyphs of a typical pixel
  // font, so that the table is not moved while it grows.
  void Reserve(std::size_t glyphCount);
  void AddGlyph(const GlyphOutline& outline);
  // Takes the glyphs `later` was given, which follow this builder's in
  // glyph id order, as if they had been added here: the glyphs of a font
  // can be laid out in parts at once.
  void Append(const CGlyfTableBuilder& later);
  GlyfAndLoca Finish();

 private:
  void AddRecord(const std::uint8_t* record, std::size_t length);
  void AppendRecords(const CGlyfTableBuilder& later);
  void AddFigures(const GlyphExtents& extents, std::uint16_t points, std::uint16_t contours);
  void MoveRecordsToLongOffsets();

  // The records, each at its place; m_recordEnds[g] is where glyph g's
  // record ends, before padding.
  TableBuffer m_glyf;
  std::vector<std::uint32_t> m_recordStarts;
  std::vector<std::uint32_t> m_recordEnds;
  // glyf's length with every record at an even offset: what decides loca's
  // format.
  std::size_t m_shortLength = 0;
  bool m_long = false;
  GlyfAndLoca m_tables;
  std::uint8_t m_record[MaxSimpleGlyphBytes];
};
