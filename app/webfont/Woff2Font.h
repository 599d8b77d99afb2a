// The web edition of a font: WOFF2, the compressed form that browsers load
// from a page, made by Google's woff2 library. It carries the outlines and
// leaves the bitmap strikes out: browsers draw web fonts from outlines only.
//
// A library of its own, so that only the programs that write WOFF2 load the
// encoder and Brotli.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Whether the sfnt has glyph outlines (a CFF table, or a glyf table with at
// least one contour, as maxp counts them), the only glyphs a browser draws
// from a web font. False for what is not an
// sfnt, or whose table directory runs past its end.
bool HasOutlines(std::span<const std::uint8_t> sfnt);

// The TrueType font as WOFF2, without its EBDT, EBLC and EBSC tables, at the
// encoder's default quality (its highest). None when the font has no
// outlines, when its table directory does not hold together, or when the
// encoder refuses it (glyf and loca must agree).
//
// The encoder reports on stderr (Debian builds it with its command-line
// tool's messages: "Compressed 1407 to 335." on every run, or why it
// failed). Nothing of it reaches the terminal: on failure its words go to
// `encoderMessage` (empty when it said nothing or never ran). While it runs,
// the process's stderr is the capture, so calls take turns.
std::optional<std::vector<std::uint8_t>> MakeWoff2(std::span<const std::uint8_t> sfnt,
                                                   std::string* encoderMessage = nullptr);
