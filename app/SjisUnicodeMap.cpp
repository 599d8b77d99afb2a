#include "SjisUnicodeMap.h"

#include <string>

#include "Iconv.h"
#include "ttf/CmapTable.h"

namespace {

// The ASCII readings of the two JIS X0201 Roman codes that differ from ASCII.
constexpr UnicodeCharacter AsciiReadings[] = {
    {0x5C, U'\u005C', 0},  // the converter: U+00A5 YEN SIGN
    {0x7E, U'\u007E', 0},  // the converter: U+203E OVERLINE
};

std::string CodeBytes(std::uint16_t code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

UnicodeCharacters ReadEveryCode() {
  UnicodeCharacters characters;
  // UTF-32BE: four bytes per code point, so one or two code points show as
  // four or eight bytes.
  CIconv converter("UTF-32BE", "SHIFT_JISX0213");
  if (!converter.IsOpen()) return characters;
  std::string utf32;
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      // Each code from a fresh state, flushed: a kana that could take a
      // combining mark comes out at once.
      if (!converter.Convert(CodeBytes(static_cast<std::uint16_t>(code)), &utf32)) continue;
      if (utf32.size() != 4 && utf32.size() != 8) continue;
      auto codePointAt = [&utf32](std::size_t at) {
        char32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(utf32[at + i]);
        return value;
      };
      characters.push_back(
          {static_cast<std::uint16_t>(code), codePointAt(0), utf32.size() == 8 ? codePointAt(4) : U'\0'});
    }
  }
  characters.insert(characters.end(), std::begin(AsciiReadings), std::end(AsciiReadings));
  return characters;
}

}  // namespace

const UnicodeCharacters& SjisX0213UnicodeCharacters() {
  static const UnicodeCharacters characters = ReadEveryCode();
  return characters;
}

UnicodeCharacters CharactersWithGlyphs(const UnicodeCharacters& all,
                                       const std::bitset<0x10000>& codeHasGlyph) {
  UnicodeCharacters characters;
  characters.reserve(all.size());
  for (const UnicodeCharacter& character : all) {
    if (codeHasGlyph[character.sjisCode]) characters.push_back(character);
  }
  return characters;
}
