// sjis-unicode-table: the Unicode reading of every Shift_JIS X0213 code of
// the font, as the system's converter (glibc's SHIFT_JISX0213, the one the
// font test and the text renderer use) gives it, written out as the rows of
// a C++ array for the program to build in. scripts/unicode-readings runs it
// to renew app/charset/SjisUnicodeCharacters.inc, which is then committed:
// the build never runs it, so the font does not depend on the converter of
// the machine that builds it. A test compares the table with the converter
// of the machine that runs the tests.
//
// usage: sjis-unicode-table OUTPUT
#include <gnu/libc-version.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Iconv.h"
#include "TableFile.h"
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

// The converter's reading of every code of the ranges, in code order, then
// the added ones. A code the converter does not know gives no character, nor
// does one that it reads as more than two code points (none does).
bool ReadEveryCode(std::vector<UnicodeCharacter>* characters) {
  // WCHAR_T is glibc's own form of a code point, four bytes in this
  // machine's byte order.
  CIconv converter("WCHAR_T", "SHIFT_JISX0213");
  if (!converter.IsOpen()) return false;
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      std::string bytes;
      if (code >= 0x100) bytes += static_cast<char>(code >> 8);
      bytes += static_cast<char>(code & 0xFF);
      std::string units;
      if (!converter.Convert(bytes, &units)) continue;
      char32_t codePoints[2] = {};
      if (units.empty() || units.size() > sizeof codePoints || units.size() % sizeof(char32_t) != 0) continue;
      std::memcpy(codePoints, units.data(), units.size());
      characters->push_back({static_cast<std::uint16_t>(code), codePoints[0], codePoints[1]});
    }
  }
  characters->insert(characters->end(), std::begin(AddedReadings), std::end(AddedReadings));
  return true;
}

// The rows: ascending by code point, so that the font's character map is
// read off in one pass; a code point's readings keep the order above, since
// its first reading with a glyph is the one the map keeps. The
// two-code-point characters, which the map does not hold, are ordered by
// their first code point too.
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
  std::vector<UnicodeCharacter> characters;
  // Without the converter there would be no table worth building in.
  if (!ReadEveryCode(&characters)) {
    std::fprintf(stderr,
                 "sjis-unicode-table: the system has no SHIFT_JISX0213 converter (glibc's gconv modules)\n");
    return 1;
  }
  const std::string text =
      std::string(
          "// Made by scripts/unicode-readings (sjis-unicode-table) from the SHIFT_JISX0213\n"
          "// converter of glibc ") +
      gnu_get_libc_version() + "; not to be edited by hand.\n" + Rows(characters);
  if (!WriteTableFile(argv[1], text)) {
    std::fprintf(stderr, "sjis-unicode-table: %s: %s\n", argv[1], std::strerror(errno));
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
