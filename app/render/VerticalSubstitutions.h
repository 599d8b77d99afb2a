// The vertical forms a font offers: the single substitutions of its GSUB
// vert feature, read from the table's bytes for the vertical preview.
//
// HarfBuzz would read them too, but linking it (with GLib and graphite2)
// into pellorin-cli costs every command, conversions included, some 0.8 MB
// of memory and 0.7 ms at start: more than the converter's memory goal
// leaves. What is read here is small: the feature list, the lookups it
// names, and their single substitutions (also inside extension lookups),
// every field checked against the table's end.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Glyph and substitute, ascending by glyph, one substitute per glyph (the
// first lookup of the feature that has one). Any lookup of another type, or
// any part of the table that lies past its end or is not what it claims to
// be, gives nothing; a table that is not GSUB at all gives none.
std::vector<std::pair<std::uint16_t, std::uint16_t>> ReadVerticalSubstitutions(
    std::span<const std::uint8_t> gsub);
