#include "SjisUnicodeMap.h"

#include <string>
#include <string_view>
#include <vector>

#include "Iconv.h"
#include "ttf/CmapTable.h"

namespace {

// Readings beside the converter's: the ASCII readings of the two JIS X0201
// Roman codes that differ from ASCII, and the combining semi-voiced mark,
// which JIS X0213 has no cell of (it only comes in the 14 kana that carry
// it): the spacing mark stands for it, so that the mark of those kana is a
// glyph of its own and a lone U+309A draws as the mark.
constexpr UnicodeCharacter AddedReadings[] = {
    {0x5C, U'\u005C', 0},    // the converter: U+00A5 YEN SIGN
    {0x7E, U'\u007E', 0},    // the converter: U+203E OVERLINE
    {0x814B, U'\u309A', 0},  // the converter: U+309C, the spacing mark
};

// Each code of the ranges, followed by a line feed: the converter reads a
// line feed as U+000A, which no code of the ranges gives, so the converted
// text splits back into one piece per code.
constexpr char Separator = '\n';
constexpr std::size_t ConversionWindow = 1024;

std::string EveryCodeSeparated(std::vector<std::uint16_t>* codes) {
  std::string text;
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      if (code >= 0x100) text += static_cast<char>(code >> 8);
      text += static_cast<char>(code & 0xFF);
      text += Separator;
      codes->push_back(static_cast<std::uint16_t>(code));
    }
  }
  return text;
}

char32_t CodePointAt(std::string_view ucs4, std::size_t at) {
  char32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(ucs4[at + i]);
  return value;
}

// The whole table in one pass of the converter per stretch of codes that it
// knows: one conversion per code would cost more than the rest of the
// Unicode edition together.
UnicodeCharacters ReadEveryCode() {
  UnicodeCharacters characters;
  // UCS-4BE: four bytes per code point, high byte first; glibc has it built
  // in, so only the Shift_JIS X0213 module is loaded.
  CIconv converter("UCS-4BE", "SHIFT_JISX0213");
  if (!converter.IsOpen()) return characters;
  std::vector<std::uint16_t> codes;
  const std::string text = EveryCodeSeparated(&codes);

  // Each stretch's output is split into the pieces of its codes at once:
  // four bytes per code point, each piece closed by the separator's U+000A.
  characters.reserve(codes.size() + std::size(AddedReadings));
  std::size_t codeIndex = 0;
  auto takePieces = [&](std::string_view ucs4) {
    std::size_t pieceStart = 0;
    for (std::size_t at = 0; at + 4 <= ucs4.size() && codeIndex < codes.size(); at += 4) {
      if (CodePointAt(ucs4, at) != static_cast<char32_t>(Separator)) continue;
      const std::size_t codePoints = (at - pieceStart) / 4;
      if (codePoints == 1 || codePoints == 2) {
        characters.push_back({codes[codeIndex], CodePointAt(ucs4, pieceStart),
                              codePoints == 2 ? CodePointAt(ucs4, pieceStart + 4) : U'\0'});
      }
      ++codeIndex;
      pieceStart = at + 4;
    }
  };

  std::string stretch;
  for (std::string_view rest = text; !rest.empty();) {
    // A window of whole codes at a time: the converter's output buffer is
    // sized by its input, and a code it does not know ends a call early.
    std::size_t windowEnd = rest.size();
    if (rest.size() > ConversionWindow) {
      const std::size_t lastSeparator = rest.rfind(Separator, ConversionWindow);
      if (lastSeparator != std::string_view::npos) windowEnd = lastSeparator + 1;
    }
    const std::string_view window = rest.substr(0, windowEnd);
    const std::size_t converted = converter.ConvertValidPrefix(window, &stretch);
    takePieces(stretch);
    rest.remove_prefix(converted);
    if (converted == window.size()) continue;
    // A code the converter does not know: it gives no character.
    const std::size_t separator = rest.find(Separator);
    if (separator == std::string_view::npos) break;
    rest.remove_prefix(separator + 1);
    ++codeIndex;
  }
  characters.insert(characters.end(), std::begin(AddedReadings), std::end(AddedReadings));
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
