#include "TtfBuilder.h"

CTtfBuilder::CTtfBuilder() = default;

// The growable arrays free their storage with the builder.
CTtfBuilder::~CTtfBuilder() = default;

// Every step zero-fills its own piece before setting it, and the later steps
// read back what the earlier ones stored: the glyph-id counters of the cmap
// steps, numGlyphs, the subtable lengths. So the order below is fixed.
void CTtfBuilder::Prepare() {
  PrepareFontDirectory();  // 1. offset table and the 13 tags
  PrepareHead();           // 2.
  PrepareHhea();           // 3.
  PrepareVhea();           // 4.
  PrepareMaxp();           // 5.
  PreparePost();           // 6.
  PrepareOs2();            // 7.
  PrepareName();           // 8. header, records and string storage
  PrepareCmapHead();       // 9. cmap header and the Macintosh encoding record
  PrepareCmapFormat0();    // 10. numbers the single-byte glyphs
  PrepareCmapFormat4();    // 11. numbers the double-byte glyphs
  PrepareGlyphCounts();    // 12. numGlyphs into maxp, hhea and vhea
  PrepareMetrics();        // 13. a default hmtx and vmtx entry per glyph
  PrepareEblc();           // 14. strikes, index blocks, image block bookkeeping
  PrepareEbsc();           // 15. the scaled sizes
  PrepareEbdt();           // 16. EBDT header and the blank image array
}

// The index of the highest set bit; 0 and 1 both give 0.
std::uint32_t CTtfBuilder::FloorLog2(std::uint32_t value) {
  for (std::uint32_t bit = 31; bit >= 1; --bit) {
    if (value & (std::uint32_t{1} << bit)) return bit;
  }
  return 0;
}
