// What the Unicode characters of an edition come to in glyphs: the character
// map that the Unicode cmap subtables and OS/2 ranges are made of, and the
// ligatures of GSUB.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "CmapTable.h"
#include "GsubTable.h"
#include "UnicodeCharacter.h"

struct UnicodeGlyphMap {
  std::vector<CodePointGlyph> characterMap;  // ascending code points
  std::vector<LigatureRule> ligatures;
};

// Gives each character the glyph of its Shift_JIS code: `glyphIds[i]` for
// `characters[i]`, 0 for a code without glyph. The characters may come in
// any order; in code point order the map is read off as they come. A
// character whose code has no glyph is left out; so is a code point that an
// earlier character already took. A two-code-point character becomes a
// ligature of the glyphs that the map gives its code points; it is left out
// when either has none, since a ligature on glyph 0 would join the base with
// any character that the font lacks.
// The ligatures see glyphs, not code points: where two code points share a
// glyph, both form the ligature. The combining semi-voiced mark is drawn by
// the spacing one's glyph, so a kana followed by the spacing U+309C also
// becomes the kana with the mark: the same sound, written the way text
// without the combining mark writes it, in one cell instead of two. The
// fixed glyph set has no other glyph that could stand for the mark.
UnicodeGlyphMap ResolveUnicodeCharacters(std::span<const UnicodeCharacter> characters,
                                         std::span<const std::uint16_t> glyphIds);
