// Appending table pieces to a byte buffer: a layout struct as it stands (its
// bytes are the table's, see OpenType.h), or a single big-endian field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "OpenType.h"

using TableBuffer = std::vector<std::uint8_t>;

template <typename Layout>
void AppendLayout(TableBuffer& buffer, const Layout& layout) {
  static_assert(std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1);
  const std::size_t at = buffer.size();
  buffer.resize(at + sizeof(Layout));
  std::memcpy(buffer.data() + at, &layout, sizeof(Layout));
}

inline void AppendBe16(TableBuffer& buffer, std::uint16_t value) {
  buffer.push_back(static_cast<std::uint8_t>(value >> 8));
  buffer.push_back(static_cast<std::uint8_t>(value));
}

inline void AppendBe32(TableBuffer& buffer, std::uint32_t value) {
  AppendBe16(buffer, static_cast<std::uint16_t>(value >> 16));
  AppendBe16(buffer, static_cast<std::uint16_t>(value));
}

// The layout that starts at `offset` of a table, read back for a field or two.
template <typename Layout>
Layout LayoutAt(const std::uint8_t* table, std::size_t offset) {
  static_assert(std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1);
  Layout layout;
  const std::uint8_t* from = table + offset;
  std::copy(from, from + sizeof(Layout), reinterpret_cast<std::uint8_t*>(&layout));
  return layout;
}
