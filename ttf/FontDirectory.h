// The offset table and the table directory at the start of the font file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "OpenType.h"

struct OffsetTable {
  BeUint32 sfntVersion;
  BeUint16 numTables;
  BeUint16 searchRange;
  BeUint16 entrySelector;
  BeUint16 rangeShift;
};
static_assert(sizeof(OffsetTable) == 12);

struct TableRecord {
  Tag tableTag;
  BeUint32 checksum;
  BeUint32 offset;
  BeUint32 length;
};
static_assert(sizeof(TableRecord) == 16);

// A piece of a table: bytes kept elsewhere, or bytes that are laid out
// straight into their place in the file once the serialiser knows it, so that
// a large table made for this one file needs no buffer of its own.
struct TablePiece {
  TablePiece(std::span<const std::uint8_t> kept) : bytes(kept), size(kept.size()) {}
  // `layOut` receives the `size` bytes of the piece's place, zeros, to fill.
  TablePiece(std::size_t placeSize, std::function<void(std::uint8_t* place)> layOutInPlace)
      : size(placeSize), layOut(std::move(layOutInPlace)) {}

  std::span<const std::uint8_t> bytes;
  std::size_t size;
  std::function<void(std::uint8_t* place)> layOut;  // set: `bytes` is empty
};

// One table of the font as data: its tag and its bytes, which may come in
// several pieces (a header, then arrays kept elsewhere). The serialiser lays
// the tables out in the order given, each at a multiple of 4.
struct FontTable {
  Tag tag;
  std::vector<TablePiece> pieces;
};

// The bytes of a table piece as they go to the file.
template <typename Layout>
std::span<const std::uint8_t> BytesOf(const Layout& layout) {
  static_assert(std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1);
  return {reinterpret_cast<const std::uint8_t*>(&layout), sizeof(Layout)};
}
template <typename Element>
std::span<const std::uint8_t> BytesOf(const std::vector<Element>& elements) {
  static_assert(std::is_trivially_copyable_v<Element> && alignof(Element) == 1);
  return {reinterpret_cast<const std::uint8_t*>(elements.data()), sizeof(Element) * elements.size()};
}

// The sum modulo 2^32 of the big-endian 32-bit words of `bytes`, the last
// word completed with zeros: what a table's padding adds to it.
std::uint32_t OpenTypeChecksum(std::span<const std::uint8_t> bytes);

// The same sum over bytes that come in pieces of any length, as if they
// were joined: a word may start in one piece and end in the next.
class COpenTypeChecksum {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  std::uint32_t Sum() const;

 private:
  std::uint32_t m_sum = 0;
  std::uint8_t m_partialWord[4] = {};
  std::size_t m_partialBytes = 0;
};

// The sum of all the words of a finished font once head's
// checkSumAdjustment is in place.
constexpr std::uint32_t WholeFontChecksum = 0xB1B0AFBA;

// The whole font file as the pieces it is made of, in file order: the offset
// table with the directory in ascending tag order (every table's checksum,
// offset and length), then the tables in the order given, each followed by
// the zeros that bring it to a multiple of 4, head with its
// checkSumAdjustment. The pieces point into the tables' own bytes wherever
// they can, so that the file is written from them with no buffer of the
// whole font; the layout holds the few bytes it made itself (the directory,
// head, the pieces laid out in place). Pieces() is valid while the layout
// and the tables' bytes are.
class CFontFileLayout {
 public:
  // `tablesInFileOrder` must hold a head table with checkSumAdjustment 0.
  explicit CFontFileLayout(std::span<const FontTable> tablesInFileOrder);
  CFontFileLayout(const CFontFileLayout&) = delete;
  CFontFileLayout& operator=(const CFontFileLayout&) = delete;

  std::span<const std::span<const std::uint8_t>> Pieces() const { return m_pieces; }
  std::size_t FileLength() const { return m_fileLength; }
  // The pieces one after another: the file's bytes in one buffer.
  std::vector<std::uint8_t> JoinedBytes() const;

 private:
  std::vector<std::span<const std::uint8_t>> m_pieces;
  std::size_t m_fileLength = 0;
  std::vector<std::uint8_t> m_directory;
  std::vector<std::uint8_t> m_head;
  std::vector<std::vector<std::uint8_t>> m_laidOut;
};

// The whole font file in one buffer, as CFontFileLayout lays it out.
std::vector<std::uint8_t> SerialiseFont(std::span<const FontTable> tablesInFileOrder);
