#include "SjisUnicodeMap.h"

#include <cstring>
#include <memory>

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
// What a code that the converter does not know leaves in the converted text
// instead of its piece: no code point is this.
constexpr char32_t Unconverted = 0xFFFFFFFF;

// One or two code points and the separator.
constexpr std::size_t MaxUnitsPerCode = 3;

// The whole table in one pass of the converter over every code: one
// conversion per code would cost more than the rest of the Unicode edition
// together. Both buffers are sized once and filled as they go, never
// cleared first.
UnicodeCharacters ReadEveryCode() {
  UnicodeCharacters characters;
  // WCHAR_T is glibc's own form of a code point (four bytes in this
  // machine's byte order), which the Shift_JIS X0213 module converts into
  // directly, without a second step.
  CIconv converter("WCHAR_T", "SHIFT_JISX0213");
  if (!converter.IsOpen()) return characters;

  std::size_t codeCount = 0;
  std::size_t textLength = 0;
  for (const SjisCodeRange& range : SjisCodeRanges) {
    const std::size_t codes = std::size_t{range.end} - range.start + 1;
    codeCount += codes;
    textLength += codes * (range.start >= 0x100 ? 3 : 2);
  }
  const std::unique_ptr<char[]> text(new char[textLength]);
  char* put = text.get();
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      if (code >= 0x100) *put++ = static_cast<char>(code >> 8);
      *put++ = static_cast<char>(code & 0xFF);
      *put++ = Separator;
    }
  }

  const std::size_t unitCapacity = MaxUnitsPerCode * codeCount;
  const std::unique_ptr<char32_t[]> units(new char32_t[unitCapacity]);
  const char* in = text.get();
  std::size_t inLeft = textLength;
  char* out = reinterpret_cast<char*>(units.get());
  std::size_t outLeft = sizeof(char32_t) * unitCapacity;
  auto putUnit = [&](char32_t unit) {
    std::memcpy(out, &unit, sizeof unit);
    out += sizeof unit;
    outLeft -= sizeof unit;
  };
  for (;;) {
    const CIconv::Stop stop = converter.ConvertSome(&in, &inLeft, &out, &outLeft);
    if (stop == CIconv::Stop::Done || stop == CIconv::Stop::OutputFull) break;
    // A code the converter does not know: it gives no character. The
    // converter stopped at its first byte; it goes on after its separator.
    const void* separator = std::memchr(in, Separator, inLeft);
    if (separator == nullptr || outLeft < 2 * sizeof(char32_t)) break;
    const auto skipped = static_cast<std::size_t>(static_cast<const char*>(separator) - in) + 1;
    in += skipped;
    inLeft -= skipped;
    putUnit(Unconverted);
    putUnit(static_cast<char32_t>(Separator));
  }
  converter.ConvertSome(nullptr, nullptr, &out, &outLeft);

  characters.reserve(codeCount + std::size(AddedReadings));
  const char32_t* unit = units.get();
  const char32_t* const unitsEnd = reinterpret_cast<const char32_t*>(out);
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end && unit != unitsEnd; ++code) {
      const char32_t* const piece = unit;
      while (unit != unitsEnd && *unit != static_cast<char32_t>(Separator)) ++unit;
      const auto length = static_cast<std::size_t>(unit - piece);
      if (unit != unitsEnd) ++unit;
      if ((length == 1 || length == 2) && piece[0] != Unconverted) {
        characters.push_back({static_cast<std::uint16_t>(code), piece[0], length == 2 ? piece[1] : U'\0'});
      }
    }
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
