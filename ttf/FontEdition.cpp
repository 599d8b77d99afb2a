// The editions' descriptions.
#include "FontEdition.h"

#include <algorithm>

namespace {

// The default font's 13 tables in their file order.
constexpr Tag DefaultTables[] = {
    MakeTag("head"), MakeTag("hhea"), MakeTag("vhea"), MakeTag("maxp"), MakeTag("post"),
    MakeTag("OS/2"), MakeTag("name"), MakeTag("cmap"), MakeTag("hmtx"), MakeTag("vmtx"),
    MakeTag("EBLC"), MakeTag("EBSC"), MakeTag("EBDT"),
};

// The same, with GSUB after cmap.
constexpr Tag UnicodeTables[] = {
    MakeTag("head"), MakeTag("hhea"), MakeTag("vhea"), MakeTag("maxp"), MakeTag("post"),
    MakeTag("OS/2"), MakeTag("name"), MakeTag("cmap"), MakeTag("GSUB"), MakeTag("hmtx"),
    MakeTag("vmtx"), MakeTag("EBLC"), MakeTag("EBSC"), MakeTag("EBDT"),
};

// The Unicode edition's, with loca and glyf before the strikes.
constexpr Tag OutlineTables[] = {
    MakeTag("head"), MakeTag("hhea"), MakeTag("vhea"), MakeTag("maxp"), MakeTag("post"), MakeTag("OS/2"),
    MakeTag("name"), MakeTag("cmap"), MakeTag("GSUB"), MakeTag("hmtx"), MakeTag("vmtx"), MakeTag("loca"),
    MakeTag("glyf"), MakeTag("EBLC"), MakeTag("EBSC"), MakeTag("EBDT"),
};

// The same without the strikes: a web font, which browsers draw from its
// outlines only.
constexpr Tag WebTables[] = {
    MakeTag("head"), MakeTag("hhea"), MakeTag("vhea"), MakeTag("maxp"), MakeTag("post"),
    MakeTag("OS/2"), MakeTag("name"), MakeTag("cmap"), MakeTag("GSUB"), MakeTag("hmtx"),
    MakeTag("vmtx"), MakeTag("loca"), MakeTag("glyf"),
};

}  // namespace

// Compares whole tags one by one, so the position of a tag in the list, which sets the file order,
// has no effect on the answer. An empty list gives false.
bool FontEdition::Lists(const Tag& tag) const {
  return std::find(tablesInFileOrder.begin(), tablesInFileOrder.end(), tag) != tablesInFileOrder.end();
}

// Derived from the table list rather than kept as a flag, so the two cannot disagree: true for the
// lists with glyf (OutlineTables, WebTables), false for DefaultTables and UnicodeTables.
bool FontEdition::HasOutlines() const {
  return Lists(MakeTag("glyf"));
}

FontEdition DefaultEdition(const FontSize& size) {
  // The values go to the fields by position, so their order must follow the declaration of
  // FontEdition. nullopt marks that there is no character list at all, which is distinct from an
  // empty one; the vertical forms are empty, in step with a table list that has no GSUB.
  return {DefaultTables, BitmapEmFor(size), std::nullopt, {}, size};
}

FontEdition UnicodeEdition(std::span<const UnicodeCharacter> characters,
                           std::span<const VerticalForm> verticalForms, const FontSize& size) {
  return {UnicodeTables, BitmapEmFor(size), characters, verticalForms, size};
}

FontEdition OutlineEdition(std::span<const UnicodeCharacter> characters,
                           std::span<const VerticalForm> verticalForms, const FontSize& size) {
  // The em comes from OutlineUnitsPerPixel here, not from BitmapEmFor as in the editions without
  // glyf.
  return {OutlineTables, PixelEm(OutlineUnitsPerPixel, size), characters, verticalForms, size};
}

FontEdition WebEdition(std::span<const UnicodeCharacter> characters,
                       std::span<const VerticalForm> verticalForms, const FontSize& size) {
  // Takes the same em as OutlineEdition, so for one size the two differ only in their table lists:
  // here Lists(MakeTag("EBDT")) is false while HasOutlines() is true.
  return {WebTables, PixelEm(OutlineUnitsPerPixel, size), characters, verticalForms, size};
}
