#include "TtfBuilder.h"

#include <stdexcept>

CTtfBuilder::CTtfBuilder() = default;

// The growable arrays free their storage with the builder.
CTtfBuilder::~CTtfBuilder() = default;

// Every step zero-fills its own table before setting it. The glyph numbering
// of the cmap step sizes the counts, the metrics and the strikes, and the
// image blocks EBLC places size the image array: the order below is fixed,
// and the types show it.
void CTtfBuilder::Prepare(const FontEdition& edition) {
  m_edition = edition;
  PrepareHead(edition.em);
  PrepareHhea(edition.em);
  PrepareVhea(edition.em);
  PrepareMaxp();
  PreparePost(edition.em);
  PrepareName(edition);  // header, records and string storage
  m_numbering = PrepareCmap(edition.verticalForms.size());
  PrepareVerticalForms(m_numbering);        // the glyph each form's code leads to
  PrepareGlyphCounts(m_numbering);          // numGlyphs into maxp, hhea and vhea
  PrepareMetrics(m_numbering, edition.em);  // a default hmtx and vmtx entry per glyph
  m_imageBlocks = PrepareEblc(m_numbering);
  PrepareEbsc();
  PrepareEbdt(m_imageBlocks);  // the EBDT header and the blank image array
  m_glyphPlaced.assign(m_numbering.NumGlyphs(), false);
}

void CTtfBuilder::SetFontSize(const FontSize& size) {
  if (size.pixels != m_edition.size.pixels) throw std::invalid_argument("a font size of other pixels");
  if (size == m_edition.size) return;
  m_edition.size = size;
  m_edition.em = m_edition.HasOutlines() ? PixelEm(OutlineUnitsPerPixel, size) : BitmapEmFor(size);
  // The steps that read the em or the ascent; the image blocks stay where
  // they are, since the images keep their size.
  PrepareHead(m_edition.em);
  PrepareHhea(m_edition.em);
  PrepareVhea(m_edition.em);
  PreparePost(m_edition.em);
  PrepareGlyphCounts(m_numbering);
  m_imageBlocks = PrepareEblc(m_numbering);
  PrepareEbsc();
}

// The character map of the glyphs placed comes first: the Unicode cmap
// subtables, the OS/2 ranges and the GSUB ligatures are made of it.
void CTtfBuilder::LayOutPlacedGlyphTables(PlacedGlyphTables& placed) const {
  placed.unicodeGlyphs = MapPlacedCharacters();
  LayOutCmap(placed);  // the encoding records and the Unicode subtables
  LayOutOs2(placed);
  if (m_edition.Lists(MakeTag("GSUB"))) LayOutGsub(placed);
  if (m_edition.HasOutlines()) LayOutOutlines(placed);
}
