// The web specimen: a page that shows the font test's sample and every row
// of both JIS X0213 planes in the font, at whole multiples of its 12 pixels,
// drawn from a web font that the page loads through @font-face.
#pragma once

#include <span>
#include <string>

#include "ttf/UnicodeCharacter.h"

// The page as UTF-8 HTML. `fontUrl` is where the page finds the font (a
// WOFF2 beside it, as a relative URL); `characters` are the Unicode readings
// of the font's Shift_JIS codes. A code without a reading shows as an
// ideographic space, so that every row keeps its 94 columns.
std::string SpecimenHtml(const std::string& fontUrl, std::span<const UnicodeCharacter> characters);

// The pixel sizes the page shows, each a whole multiple of the font's pixels.
inline constexpr unsigned SpecimenPixelSizes[] = {12, 24, 36};
