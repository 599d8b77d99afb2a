/*
 * Reads the table directory of a TrueType file into extents sorted by offset. Each record is
 * checked against the file as it is read; overlaps and repeated tags are looked for once all are
 * known, and a single failure rejects the whole file.
 */
#include "SfntFile.h"

#include <algorithm>

#include "ttf/FontDirectory.h"

const SfntTableExtent* SfntTables::Find(const Tag& tag) const {
  for (const SfntTableExtent& table : inFileOrder) {
    if (table.tag == tag) return &table;
  }
  return nullptr;
}

std::optional<SfntTables> ReadSfntTables(std::span<const std::uint8_t> file) {
  const std::optional<OffsetTable> offsetTable = LayoutAt<OffsetTable>(file, 0);
  if (!offsetTable || offsetTable->sfntVersion != 0x00010000) return std::nullopt;
  SfntTables tables;
  const std::uint16_t count = offsetTable->numTables;
  for (std::uint16_t index = 0; index < count; ++index) {
    const std::optional<TableRecord> record =
        LayoutAt<TableRecord>(file, sizeof(OffsetTable) + sizeof(TableRecord) * index);
    if (!record) return std::nullopt;
    const std::uint32_t offset = record->offset;
    const std::uint32_t length = record->length;
    // Testing the offset first keeps the subtraction from wrapping, as a 32-bit offset + length
    // could: 0xFFFFFFFC + 8 gives 4.
    if (offset % 4 != 0 || offset > file.size() || file.size() - offset < length) return std::nullopt;
    tables.inFileOrder.push_back({record->tableTag, offset, length});
  }
  std::sort(tables.inFileOrder.begin(), tables.inFileOrder.end(),
            [](const SfntTableExtent& a, const SfntTableExtent& b) { return a.offset < b.offset; });
  const std::size_t directoryEnd = sizeof(OffsetTable) + sizeof(TableRecord) * std::size_t{count};
  std::size_t end = directoryEnd;
  for (const SfntTableExtent& table : tables.inFileOrder) {
    // With 2 tables the directory ends at 12 + 2 * 16 = 44: a first table at 40 is refused, one at
    // 44 passes.
    if (table.offset < end) return std::nullopt;
    end = std::size_t{table.offset} + table.length;
  }
  for (std::size_t index = 0; index < tables.inFileOrder.size(); ++index) {
    for (std::size_t other = 0; other < index; ++other) {
      if (tables.inFileOrder[index].tag == tables.inFileOrder[other].tag) return std::nullopt;
    }
  }
  return tables;
}
