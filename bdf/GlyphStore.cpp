#include "GlyphStore.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/AfxCore.h"
#include "framework/File.h"
#include "res/Resource.h"

namespace {

// A line is read 255 bytes at a time; the 256th byte holds the NUL that ends
// the line when no CR or LF came within the bytes read.
constexpr unsigned LineReadSize = 255;

bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `line` starts with `word` (upper case), ignoring ASCII case.
bool StartsWithWord(const char* line, const char* word) {
  for (; *word; ++line, ++word) {
    if (AsciiUpper(*line) != *word) return false;
  }
  return true;
}

// The value of every byte as a digit of base up to 36, -1 for a non-digit.
constexpr std::array<std::int8_t, 256> DigitValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'z'; ++c) values[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'Z'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}();

template <unsigned base>
int DigitValue(char c) {
  int value = DigitValues[static_cast<unsigned char>(c)];
  return static_cast<unsigned>(value) < base ? value : -1;
}

// The C library's strtoul as it behaves where unsigned long is 32 bits: a
// magnitude beyond 32 bits saturates to 0xFFFFFFFF, a minus sign negates
// modulo 2^32, no digits give 0.
template <unsigned base>
std::uint32_t ParseUnsigned32(const char* text) {
  while (IsCSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && DigitValue<16>(text[2]) >= 0) {
    text += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (int digit; (digit = DigitValue<base>(*text)) >= 0; ++text) {
    value = value * base + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

// The bytes before the first CR or LF among the `got` bytes of `line`.
unsigned LineLength(const char (&line)[LineReadSize + 1], unsigned got) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: the buffer's 256 bytes are a whole number of
  // blocks, and bytes beyond `got` (left from earlier lines) can only yield a
  // position past `got`, which is clipped.
  static_assert(sizeof line % 16 == 0);
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (unsigned at = 0; at < got; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
    if (ends != 0) return std::min(got, at + static_cast<unsigned>(__builtin_ctz(ends)));
  }
  return got;
#else
  unsigned length = got;
  if (const void* lf = std::memchr(line, '\n', got))
    length = static_cast<unsigned>(static_cast<const char*>(lf) - line);
  if (const void* cr = std::memchr(line, '\r', length))
    length = static_cast<unsigned>(static_cast<const char*>(cr) - line);
  return length;
#endif
}

// Reads the next line into `line` as a NUL-terminated string and leaves the
// file just past the CR or LF that ended it. False at the end of the file.
bool ReadLine(CFile& file, char (&line)[LineReadSize + 1]) {
  unsigned got = file.Read(line, LineReadSize);
  if (got == 0) return false;
  unsigned length = LineLength(line, got);
  line[length] = '\0';
  // Past the line end, or, for a line cut at 255 bytes, past the byte after
  // the cut: that byte is passed over.
  file.Seek(static_cast<std::int64_t>(length) + 1 - got, CFile::current);
  return true;
}

}  // namespace

CGlyphStore::CGlyphStore() = default;

CGlyphStore::~CGlyphStore() = default;

const std::uint8_t* CGlyphStore::Find(std::uint16_t code) const {
  auto at = m_glyphs.find(code);
  return at == m_glyphs.end() ? nullptr : at->second.rows;
}

void CGlyphStore::StoreGlyph(std::uint16_t code, const std::uint8_t* rows) {
  // A repeated code overwrites the rows in place: the last glyph wins.
  // Files list their glyphs in ascending order, so the new entry's place is
  // usually the end and the hint saves the search.
  GlyphBitmap& glyph = m_glyphs.try_emplace(m_glyphs.end(), code)->second;
  glyph.code = code;
  std::memcpy(glyph.rows, rows, GlyphRowBytes);
}

bool CGlyphStore::LoadBdf(const std::string& fileName) {
  m_glyphs.clear();
  m_nodeArena.release();

  CFile file;
  int osError = 0;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite, &osError)) {
    AfxMessageBox(IDS_BDF_OPEN_FAILED, fileName, osError, MB_OK);
    return false;
  }

  bool inBitmap = false;
  unsigned rowByteIndex = 0;
  std::uint32_t currentCode = 0;  // set by ENCODING, kept from glyph to glyph
  std::uint8_t rows[GlyphRowBytes] = {};
  char line[LineReadSize + 1] = {};

  while (ReadLine(file, line)) {
    if (line[0] == '\0') continue;
    if (inBitmap) {
      std::uint32_t value = ParseUnsigned32<16>(line);
      rows[rowByteIndex] = static_cast<std::uint8_t>(value >> 8);
      rows[rowByteIndex + 1] = static_cast<std::uint8_t>(value);
      rowByteIndex += 2;
      if (rowByteIndex == GlyphRowBytes) {
        StoreGlyph(static_cast<std::uint16_t>(currentCode), rows);
        inBitmap = false;
      }
    } else if (StartsWithWord(line, "BITMAP") && line[6] == '\0') {
      inBitmap = true;
      rowByteIndex = 0;
    } else if (StartsWithWord(line, "ENCODING ")) {
      currentCode = ParseUnsigned32<10>(line + 9);
    }
  }
  file.Close();
  return true;
}
