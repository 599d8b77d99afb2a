#include "TtfBuilder.h"

CTtfBuilder::CTtfBuilder() = default;

// The growable arrays free their storage with the builder.
CTtfBuilder::~CTtfBuilder() = default;

// Every step zero-fills its own piece before setting it, and the later steps
// read back what the earlier ones stored: the glyph-id counters of the cmap
// steps, numGlyphs, the subtable lengths. So the order below is fixed.
void CTtfBuilder::Prepare() {
  PrepareHead();         // 1.
  PrepareHhea();         // 2.
  PrepareVhea();         // 3.
  PrepareMaxp();         // 4.
  PreparePost();         // 5.
  PrepareOs2();          // 6.
  PrepareName();         // 7. header, records and string storage
  PrepareCmapHead();     // 8. cmap header and the Macintosh encoding record
  PrepareCmapFormat0();  // 9. numbers the single-byte glyphs
  PrepareCmapFormat4();  // 10. numbers the double-byte glyphs
  PrepareGlyphCounts();  // 11. numGlyphs into maxp, hhea and vhea
  PrepareMetrics();      // 12. a default hmtx and vmtx entry per glyph
  PrepareEblc();         // 13. strikes, index blocks, image block bookkeeping
  PrepareEbsc();         // 14. the scaled sizes
  PrepareEbdt();         // 15. EBDT header and the blank image array
}
