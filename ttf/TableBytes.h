// Appending table pieces to a byte buffer: a layout struct as it stands (its
// bytes are the table's, see OpenType.h), or a single big-endian field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "OpenType.h"

using TableBuffer = std::vector<std::uint8_t>;

template <typename Layout>
void AppendLayout(TableBuffer& buffer, const Layout& layout) {
  static_assert(std::is_trivially_copyable_v<Layout> && alignof(Layout) == 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&layout);
  buffer.insert(buffer.end(), bytes, bytes + sizeof(Layout));
}

inline void AppendBe16(TableBuffer& buffer, std::uint16_t value) {
  BeUint16 field;
  field = value;
  AppendLayout(buffer, field);
}

inline void AppendBe32(TableBuffer& buffer, std::uint32_t value) {
  BeUint32 field;
  field = value;
  AppendLayout(buffer, field);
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
