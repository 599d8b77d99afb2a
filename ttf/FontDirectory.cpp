// The font file as a whole: the offset table, the table directory, the
// tables each at a multiple of 4, and the checksums, all laid out in one
// buffer from the list of tables.
#include "FontDirectory.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <numeric>

#include "HeaderTables.h"

namespace {

constexpr std::size_t PaddedLength(std::size_t length) {
  return (length + 3) & ~std::size_t{3};
}

std::size_t TableLength(const FontTable& table) {
  std::size_t length = 0;
  for (const TablePiece& piece : table.pieces) length += piece.size;
  return length;
}

void WriteOffsetTable(std::uint8_t* file, std::uint16_t numTables) {
  OffsetTable offsetTable{};
  offsetTable.sfntVersion = 0x00010000;
  offsetTable.numTables = numTables;
  SetBinarySearchFields(offsetTable, numTables, static_cast<std::uint16_t>(sizeof(TableRecord)));
  std::memcpy(file, &offsetTable, sizeof offsetTable);
}

}  // namespace

void AppendTablePiece(std::vector<std::uint8_t>& buffer, const TablePiece& piece) {
  if (piece.layOut) {
    const std::size_t at = buffer.size();
    buffer.resize(at + piece.size, 0);
    piece.layOut(buffer.data() + at);
  } else {
    buffer.insert(buffer.end(), piece.bytes.begin(), piece.bytes.end());
  }
}

std::uint32_t OpenTypeChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  std::size_t at = 0;
  for (; at + 4 <= bytes.size(); at += 4) sum += GetBe32(bytes.data() + at);
  if (at < bytes.size()) {
    std::uint8_t lastWord[4] = {};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), lastWord);
    sum += GetBe32(lastWord);
  }
  return sum;
}

std::vector<std::uint8_t> SerialiseFont(std::span<const FontTable> tablesInFileOrder) {
  const std::size_t numTables = tablesInFileOrder.size();
  const std::size_t directoryLength = sizeof(OffsetTable) + sizeof(TableRecord) * numTables;

  std::vector<TableRecord> records(numTables);
  std::size_t fileLength = PaddedLength(directoryLength);
  for (std::size_t table = 0; table < numTables; ++table) {
    const std::size_t length = TableLength(tablesInFileOrder[table]);
    records[table].tableTag = tablesInFileOrder[table].tag;
    records[table].offset = static_cast<std::uint32_t>(fileLength);
    records[table].length = static_cast<std::uint32_t>(length);
    fileLength += PaddedLength(length);
  }

  // Each byte is written once: the directory's room, then every table and
  // the zeros up to the next multiple of 4.
  std::vector<std::uint8_t> file;
  file.reserve(fileLength);
  file.resize(PaddedLength(directoryLength), 0);
  std::size_t headOffset = fileLength;
  // Every table starts at a multiple of 4 and its padding is zeros, so the
  // whole file sums to the directory's sum plus the tables' checksums.
  std::uint32_t fileSum = 0;
  for (std::size_t table = 0; table < numTables; ++table) {
    TableRecord& record = records[table];
    for (const TablePiece& piece : tablesInFileOrder[table].pieces) AppendTablePiece(file, piece);
    // The padding belongs to no table, yet zeros add nothing to the sum.
    record.checksum = OpenTypeChecksum({file.data() + std::uint32_t{record.offset}, record.length});
    fileSum += record.checksum;
    file.resize(PaddedLength(file.size()), 0);
    if (record.tableTag == MakeTag("head")) headOffset = record.offset;
  }
  assert(file.size() == fileLength);

  WriteOffsetTable(file.data(), static_cast<std::uint16_t>(numTables));
  std::sort(records.begin(), records.end(),
            [](const TableRecord& a, const TableRecord& b) { return a.tableTag < b.tableTag; });
  std::memcpy(file.data() + sizeof(OffsetTable), records.data(), sizeof(TableRecord) * numTables);
  fileSum += OpenTypeChecksum({file.data(), PaddedLength(directoryLength)});

  // head's own record keeps the sum taken with checkSumAdjustment 0, as font
  // readers expect.
  assert(headOffset + sizeof(HeadTable) <= fileLength);
  PutBe32(file.data() + headOffset + offsetof(HeadTable, checkSumAdjustment), WholeFontChecksum - fileSum);
  return file;
}
