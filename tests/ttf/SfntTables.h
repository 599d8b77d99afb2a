// The tables of a font file, found through its table directory: how a font
// reader sees what the writer left, whatever the builder keeps inside.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct SfntTable {
  std::uint32_t checksum;
  std::uint32_t offset;
  std::vector<std::uint8_t> bytes;
};

inline std::uint32_t ReadBe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes.at(at)} << 24 | std::uint32_t{bytes.at(at + 1)} << 16 |
         std::uint32_t{bytes.at(at + 2)} << 8 | bytes.at(at + 3);
}
inline std::uint16_t ReadBe16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

// Tag to table, in directory order (std::map keeps the tags sorted as the
// directory must); the directory's own order is returned in `tagOrder`.
inline std::map<std::string, SfntTable> SfntTablesOf(const std::vector<std::uint8_t>& font,
                                                     std::vector<std::string>* tagOrder = nullptr) {
  std::map<std::string, SfntTable> tables;
  const unsigned numTables = ReadBe16(font, 4);
  for (unsigned index = 0; index < numTables; ++index) {
    const std::size_t record = 12 + 16 * index;
    std::string tag(font.begin() + static_cast<std::ptrdiff_t>(record),
                    font.begin() + static_cast<std::ptrdiff_t>(record + 4));
    SfntTable table;
    table.checksum = ReadBe32(font, record + 4);
    table.offset = ReadBe32(font, record + 8);
    const std::uint32_t length = ReadBe32(font, record + 12);
    if (std::size_t{table.offset} + length > font.size())
      throw std::out_of_range("table beyond the file: " + tag);
    table.bytes.assign(font.begin() + table.offset, font.begin() + table.offset + length);
    if (tagOrder) tagOrder->push_back(tag);
    tables.emplace(tag, std::move(table));
  }
  return tables;
}
