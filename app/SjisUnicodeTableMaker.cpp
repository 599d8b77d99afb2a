// sjis-unicode-table: the Unicode reading of every Shift_JIS X0213 code of
// the font, as the system's converter (glibc's SHIFT_JISX0213, the one the
// font test and the text renderer use) gives it, written out as the rows of
// a C++ array for the program to build in. Run by the build, so the program
// carries the readings of the converter on the system it is built for; a
// test compares them with the converter again.
//
// usage: sjis-unicode-table OUTPUT
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Iconv.h"
#include "ttf/CmapTable.h"
#include "ttf/UnicodeCharacter.h"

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
// Codes per call of the converter: its text and its output stay in two
// small buffers, used again for every window, so the whole table costs no
// more fresh memory than the characters themselves.
constexpr std::size_t WindowCodes = 1024;

// Hands out the codes of the ranges in order, a window at a time.
class CodeWindows {
 public:
  bool AtEnd() const { return m_range == std::size(SjisCodeRanges); }
  // Up to `room` further codes into `codes`; returns how many.
  std::size_t Next(std::uint16_t* codes, std::size_t room) {
    std::size_t count = 0;
    while (count < room && !AtEnd()) {
      const std::uint32_t end = SjisCodeRanges[m_range].end;
      while (count < room && m_code <= end) codes[count++] = static_cast<std::uint16_t>(m_code++);
      if (m_code > end && ++m_range < std::size(SjisCodeRanges)) m_code = SjisCodeRanges[m_range].start;
    }
    return count;
  }

 private:
  std::size_t m_range = 0;
  std::uint32_t m_code = SjisCodeRanges[0].start;
};

// The whole table in a few passes of the converter over a window of codes
// each: one conversion per code would cost more than the rest of the
// Unicode edition together.
UnicodeCharacters ReadEveryCode() {
  UnicodeCharacters characters;
  // WCHAR_T is glibc's own form of a code point (four bytes in this
  // machine's byte order), which the Shift_JIS X0213 module converts into
  // directly, without a second step.
  CIconv converter("WCHAR_T", "SHIFT_JISX0213");
  if (!converter.IsOpen()) return characters;

  std::size_t codeCount = 0;
  for (const SjisCodeRange& range : SjisCodeRanges) codeCount += std::size_t{range.end} - range.start + 1;
  characters.reserve(codeCount + std::size(AddedReadings));

  std::uint16_t codes[WindowCodes];
  char text[3 * WindowCodes];  // a double-byte code and its separator
  char32_t units[MaxUnitsPerCode * WindowCodes];
  CodeWindows windows;
  while (!windows.AtEnd()) {
    const std::size_t count = windows.Next(codes, WindowCodes);
    char* put = text;
    for (std::size_t index = 0; index < count; ++index) {
      const std::uint16_t code = codes[index];
      if (code >= 0x100) *put++ = static_cast<char>(code >> 8);
      *put++ = static_cast<char>(code & 0xFF);
      *put++ = Separator;
    }

    // Every window starts and ends on a code boundary, so the converter's
    // state carries nothing from one to the next.
    const char* in = text;
    std::size_t inLeft = static_cast<std::size_t>(put - text);
    char* out = reinterpret_cast<char*>(units);
    std::size_t outLeft = sizeof units;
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

    // One piece per code, in the window's order; what the converter left
    // unread or unwritten gives no character.
    const char32_t* unit = units;
    const char32_t* const unitsEnd = reinterpret_cast<const char32_t*>(out);
    for (std::size_t index = 0; index < count && unit != unitsEnd; ++index) {
      const char32_t* const piece = unit;
      while (unit != unitsEnd && *unit != static_cast<char32_t>(Separator)) ++unit;
      if (unit == unitsEnd) break;  // cut off: cannot happen with the room given
      const auto length = static_cast<std::size_t>(unit - piece);
      ++unit;
      if ((length == 1 || length == 2) && piece[0] != Unconverted) {
        characters.push_back({codes[index], piece[0], length == 2 ? piece[1] : U'\0'});
      }
    }
  }
  characters.insert(characters.end(), std::begin(AddedReadings), std::end(AddedReadings));
  return characters;
}

// The rows: ascending by code point, so that the font's character map is
// read off in one pass; a code point's readings keep the order above (the
// converter's in code order, then the added ones), since its first reading
// with a glyph is the one the map keeps. The two-code-point characters, which
// the map does not hold, are ordered by their first code point too.
std::string Rows(std::vector<UnicodeCharacter> characters) {
  std::stable_sort(characters.begin(), characters.end(),
                   [](const UnicodeCharacter& a, const UnicodeCharacter& b) { return a.first < b.first; });
  std::string rows;
  char row[64];
  for (const UnicodeCharacter& character : characters) {
    std::snprintf(row, sizeof row, "{0x%04X, 0x%05X, 0x%04X},\n", unsigned{character.sjisCode},
                  static_cast<unsigned>(character.first), static_cast<unsigned>(character.second));
    rows += row;
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sjis-unicode-table OUTPUT\n");
    return 2;
  }
  UnicodeCharacters characters = ReadEveryCode();
  // Without the converter there would be no table worth building in.
  if (characters.size() <= std::size(AddedReadings)) {
    std::fprintf(stderr, "sjis-unicode-table: the system has no SHIFT_JISX0213 converter (glibc's gconv modules)\n");
    return 1;
  }
  const std::string text = "// Made by sjis-unicode-table from the system's SHIFT_JISX0213 converter.\n" + Rows(characters);
  std::FILE* output = std::fopen(argv[1], "w");
  if (output == nullptr) {
    std::fprintf(stderr, "sjis-unicode-table: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), output) == text.size();
  if (std::fclose(output) != 0 || !written) {
    std::fprintf(stderr, "sjis-unicode-table: %s: %s\n", argv[1], std::strerror(errno));
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
