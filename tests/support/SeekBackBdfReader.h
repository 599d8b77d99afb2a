// The BDF reader as it was first written, kept for the tests, the fuzz
// target and the benchmark to hold the reader against: every line is one
// CFile read of up to 255 bytes into a 256-byte buffer and one seek back to
// just past the line's CR or LF, and the line is then handled as a
// NUL-terminated string. Slow, and plainly right: the rules of a line can be
// read off these few steps.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bdf/GlyphStore.h"
#include "framework/File.h"

namespace seek_back {

using Rows = std::array<std::uint8_t, GlyphRowBytes>;
using Glyphs = std::map<std::uint16_t, Rows>;

inline bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool StartsWithWord(const char* line, const char* upperCaseWord) {
  for (; *upperCaseWord; ++line, ++upperCaseWord) {
    if (AsciiUpper(*line) != *upperCaseWord) return false;
  }
  return true;
}

inline int DigitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// strtoul where unsigned long is 32 bits.
inline std::uint32_t ParseUnsigned32(const char* text, unsigned base) {
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue(text[2], 16) >= 0) {
    text += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
    value = value * base + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  auto result = static_cast<std::uint32_t>(value);
  return negative ? 0u - result : result;
}

// Reads the next line into `line` and leaves the file just past the CR or LF
// that ended it, or past the byte after a line cut at 255 bytes.
inline bool ReadLine(CFile& file, char (&line)[256]) {
  unsigned got = file.Read(line, 255);
  if (got == 0) return false;
  unsigned length = 0;
  while (length < got && line[length] != '\r' && line[length] != '\n') ++length;
  line[length] = '\0';
  file.Seek(static_cast<std::int64_t>(length) + 1 - got, CFile::current);
  return true;
}

// False when the file cannot be opened; a failure after that throws
// CFileException, as LoadBdf does.
inline bool LoadBdf(const std::string& fileName, Glyphs& glyphs) {
  glyphs.clear();
  CFile file;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite)) return false;
  bool inBitmap = false;
  unsigned rowByteIndex = 0;
  std::uint32_t currentCode = 0;
  Rows rows{};
  char line[256] = {};
  while (ReadLine(file, line)) {
    if (line[0] == '\0') continue;
    if (inBitmap) {
      std::uint32_t value = ParseUnsigned32(line, 16);
      rows[rowByteIndex] = static_cast<std::uint8_t>(value >> 8);
      rows[rowByteIndex + 1] = static_cast<std::uint8_t>(value);
      rowByteIndex += 2;
      if (rowByteIndex == GlyphRowBytes) {
        glyphs[static_cast<std::uint16_t>(currentCode)] = rows;
        inBitmap = false;
      }
    } else if (StartsWithWord(line, "BITMAP") && line[6] == '\0') {
      inBitmap = true;
      rowByteIndex = 0;
    } else if (StartsWithWord(line, "ENCODING ")) {
      currentCode = ParseUnsigned32(line + 9, 10);
    }
  }
  file.Close();
  return true;
}

// The store's walk, and the reader's glyphs in code order, in one form to
// compare: a walk out of order differs from the ordered glyphs.
using Walked = std::vector<std::pair<std::uint16_t, Rows>>;

inline Walked Walk(const CGlyphStore& store) {
  Walked walked;
  for (const GlyphBitmap& glyph : store) {
    Rows rows;
    std::memcpy(rows.data(), glyph.rows, GlyphRowBytes);
    walked.emplace_back(glyph.code, rows);
  }
  return walked;
}

inline Walked InCodeOrder(const Glyphs& glyphs) {
  return Walked(glyphs.begin(), glyphs.end());
}

}  // namespace seek_back
