// A small reader of a finished font's bytes for the tests: the directory
// record of a tag and the bytes of its table, from a buffer or a file, and
// table pieces copied out as their layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/Files.h"
#include "ttf/OpenType.h"

struct FontTableRecord {
  std::string tag;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

class FontTables {
 public:
  explicit FontTables(std::vector<std::uint8_t> file) : m_file(std::move(file)) {}
  static FontTables FromFile(const std::string& path) { return FontTables(ReadWholeFile(path)); }

  const std::vector<std::uint8_t>& File() const { return m_file; }

  // The records in directory order; none when the offset table is cut off.
  std::vector<FontTableRecord> Records() const {
    std::vector<FontTableRecord> records;
    if (m_file.size() < 12) return records;
    const unsigned numTables = GetBe16(&m_file[4]);
    for (unsigned index = 0; index < numTables && 12 + 16 * (index + 1) <= m_file.size(); ++index) {
      const std::uint8_t* at = &m_file[12 + 16 * index];
      records.push_back({std::string(reinterpret_cast<const char*>(at), 4), GetBe32(at + 4), GetBe32(at + 8),
                         GetBe32(at + 12)});
    }
    return records;
  }

  std::optional<FontTableRecord> Record(const std::string& tag) const {
    for (const FontTableRecord& record : Records()) {
      if (record.tag == tag) return record;
    }
    return std::nullopt;
  }

  // The table's bytes as its record gives them; a test failure and no bytes
  // when the tag is missing or the record points past the file.
  std::vector<std::uint8_t> Table(const std::string& tag) const {
    const std::optional<FontTableRecord> record = Record(tag);
    if (!record) {
      ADD_FAILURE() << "the font has no " << tag << " table";
      return {};
    }
    if (std::uint64_t{record->offset} + record->length > m_file.size()) {
      ADD_FAILURE() << tag << " lies past the end of the font";
      return {};
    }
    return std::vector<std::uint8_t>(m_file.begin() + record->offset,
                                     m_file.begin() + record->offset + record->length);
  }

  // The piece of a table at `offset` as its layout; zeros and a failure when
  // the table is shorter.
  template <typename Layout>
  Layout Piece(const std::string& tag, std::size_t offset = 0) const {
    static_assert(std::is_trivially_copyable_v<Layout>);
    Layout layout{};
    const std::vector<std::uint8_t> table = Table(tag);
    if (offset + sizeof(Layout) > table.size()) {
      ADD_FAILURE() << tag << " is shorter than the piece at " << offset;
      return layout;
    }
    std::memcpy(static_cast<void*>(&layout), table.data() + offset, sizeof(Layout));
    return layout;
  }

  // An array of table elements from `offset` to the table's end.
  template <typename Element>
  std::vector<Element> Array(const std::string& tag, std::size_t offset = 0) const {
    static_assert(std::is_trivially_copyable_v<Element>);
    const std::vector<std::uint8_t> table = Table(tag);
    std::vector<Element> elements(offset < table.size() ? (table.size() - offset) / sizeof(Element) : 0);
    if (!elements.empty()) {
      std::memcpy(static_cast<void*>(elements.data()), table.data() + offset,
                  elements.size() * sizeof(Element));
    }
    return elements;
  }

 private:
  std::vector<std::uint8_t> m_file;
};

// The bytes of one table piece.
template <typename Layout>
std::vector<std::uint8_t> Bytes(const Layout& layout) {
  static_assert(std::is_trivially_copyable_v<Layout>);
  std::vector<std::uint8_t> bytes(sizeof(Layout));
  std::memcpy(bytes.data(), &layout, sizeof(Layout));
  return bytes;
}

template <typename Element>
std::vector<std::uint8_t> Bytes(const std::vector<Element>& elements) {
  static_assert(std::is_trivially_copyable_v<Element>);
  std::vector<std::uint8_t> bytes(elements.size() * sizeof(Element));
  if (!bytes.empty()) std::memcpy(bytes.data(), elements.data(), bytes.size());
  return bytes;
}

// Bytes as a listing "00 01 FF ...", so that a failure shows both listings.
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string listing;
  for (std::uint8_t byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    if (!listing.empty()) listing += ' ';
    listing += digits;
  }
  return listing;
}

// The sum modulo 2^32 of a table's big-endian 32-bit words, its last word
// completed with zero bytes: the table checksum of the directory. Written
// apart from the font writer's, so that each checks the other.
inline std::uint32_t TableChecksum(const std::vector<std::uint8_t>& table) {
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < table.size(); at += 4) {
    std::uint8_t word[4] = {};
    for (std::size_t i = 0; i < 4 && at + i < table.size(); ++i) word[i] = table[at + i];
    sum += GetBe32(word);
  }
  return sum;
}
