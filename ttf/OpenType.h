// Big-endian field types of the OpenType tables.
//
// A table piece is a struct of these types, in file order, under the names the
// OpenType tables use. Every type is a byte array of alignment 1, so a struct
// has no padding and its bytes are the table's bytes: the writer copies it to
// the file as it stands. Each layout closes with a static_assert on its size.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The one big-endian get/put pair every table goes through.
inline std::uint32_t GetBe32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         std::uint32_t{bytes[3]};
}
// The puts store the field whole: compilers do not merge the four byte
// stores of a field into one, and the big subtables are written a field at
// a time.
inline void PutBe32(std::uint8_t* bytes, std::uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap32(value);
  std::memcpy(bytes, &value, sizeof value);
}
inline std::uint16_t GetBe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}
inline void PutBe16(std::uint8_t* bytes, std::uint16_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap16(value);
  std::memcpy(bytes, &value, sizeof value);
}

// The index of the highest set bit; 0 and 1 both give 0.
constexpr std::uint32_t FloorLog2(std::uint32_t value) {
  std::uint32_t bit = 0;
  while (value >>= 1) ++bit;
  return bit;
}

// searchRange, entrySelector and rangeShift of a layout that lets a reader
// binary-search `count` entries of `entrySize` bytes: the table directory's
// records, cmap format 4's segments. searchRange covers the largest power of
// two entries that fit, rangeShift the rest.
template <typename Layout>
void SetBinarySearchFields(Layout& layout, std::uint16_t count, std::uint16_t entrySize) {
  const std::uint32_t entrySelector = FloorLog2(count);
  const std::uint32_t searchRange = std::uint32_t{entrySize} << entrySelector;
  layout.searchRange = static_cast<std::uint16_t>(searchRange);
  layout.entrySelector = static_cast<std::uint16_t>(entrySelector);
  layout.rangeShift = static_cast<std::uint16_t>(std::uint32_t{entrySize} * count - searchRange);
}

struct BeUint16 {
  std::uint8_t bytes[2];
  BeUint16& operator=(std::uint16_t value) {
    PutBe16(bytes, value);
    return *this;
  }
  operator std::uint16_t() const { return GetBe16(bytes); }
};

struct BeInt16 {
  std::uint8_t bytes[2];
  BeInt16& operator=(std::int16_t value) {
    PutBe16(bytes, static_cast<std::uint16_t>(value));
    return *this;
  }
  operator std::int16_t() const { return static_cast<std::int16_t>(GetBe16(bytes)); }
};

struct BeUint32 {
  std::uint8_t bytes[4];
  BeUint32& operator=(std::uint32_t value) {
    PutBe32(bytes, value);
    return *this;
  }
  operator std::uint32_t() const { return GetBe32(bytes); }
};

// 16.16 fixed-point number, set from its raw 32-bit value (0x00010000 is 1.0).
using BeFixed = BeUint32;
using BeOffset32 = BeUint32;
using BeOffset16 = BeUint16;

struct Tag {
  char bytes[4];
  Tag& operator=(const char (&text)[5]) {
    std::memcpy(bytes, text, 4);
    return *this;
  }
  // Directory records stand in ascending tag order, compared byte by byte.
  friend bool operator<(const Tag& a, const Tag& b) { return std::memcmp(a.bytes, b.bytes, 4) < 0; }
  friend bool operator==(const Tag& a, const Tag& b) { return std::memcmp(a.bytes, b.bytes, 4) == 0; }
};

constexpr Tag MakeTag(const char (&text)[5]) {
  return Tag{{text[0], text[1], text[2], text[3]}};
}

static_assert(sizeof(BeUint16) == 2 && alignof(BeUint16) == 1);
static_assert(sizeof(BeInt16) == 2 && alignof(BeInt16) == 1);
static_assert(sizeof(BeUint32) == 4 && alignof(BeUint32) == 1);
static_assert(sizeof(Tag) == 4 && alignof(Tag) == 1);

// The platform and encoding IDs by which cmap's encoding records and name's
// records say what their subtable or text is written in.
struct PlatformEncoding {
  std::uint16_t platformID;
  std::uint16_t encodingID;
};
constexpr PlatformEncoding UnicodeBmp = {0, 3};
constexpr PlatformEncoding UnicodeFullRepertoire = {0, 4};
constexpr PlatformEncoding MacintoshRoman = {1, 0};
constexpr PlatformEncoding WindowsUnicodeBmp = {3, 1};
constexpr PlatformEncoding WindowsShiftJis = {3, 2};
constexpr PlatformEncoding WindowsUnicodeFullRepertoire = {3, 10};

// Readers search both kinds of records in order of platform, then encoding.
constexpr bool operator<(const PlatformEncoding& a, const PlatformEncoding& b) {
  return a.platformID != b.platformID ? a.platformID < b.platformID : a.encodingID < b.encodingID;
}

// Windows language IDs, which name's records carry on every platform here.
constexpr std::uint16_t LanguageEnglishUs = 0x0409;
constexpr std::uint16_t LanguageJapanese = 0x0411;
