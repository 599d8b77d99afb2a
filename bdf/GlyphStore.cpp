#include "GlyphStore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/File.h"
#include "res/Resource.h"

namespace {

// A line is at most 255 bytes; the 256th, when no CR or LF came before it, is
// passed over.
constexpr unsigned LineReadSize = 255;

bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Eight bytes of a line, as one number. Lines are read from a buffer with
// room behind its last byte, so eight bytes are there at every line start.
std::uint64_t EightBytes(const char* text) {
  std::uint64_t bytes;
  std::memcpy(&bytes, text, sizeof bytes);
  return bytes;
}

// A record's word, lower case, and which of the eight bytes it takes.
struct RecordWord {
  std::uint64_t letters;
  std::uint64_t mask;
};

RecordWord MakeRecordWord(const char* lowerCase) {
  char letters[8] = {};
  char mask[8] = {};
  for (unsigned i = 0; i < 8 && lowerCase[i]; ++i) {
    letters[i] = lowerCase[i];
    mask[i] = '\xFF';
  }
  return {EightBytes(letters), EightBytes(mask)};
}

// Whether `line` starts with `word`, ignoring ASCII case. Setting bit 5 of a
// byte makes an upper-case letter lower case, and the only bytes that then
// equal a lower-case letter are that letter in its two cases: the words are
// letters only. A NUL before the word's end turns into a blank and differs.
bool StartsWithWord(const char* line, const RecordWord& word) {
  return ((EightBytes(line) | 0x2020202020202020u) & word.mask) == word.letters;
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

// An ENCODING's number as nearly every font writes it, one to nine decimal
// digits and nothing else, spells its value directly: strtoul's other rules
// (blanks, sign, saturation) cannot apply to it. Any other text, ended by a
// NUL at `length`, takes the full rules.
std::uint32_t ParseCode(const char* text, unsigned length) {
  if (length >= 1 && length <= 9) {
    std::uint32_t value = 0;
    unsigned at = 0;
    for (; at < length; ++at) {
      const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[at])) - '0';
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    if (at == length) return value;
  }
  return ParseUnsigned32<10>(text);
}

// The value of every byte as a hexadecimal digit; 0xF0 for a non-digit, so
// that an OR of digits shows one in its high bits.
constexpr std::array<std::uint8_t, 256> HexNibbles = [] {
  std::array<std::uint8_t, 256> nibbles{};
  for (unsigned c = 0; c < 256; ++c) {
    int digit = DigitValues[c];
    nibbles[c] = static_cast<std::uint8_t>(digit >= 0 && digit < 16 ? digit : 0xF0);
  }
  return nibbles;
}();

// A row line of one to eight hexadecimal digits and nothing else, as nearly
// every font writes them, spells its value directly: strtoul's other rules
// (blanks, sign, prefix, saturation) cannot apply to it. Any other line is
// ended with its NUL and takes the full rules. Four digits (12-dot rows) and
// two (6-dot rows) are spelled out, so that their digits are looked up side
// by side.
std::uint32_t ParseRow(char* line, unsigned length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  auto nibble = [bytes](unsigned at) -> std::uint32_t { return HexNibbles[bytes[at]]; };
  if (length == 4) {
    std::uint32_t n0 = nibble(0), n1 = nibble(1), n2 = nibble(2), n3 = nibble(3);
    if (((n0 | n1 | n2 | n3) & 0xF0) == 0) return n0 << 12 | n1 << 8 | n2 << 4 | n3;
  } else if (length == 2) {
    std::uint32_t n0 = nibble(0), n1 = nibble(1);
    if (((n0 | n1) & 0xF0) == 0) return n0 << 4 | n1;
  } else if (length <= 8) {
    std::uint32_t value = 0;
    std::uint32_t nibbles = 0;
    for (unsigned at = 0; at < length; ++at) {
      nibbles |= nibble(at);
      value = value << 4 | (nibble(at) & 0xF);
    }
    if ((nibbles & 0xF0) == 0) return value;
  }
  line[length] = '\0';
  return ParseUnsigned32<16>(line);
}

// Bit n set where byte n of twelve row lines of `digits` digits each ends a
// line.
constexpr std::uint64_t RowLineEnds(unsigned digits) {
  std::uint64_t ends = 0;
  for (unsigned row = 0; row < GlyphRowCount; ++row)
    ends |= std::uint64_t{1} << (row * (digits + 1) + digits);
  return ends;
}

#if defined(__SSE2__)
// The values of sixteen bytes as hexadecimal digits, and a bit for each byte
// that is one.
__m128i HexNibbles16(__m128i bytes, unsigned& digitBits) {
  auto atMost = [](__m128i value, char most) {
    return _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(most)), value);
  };
  const __m128i decimal = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDecimal = atMost(decimal, 9);
  // Setting bit 5 makes 'A' to 'F' 'a' to 'f', and no other byte.
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = atMost(letter, 5);
  digitBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)));
  const __m128i value = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                     _mm_andnot_si128(isDecimal, _mm_add_epi8(letter, _mm_set1_epi8(10))));
  return _mm_and_si128(value, _mm_set1_epi8(0x0F));
}

// Twelve row lines of four digits and their line ends (60 bytes, with 4
// more readable behind them) into their 24 bytes; false when a digit is
// none. All 64 bytes are worked on side by side: byte n of `pairs` is the
// number digits n and n + 1 spell, and a row's two bytes are its pairs at
// 0 and 2.
bool DecodeTwelveFourDigitRows(const unsigned char* text, std::uint8_t* rows) {
  __m128i nibbles[4];
  std::uint64_t digitBits = 0;
  for (unsigned part = 0; part < 4; ++part) {
    unsigned bits;
    nibbles[part] = HexNibbles16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part)), bits);
    digitBits |= std::uint64_t{bits} << (16 * part);
  }
  constexpr std::uint64_t digitPlaces = ~RowLineEnds(4) & ((std::uint64_t{1} << 60) - 1);
  if ((digitBits & digitPlaces) != digitPlaces) return false;
  alignas(16) std::uint8_t pairs[64];
  for (unsigned part = 0; part < 4; ++part) {
    __m128i next = _mm_srli_si128(nibbles[part], 1);
    if (part < 3) next = _mm_or_si128(next, _mm_slli_si128(nibbles[part + 1], 15));
    // Each nibble is below 16: shifted within its 16-bit lane, it stays in its byte.
    const __m128i pair = _mm_or_si128(_mm_slli_epi16(nibbles[part], 4), next);
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 16 * part), pair);
  }
  // Four rows to a word, each word written once: a copy of the rows that
  // read them back in other widths would wait for the bytes to be stored.
  static_assert(GlyphRowCount % 4 == 0);
  for (unsigned word = 0; word < GlyphRowCount / 4; ++word) {
    std::uint64_t fourRows = 0;
#pragma GCC unroll 4
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned row = 4 * word + k;
      fourRows |= std::uint64_t{pairs[5 * row]} << (16 * k) | std::uint64_t{pairs[5 * row + 2]}
                                                                  << (16 * k + 8);
    }
    static_assert(std::endian::native == std::endian::little, "row 4w + k is bytes 2k and 2k + 1 of word w");
    std::memcpy(rows + 8 * word, &fourRows, sizeof fourRows);
  }
  return true;
}
#endif

// The reader's unit is still the line as a 255-byte read and a seek back
// would give it: the bytes up to the first CR or LF within the next 255, or
// all 255 when none comes, and the byte behind them passed over either way.
// The file is read in large chunks instead, and every line is found and
// parsed where it lies in the chunk.
//
// Where the lines end is worked out for a whole chunk at once, as one bit per
// byte (set for CR and LF), so that finding the next line's end is taking the
// next set bit: no line waits for the scan of the one before it.
class CBdfLineReader {
 public:
  // `head`, when given, receives the file's first bytes (see LoadBdf).
  CBdfLineReader(CFile& file, std::string* head)
      : m_file(file),
        m_head(head),
        // Not cleared: the reads fill it, and Refill clears the room behind
        // the bytes read, so that no page of a short file's buffer is
        // touched beyond what it needs.
        m_buffer(new char[BufferSize]),
        m_lineEnds(new std::uint64_t[EndWordCount]()) {}

  struct Line {
    char* text;       // in the buffer; its bytes may be changed until the next line
    unsigned length;  // up to its CR or LF; a NUL inside ends it earlier
  };

  // The next line, or a null text at the end of the file.
  Line NextLine() {
    // Most lines end within the bits at hand, well before 255 bytes.
    if (m_endBits != 0) {
      std::size_t end = m_endWord * 64 + static_cast<std::size_t>(__builtin_ctzll(m_endBits));
      if (end - m_at < LineReadSize) return TakeLineTo(end);
    }
    return NextLineFurther();
  }

  // A glyph's twelve rows as fonts write them, each `digits` hexadecimal
  // digits (4 for 12 dots, 2 for 6 dots) and its line end, read in one step
  // into `rows`; false, having read and written nothing, for any other
  // lines. Such rows are twelve lines of their digits alone, which NextLine
  // and ParseRow would give one by one.
  template <unsigned digits>
  bool TakeTwelveRows(std::uint8_t* rows) {
    constexpr std::size_t lineBytes = digits + 1;
    constexpr std::size_t blockBytes = GlyphRowCount * lineBytes;
    if (m_at + blockBytes > m_size) return false;
    // The line ends of the block's bytes: one at the end of each row.
    const std::size_t word = m_at / 64;
    const unsigned shift = m_at % 64;
    std::uint64_t ends = m_lineEnds[word] >> shift;
    if (shift != 0) ends |= m_lineEnds[word + 1] << (64 - shift);
    constexpr std::uint64_t blockMask = ~std::uint64_t{0} >> (64 - blockBytes);
    if ((ends & blockMask) != RowLineEnds(digits)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_buffer.get() + m_at);
#if defined(__SSE2__)
    if constexpr (digits == 4) {
      if (!DecodeTwelveFourDigitRows(bytes, rows)) return false;
      m_at += blockBytes;
      SeekEnds(m_at);
      return true;
    }
#endif
    std::uint32_t nibbles = 0;
    std::uint8_t decoded[GlyphRowBytes];
    for (unsigned row = 0; row < GlyphRowCount; ++row, bytes += lineBytes) {
      std::uint32_t value = 0;
#pragma GCC unroll 4
      for (unsigned at = 0; at < digits; ++at) {
        nibbles |= HexNibbles[bytes[at]];
        value = value << 4 | (HexNibbles[bytes[at]] & 0xF);
      }
      decoded[2 * row] = static_cast<std::uint8_t>(value >> 8);
      decoded[2 * row + 1] = static_cast<std::uint8_t>(value);
    }
    if (nibbles & 0xF0) return false;
    std::memcpy(rows, decoded, sizeof decoded);
    m_at += blockBytes;
    SeekEnds(m_at);
    return true;
  }

 private:
  Line TakeLineTo(std::size_t end) {
    Line line{m_buffer.get() + m_at, static_cast<unsigned>(end - m_at)};
    m_at = end + 1;
    m_endBits &= m_endBits - 1;
    return line;
  }

  // A line whose end lies in a later word of bits, in the next chunk, or
  // beyond 255 bytes, or no line at all.
  Line NextLineFurther() {
    for (;;) {
      // The line lies within [m_at, last): a line end is looked for no further.
      const std::size_t last = std::min(m_at + LineReadSize, m_size);
      while (m_endBits == 0 && m_endWord < last / 64) m_endBits = m_lineEnds[++m_endWord];
      if (m_endBits != 0) {
        std::size_t end = m_endWord * 64 + static_cast<std::size_t>(__builtin_ctzll(m_endBits));
        if (end < last) return TakeLineTo(end);
      }
      // No line end within 255 bytes of the bytes at hand: more may follow.
      if (!m_atFileEnd && m_at + LineReadSize >= m_size) {
        Refill();
        continue;
      }
      // Past the end by one after a last line without a line end.
      if (m_at >= m_size) return {nullptr, 0};
      // A line cut at 255 bytes, or the file's last line without a line end;
      // the line ends lie from the byte after the one passed over.
      Line line{m_buffer.get() + m_at, static_cast<unsigned>(last - m_at)};
      m_at = last + 1;
      SeekEnds(m_at);
      return line;
    }
  }

  // Each chunk goes straight from the system into this buffer, one read
  // call of 64 KiB. Before it stand the bytes of a line begun in the chunk before;
  // behind it, room for the NUL of a last line without a line end, for
  // eight-byte loads at any line start and for the 64-byte loads of the
  // line-end scan and of a glyph's rows, cleared after every read.
  static constexpr std::size_t ChunkSize = 64 * 1024;
  static_assert(ChunkSize >= BdfHeadBytes, "the head is in the first chunk");
  static constexpr std::size_t CarrySize = LineReadSize + 1;
  static constexpr std::size_t RoomBehind = 64;
  static constexpr std::size_t BufferSize = CarrySize + ChunkSize + RoomBehind;
  static constexpr std::size_t EndWordCount = BufferSize / 64;

  // Keeps what is left of the chunk and reads the next one behind it. A read
  // gives fewer bytes than asked only at the end of the file.
  void Refill() {
    std::size_t kept = m_size - m_at;
    std::memmove(m_buffer.get(), m_buffer.get() + m_at, kept);
    unsigned got = m_file.Read(m_buffer.get() + kept, ChunkSize);
    // Before any line is parsed (and its end overwritten) in the first chunk.
    if (m_head && m_bytesRead == 0)
      m_head->assign(m_buffer.get() + kept, std::min<std::size_t>(got, BdfHeadBytes));
    m_bytesRead += got;
    if (m_bytesRead > MaxBdfInputBytes) throw CFileException(EFBIG, m_file.GetFilePath());
    m_at = 0;
    m_size = kept + got;
    std::memset(m_buffer.get() + m_size, 0, RoomBehind);
    m_atFileEnd = got < ChunkSize;
    FindLineEnds();
    SeekEnds(0);
  }

  // One bit per byte of the buffer, set for CR and LF; none past m_size.
  void FindLineEnds() {
    const char* bytes = m_buffer.get();
    std::size_t words = (m_size + 63) / 64;
    for (std::size_t word = 0; word < words; ++word) m_lineEnds[word] = LineEndBits(bytes + word * 64);
    if (m_size % 64 != 0) m_lineEnds[words - 1] &= ~std::uint64_t{0} >> (64 - m_size % 64);
    std::fill(m_lineEnds.get() + words, m_lineEnds.get() + EndWordCount, 0);
  }

  static std::uint64_t LineEndBits(const char* block) {
#if defined(__SSE2__)
    auto sixteen = [block](unsigned at) -> std::uint64_t {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
      const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
      return static_cast<unsigned>(_mm_movemask_epi8(ends));
    };
    return sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32 | sixteen(48) << 48;
#else
    std::uint64_t bits = 0;
    for (unsigned at = 0; at < 64; ++at) bits |= std::uint64_t{block[at] == '\n' || block[at] == '\r'} << at;
    return bits;
#endif
  }

  // Makes the line ends from byte `at` on the next ones to be taken.
  void SeekEnds(std::size_t at) {
    m_endWord = std::min(at / 64, EndWordCount - 1);
    m_endBits = at / 64 < EndWordCount ? m_lineEnds[m_endWord] & (~std::uint64_t{0} << (at % 64)) : 0;
  }

  CFile& m_file;
  std::string* m_head;
  std::unique_ptr<char[]> m_buffer;
  std::unique_ptr<std::uint64_t[]> m_lineEnds;
  std::size_t m_at = 0;    // the start of the next line
  std::size_t m_size = 0;  // the bytes in the buffer
  bool m_atFileEnd = false;
  std::uint64_t m_bytesRead = 0;
  // The word of m_lineEnds that holds the next line end, and its bits from
  // the next line's start on.
  std::size_t m_endWord = 0;
  std::uint64_t m_endBits = 0;
};

}  // namespace

CGlyphStore::CGlyphStore(unsigned rowCount) : m_rowCount(rowCount) {
  if (rowCount == 0 || rowCount > MaxGlyphRowCount) throw std::invalid_argument("glyph row count");
}

CGlyphStore::~CGlyphStore() = default;

const std::uint8_t* CGlyphStore::Table::OtherRowsOf(unsigned code) const {
  return others.find(static_cast<std::uint16_t>(code))->second.data();
}

std::uint8_t* CGlyphStore::Table::PlaceOf(std::uint16_t code) {
  const int place = BlockPlace(code);
  if (place >= 0) return places.get() + static_cast<std::size_t>(place) * glyphBytes;
  std::vector<std::uint8_t>& rows = others[code];
  rows.resize(glyphBytes);
  return rows.data();
}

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
  return m_table->RowsOf(code);
}

void CGlyphStore::Clear() {
  if (!m_table) {
    m_table = std::make_unique<Table>();
    m_table->glyphBytes = GlyphBytes();
    // Not value-initialised: see m_table.
    m_table->places.reset(new std::uint8_t[std::size_t{PlaceCount} * m_table->glyphBytes]);
  }
  std::memset(m_table->present, 0, sizeof m_table->present);
  m_table->others.clear();
  m_count = 0;
}

inline void CGlyphStore::MarkStored(std::uint16_t code) {
  std::uint64_t& word = m_table->present[code / WordBits];
  const std::uint64_t bit = std::uint64_t{1} << (code % WordBits);
  m_count += (word & bit) == 0;
  word |= bit;
}

inline std::uint8_t* CGlyphStore::TwelveRowPlaceOf(std::uint16_t code) {
  const int place = BlockPlace(code);
  if (place < 0 || m_table->glyphBytes != GlyphRowBytes) return nullptr;
  return m_table->places.get() + static_cast<std::size_t>(place) * GlyphRowBytes;
}

inline void CGlyphStore::StoreGlyph(std::uint16_t code, const std::uint8_t* rows) {
  // A repeated code overwrites the rows in place: the last glyph wins.
  MarkStored(code);
  // Nearly every code has its place in the block, and nearly every glyph is
  // of 12 rows: a copy of a known size is a few moves, not a call.
  const int place = BlockPlace(code);
  if (place >= 0 && m_table->glyphBytes == GlyphRowBytes) {
    std::memcpy(m_table->places.get() + static_cast<std::size_t>(place) * GlyphRowBytes, rows, GlyphRowBytes);
    return;
  }
  std::memcpy(m_table->PlaceOf(code), rows, m_table->glyphBytes);
}

bool CGlyphStore::LoadBdf(const std::string& fileName, CFileException* pError, std::string* head) {
  Clear();
  if (head) head->clear();

  CFile file;
  CFileException failure;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite, &failure)) {
    failure.m_nIDPrompt = IDS_BDF_OPEN_FAILED;
    if (pError) *pError = std::move(failure);
    return false;
  }

  bool inBitmap = false;
  unsigned rowByteIndex = 0;
  std::uint32_t currentCode = 0;  // set by ENCODING, kept from glyph to glyph
  std::uint8_t rows[MaxGlyphBytes] = {};
  const unsigned rowBytes = RowBytes();
  const unsigned glyphBytes = GlyphBytes();
  // The rows as nearly every 12-dot font writes them are taken in one step.
  const bool twelveRows = m_rowCount == GlyphRowCount;
  CBdfLineReader reader(file, head);
  static const RecordWord Bitmap = MakeRecordWord("bitmap");
  static const RecordWord Encoding = MakeRecordWord("encoding");

  for (CBdfLineReader::Line line; (line = reader.NextLine()).text;) {
    char* text = line.text;
    // The checks below go by the line's length where a NUL would have ended
    // the line: a NUL is no hex digit and no letter of a record's word.
    if (line.length == 0 || text[0] == '\0') continue;
    if (inBitmap) {
      std::uint32_t value = ParseRow(text, line.length);
      for (unsigned at = rowBytes; at-- > 0; value >>= 8)
        rows[rowByteIndex + at] = static_cast<std::uint8_t>(value);
      rowByteIndex += rowBytes;
      if (rowByteIndex == glyphBytes) {
        StoreGlyph(static_cast<std::uint16_t>(currentCode), rows);
        inBitmap = false;
      }
      continue;
    }
    // Most lines are records of neither kind (STARTCHAR, SWIDTH, BBX...),
    // told by their first letter alone.
    const char first = static_cast<char>(text[0] | 0x20);
    if (first == 'b') {
      if (line.length >= 6 && StartsWithWord(text, Bitmap) && (line.length == 6 || text[6] == '\0')) {
        const auto code = static_cast<std::uint16_t>(currentCode);
        // Rows of four digits go straight to the glyph's place: they are
        // decoded only once every digit has been checked, and copying them
        // on from a buffer would wait for its bytes to be written.
        std::uint8_t* const place = twelveRows ? TwelveRowPlaceOf(code) : nullptr;
        if (twelveRows && reader.TakeTwelveRows<4>(place ? place : rows)) {
          if (place) {
            MarkStored(code);
          } else {
            StoreGlyph(code, rows);
          }
        } else if (twelveRows && reader.TakeTwelveRows<2>(rows)) {
          StoreGlyph(code, rows);
        } else {
          inBitmap = true;
          rowByteIndex = 0;
        }
      }
    } else if (first == 'e') {
      if (line.length >= 9 && StartsWithWord(text, Encoding) && text[8] == ' ') {
        text[line.length] = '\0';
        currentCode = ParseCode(text + 9, line.length - 9);
      }
    }
  }
  file.Close();
  return true;
}
