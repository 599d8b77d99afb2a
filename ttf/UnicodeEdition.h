// The Unicode edition of the font: the default font's tables, with a cmap,
// a name and an OS/2 table that also speak Unicode, and a GSUB table for the
// characters that Unicode writes as two code points. Everything else stays
// byte for byte as the default font has it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "FontDirectory.h"
#include "GsubTable.h"
#include "HeaderTables.h"
#include "TableBytes.h"
#include "UnicodeCharacter.h"
#include "UnicodeCmap.h"

struct UnicodeGlyphMap {
  std::vector<CodePointGlyph> characterMap;  // ascending code points
  std::vector<LigatureRule> ligatures;
};

// Gives each character the glyph of its Shift_JIS code: `glyphIds[i]` for
// `characters[i]`, 0 for a code without glyph. The characters may come in
// any order; in code point order the map is read off as they come. A
// character whose code has no glyph is left out; so is a code point that an
// earlier character already took. A two-code-point character becomes a ligature of the glyphs that the
// map gives its code points; it is left out when either has none, since a
// ligature on glyph 0 would join the base with any character that the font
// lacks.
// The ligatures see glyphs, not code points: where two code points share a
// glyph, both form the ligature. The combining semi-voiced mark is drawn by
// the spacing one's glyph, so a kana followed by the spacing U+309C also
// becomes the kana with the mark: the same sound, written the way text
// without the combining mark writes it, in one cell instead of two. The
// fixed glyph set has no other glyph that could stand for the mark.
UnicodeGlyphMap ResolveUnicodeCharacters(std::span<const UnicodeCharacter> characters,
                                         std::span<const std::uint16_t> glyphIds);

// The default font's tables as they go into the file.
struct DefaultCharacterTables {
  std::span<const std::uint8_t> cmap;  // its (1,0) and (3,2) subtables travel on
  std::span<const std::uint8_t> name;
  const Os2Table* os2;
};

struct UnicodeEditionTables {
  UnicodeCmapPieces cmap;  // its Shift_JIS subtables point into the default cmap
  TableBuffer name;
  Os2Table os2;
  TableBuffer gsub;
};

UnicodeEditionTables MakeUnicodeEditionTables(const DefaultCharacterTables& defaults,
                                              const UnicodeGlyphMap& glyphs);

// The Unicode edition's file from the default font's tables in file order:
// cmap, name and OS/2 replaced by their Unicode editions, GSUB added after
// cmap, every other table as it is.
std::vector<std::uint8_t> SerialiseUnicodeEdition(std::vector<FontTable> defaultTablesInFileOrder,
                                                  const UnicodeGlyphMap& glyphs);
