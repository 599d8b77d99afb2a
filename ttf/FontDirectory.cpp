// The offset table and the tags of the table directory. The writer fills each
// record's checksum, offset and length once the tables are in the file.
#include "TtfBuilder.h"

namespace {

// In record order: ascending tags, compared byte by byte.
constexpr char DirectoryTags[TableCount][5] = {
    "EBDT", "EBLC", "EBSC", "OS/2", "cmap", "head", "hhea", "hmtx", "maxp", "name", "post", "vhea", "vmtx",
};

}  // namespace

void CTtfBuilder::PrepareFontDirectory() {
  m_directory = FontDirectory{};
  OffsetTable& offsetTable = m_directory.offsetTable;
  offsetTable.sfntVersion = 0x00010000;
  offsetTable.numTables = TableCount;
  const std::uint32_t numTables = offsetTable.numTables;
  offsetTable.entrySelector = static_cast<std::uint16_t>(FloorLog2(numTables));
  offsetTable.searchRange = static_cast<std::uint16_t>(16u << offsetTable.entrySelector);
  offsetTable.rangeShift = static_cast<std::uint16_t>(16 * numTables - offsetTable.searchRange);
  for (unsigned record = 0; record < TableCount; ++record) {
    m_directory.tableRecords[record].tableTag = DirectoryTags[record];
  }
  m_directoryLength = 16 * std::uint32_t{offsetTable.numTables} + 12;
}
