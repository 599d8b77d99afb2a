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

// Appends the piece's bytes to `buffer`.
void AppendTablePiece(std::vector<std::uint8_t>& buffer, const TablePiece& piece);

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

// The sum of all the words of a finished font once head's
// checkSumAdjustment is in place.
constexpr std::uint32_t WholeFontChecksum = 0xB1B0AFBA;

// The whole font file: the offset table, the directory in ascending tag
// order with every table's checksum, offset and length, the tables in the
// order given with zero padding after each, and head's checkSumAdjustment.
// `tablesInFileOrder` must hold a head table with checkSumAdjustment 0.
std::vector<std::uint8_t> SerialiseFont(std::span<const FontTable> tablesInFileOrder);
