#include "TtfBuilder.h"

CTtfBuilder::CTtfBuilder() = default;

// The growable arrays free their storage with the builder.
CTtfBuilder::~CTtfBuilder() = default;

// Every step zero-fills its own table before setting it. The glyph numbering
// of the cmap step sizes the counts, the metrics and the strikes, and the
// image blocks EBLC places size the image array: the order below is fixed,
// and the types show it.
void CTtfBuilder::Prepare() {
  m_unicodeCharacters.reset();
  m_glyphPlaced.reset();
  PrepareHead();
  PrepareHhea();
  PrepareVhea();
  PrepareMaxp();
  PreparePost();
  PrepareOs2();
  PrepareName();  // header, records and string storage
  m_numbering = PrepareCmap();
  PrepareGlyphCounts(m_numbering);  // numGlyphs into maxp, hhea and vhea
  PrepareMetrics(m_numbering);      // a default hmtx and vmtx entry per glyph
  m_imageBlocks = PrepareEblc(m_numbering);
  PrepareEbsc();
  PrepareEbdt(m_imageBlocks);  // the EBDT header and the blank image array
}
