// Where the tables of a TrueType file lie, as merge reads the fonts it is
// given.
//
// The files are the user's to name, so nothing of them is trusted: every
// offset and length is checked against the file before anything is read
// through it, and a layout is copied out of the bytes only where it fits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "ttf/OpenType.h"

struct SfntTableExtent {
  Tag tag;
  std::uint32_t offset;
  std::uint32_t length;
};

struct SfntTables {
  // In the order the tables lie in the file.
  std::vector<SfntTableExtent> inFileOrder;

  // The table of `tag`, or nullptr when the file has none.
  const SfntTableExtent* Find(const Tag& tag) const;
};

// The directory of a TrueType file (sfnt version 1.0) whose tables each
// start at a multiple of 4, lie within the file and overlap no other, under
// tags of their own; none for anything else.
std::optional<SfntTables> ReadSfntTables(std::span<const std::uint8_t> file);

// The layout (ttf/'s structs, whose bytes are the table's) that starts at
// `offset` of `bytes`; none when it does not fit.
template <typename Layout>
std::optional<Layout> LayoutAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  static_assert(std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1);
  if (offset > bytes.size() || bytes.size() - offset < sizeof(Layout)) return std::nullopt;
  Layout layout;
  std::memcpy(&layout, bytes.data() + offset, sizeof layout);
  return layout;
}
