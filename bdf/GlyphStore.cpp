#include "GlyphStore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/AfxCore.h"
#include "framework/File.h"
#include "res/Resource.h"

namespace {

// A line is at most 255 bytes; the 256th, when no CR or LF came before it, is
// passed over.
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

// The reader's unit is still the line as a 255-byte read would give it: the
// bytes up to the first CR or LF within the next 255, or all 255 when none
// comes, the byte after a line's last byte passed over either way. The file
// is read in large chunks instead, and each line is found and parsed where it
// lies in the chunk; the byte that is passed over receives the NUL that ends
// the line.
class CBdfLineReader {
 public:
  explicit CBdfLineReader(CFile& file) : m_file(file), m_buffer(new char[BufferSize]()) {
    m_at = m_end = m_buffer.get();
  }

  // The next line as a NUL-terminated string inside the buffer, valid until
  // the next call; nullptr at the end of the file.
  char* NextLine() {
    if (m_end - m_at <= static_cast<std::ptrdiff_t>(LineReadSize) && !m_atFileEnd) Refill();
    // Past the end by one after a last line without a line end.
    if (m_at >= m_end) return nullptr;
    unsigned got = static_cast<unsigned>(std::min<std::ptrdiff_t>(m_end - m_at, LineReadSize));
    char* line = m_at;
    unsigned length = LineLength(line, got);
    line[length] = '\0';
    m_at += length + 1;
    return line;
  }

 private:
  // A chunk as large as CFile's own buffer goes straight from the system into
  // this one. Before it stand the bytes of a line begun in the chunk before;
  // behind it, the NUL of a last line without a line end and the slack of the
  // sixteen-byte scan.
  static constexpr unsigned ChunkSize = 64 * 1024;
  static constexpr unsigned CarrySize = LineReadSize + 1;
  static constexpr unsigned BufferSize = CarrySize + ChunkSize + 1 + 16;

  // Keeps what is left of the chunk and reads the next one behind it. A read
  // gives fewer bytes than asked only at the end of the file.
  void Refill() {
    std::size_t kept = static_cast<std::size_t>(m_end - m_at);
    std::memmove(m_buffer.get(), m_at, kept);
    m_at = m_buffer.get();
    unsigned got = m_file.Read(m_at + kept, ChunkSize);
    m_end = m_at + kept + got;
    m_atFileEnd = got < ChunkSize;
    m_bytesRead += got;
    if (m_bytesRead > MaxBdfInputBytes) throw CFileException(EFBIG, m_file.GetFilePath());
  }

  // The bytes before the first CR or LF among the `got` bytes at `line`.
  static unsigned LineLength(const char* line, unsigned got) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: bytes beyond `got`, within the buffer's slack,
    // can only yield a position past `got`, which is clipped.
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

  CFile& m_file;
  std::unique_ptr<char[]> m_buffer;
  char* m_at;   // the start of the next line
  char* m_end;  // behind the last byte read
  bool m_atFileEnd = false;
  std::uint64_t m_bytesRead = 0;
};

}  // namespace

CGlyphStore::CGlyphStore() = default;

CGlyphStore::~CGlyphStore() = default;

unsigned CGlyphStore::NextPresent(const Table* table, unsigned from) {
  if (!table) return CodeCount;
  for (unsigned word = from / WordBits; word < CodeCount / WordBits; ++word) {
    std::uint64_t bits = table->present[word];
    if (word == from / WordBits) bits &= ~std::uint64_t{0} << (from % WordBits);
    if (bits != 0) return word * WordBits + static_cast<unsigned>(__builtin_ctzll(bits));
  }
  return CodeCount;
}

unsigned CGlyphStore::PreviousPresent(const Table* table, unsigned before) {
  if (!table) return CodeCount;
  for (unsigned word = before / WordBits + 1; word-- > 0;) {
    std::uint64_t bits = word < CodeCount / WordBits ? table->present[word] : 0;
    if (word == before / WordBits) bits &= (std::uint64_t{1} << (before % WordBits)) - 1;
    if (bits != 0) return word * WordBits + (WordBits - 1) - static_cast<unsigned>(__builtin_clzll(bits));
  }
  return CodeCount;  // before the first glyph: as undefined as a map's begin() - 1
}

const std::uint8_t* CGlyphStore::Find(std::uint16_t code) const {
  if (!m_table || !(m_table->present[code / WordBits] >> (code % WordBits) & 1)) return nullptr;
  return m_table->glyphs[code].rows;
}

void CGlyphStore::Clear() {
  if (m_table) std::memset(m_table->present, 0, sizeof m_table->present);
  m_count = 0;
}

void CGlyphStore::StoreGlyph(std::uint16_t code, const std::uint8_t* rows) {
  // A repeated code overwrites the rows in place: the last glyph wins.
  if (!m_table) {
    m_table.reset(new Table);  // not value-initialised: see m_table
    std::memset(m_table->present, 0, sizeof m_table->present);
  }
  std::uint64_t& word = m_table->present[code / WordBits];
  const std::uint64_t bit = std::uint64_t{1} << (code % WordBits);
  m_count += (word & bit) == 0;
  word |= bit;
  GlyphBitmap& glyph = m_table->glyphs[code];
  glyph.code = code;
  std::memcpy(glyph.rows, rows, GlyphRowBytes);
}

bool CGlyphStore::LoadBdf(const std::string& fileName) {
  Clear();

  CFile file;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite)) {
    AfxMessageBox(IDS_BDF_OPEN_FAILED, MB_OK);
    return false;
  }

  bool inBitmap = false;
  unsigned rowByteIndex = 0;
  std::uint32_t currentCode = 0;  // set by ENCODING, kept from glyph to glyph
  std::uint8_t rows[GlyphRowBytes] = {};
  CBdfLineReader reader(file);

  while (char* line = reader.NextLine()) {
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
