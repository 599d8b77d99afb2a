// FontEdition: which font a conversion writes, as data.
//
// The builder is told the edition by Prepare and builds every table of it
// from the edition and its own state: the edition names the tables and their
// order in the file, the em every font-unit value is taken from, and the
// character sets the maps speak. A new edition is a new description here;
// a table that only it has is a new entry of its list and that table's own
// step.
#pragma once

#include <optional>
#include <span>

#include "FontMetrics.h"
#include "FontSize.h"
#include "OpenType.h"
#include "UnicodeCharacter.h"
#include "VerticalForms.h"

struct FontEdition {
  // The tags of the tables, in the order they lie in the file; the
  // directory lists them by tag.
  std::span<const Tag> tablesInFileOrder;
  EmMetrics em;
  // Set for the editions that map Unicode beside Shift_JIS: which text each
  // code stands for. Those of the characters whose code received a glyph
  // make the Unicode character maps, the names for Unicode readers, the
  // OS/2 ranges and the GSUB ligatures. The characters are read, not
  // copied: they must stay as they are until the font is written.
  std::optional<std::span<const UnicodeCharacter>> unicodeCharacters;
  // The characters that get a vertical form (VerticalForms.h), each a glyph
  // after the codes' in this order, reached through GSUB: empty unless the
  // edition lists GSUB. Read, not copied, like the characters.
  std::span<const VerticalForm> verticalForms;
  // The pixels of the images and their baseline (FontSize.h); the em above
  // is made for it.
  FontSize size = TwelveDots;

  bool MapsUnicode() const { return unicodeCharacters.has_value(); }
  bool HasOutlines() const;
  bool Lists(const Tag& tag) const;
};

// The font the converter has always written: Shift_JIS maps only.
FontEdition DefaultEdition(const FontSize& size = TwelveDots);
// The same font with Unicode character maps, names and ranges for those of
// the characters whose code received a glyph, a GSUB table for the
// two-code-point ones, and the vertical forms after the default font's
// glyphs. The default font's glyphs keep their ids and images.
FontEdition UnicodeEdition(std::span<const UnicodeCharacter> characters,
                           std::span<const VerticalForm> verticalForms, const FontSize& size = TwelveDots);
// The Unicode edition with a glyf outline for every glyph, traced from its
// image on the pixel em (PixelEm at OutlineUnitsPerPixel), beside the same strikes: for renderers that
// need outlines, at every size, and for the web.
FontEdition OutlineEdition(std::span<const UnicodeCharacter> characters,
                           std::span<const VerticalForm> verticalForms, const FontSize& size = TwelveDots);
// The outline edition without its strikes, for a web font: browsers drop
// them, and draw from the outlines alone.
FontEdition WebEdition(std::span<const UnicodeCharacter> characters,
                       std::span<const VerticalForm> verticalForms, const FontSize& size = TwelveDots);
