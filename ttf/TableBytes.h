// Appending table pieces to a byte buffer: a layout struct as it stands (its
// bytes are the table's, see OpenType.h), or a single big-endian field.
#pragma once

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
  const std::size_t at = buffer.size();
  buffer.resize(at + 2);
  PutBe16(buffer.data() + at, value);
}
