// Pictures of drawn text as sets of ink pixels, and the picture that the
// BDF bitmaps of a line must give, compared wherever the line lies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "UnicodeFonts.h"
#include "app/charset/SjisUnicodeMap.h"

namespace unicode_test {

struct InkPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> ink;  // 1 for ink

  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height && ink[static_cast<std::size_t>(y) * width + x];
  }
};

// What the Shinonome BDF files hold for the characters of `codePoints`.
inline std::vector<const ExpectedGlyph*> ShinonomeGlyphsOf(const std::u32string& codePoints) {
  std::map<char32_t, std::uint16_t> codeOf;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.second == 0) codeOf.emplace(character.first, character.sjisCode);
  }
  std::vector<const ExpectedGlyph*> glyphs;
  for (char32_t codePoint : codePoints) {
    const auto& known = Fonts().shinonomeGlyphs;
    auto found = known.find(codeOf.at(codePoint));
    if (found == known.end()) {
      ADD_FAILURE() << "Shinonome has no glyph for U+" << std::hex << static_cast<unsigned>(codePoint);
      continue;
    }
    glyphs.push_back(&found->second);
  }
  return glyphs;
}

// The glyphs side by side, each cell as wide as its glyph, in 12 rows.
inline InkPicture ExpectedLine(const std::vector<const ExpectedGlyph*>& glyphs) {
  InkPicture picture;
  for (const ExpectedGlyph* glyph : glyphs) picture.width += glyph->width;
  picture.height = 12;
  picture.ink.assign(static_cast<std::size_t>(picture.width) * 12, 0);
  int left = 0;
  for (const ExpectedGlyph* glyph : glyphs) {
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < glyph->width; ++x) picture.ink[y * picture.width + left + x] = glyph->Ink(x, y);
    }
    left += glyph->width;
  }
  return picture;
}

// The picture cut to its ink's bounding box.
inline InkPicture Trimmed(const InkPicture& picture) {
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!picture.At(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  InkPicture trimmed;
  if (right < 0) return trimmed;
  trimmed.width = right - left + 1;
  trimmed.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) trimmed.ink.push_back(picture.At(x, y));
  }
  return trimmed;
}

// Each pixel as a k x k square.
inline InkPicture Enlarged(const InkPicture& picture, int k) {
  InkPicture enlarged{picture.width * k, picture.height * k, {}};
  for (int y = 0; y < enlarged.height; ++y) {
    for (int x = 0; x < enlarged.width; ++x) enlarged.ink.push_back(picture.At(x / k, y / k));
  }
  return enlarged;
}

inline std::string Text(const InkPicture& picture) {
  std::string text = "\n";
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) text += picture.At(x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace unicode_test
