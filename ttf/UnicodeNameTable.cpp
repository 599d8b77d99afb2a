/*
 * Rewrites a naming table so that each Windows ShiftJIS record is joined by Windows Unicode
 * records for two languages. The records are read, extended, sorted and written behind a new
 * header, and the text storage follows unchanged.
 */
#include "UnicodeNameTable.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "NameTable.h"

namespace {

constexpr std::uint16_t PlatformWindows = 3;
constexpr std::uint16_t EncodingUnicodeBmp = 1;
constexpr std::uint16_t EncodingShiftJis = 2;
constexpr std::uint16_t LanguagesOfUnicodeNames[] = {0x0409, 0x0411};  // English (US), Japanese

auto SortKey(const NameRecord& record) {
  return std::make_tuple(std::uint16_t{record.platformID}, std::uint16_t{record.encodingID},
                         std::uint16_t{record.languageID}, std::uint16_t{record.nameID});
}

}  // namespace

TableBuffer SerializeUnicodeNameTable(std::span<const std::uint8_t> defaultNameTable) {
  if (defaultNameTable.size() < sizeof(NameHeader)) throw std::invalid_argument("name: table too short");
  const auto header = LayoutAt<NameHeader>(defaultNameTable.data(), 0);
  const std::size_t recordCount = header.count;
  const std::size_t storageAt = header.stringOffset;
  // Text storage may start at the very end of the table, when it is empty, but not inside the
  // records.
  if (storageAt < sizeof(NameHeader) + sizeof(NameRecord) * recordCount ||
      storageAt > defaultNameTable.size()) {
    throw std::invalid_argument("name: records overrun the table");
  }

  std::vector<NameRecord> records;
  for (std::size_t index = 0; index < recordCount; ++index) {
    const auto record =
        LayoutAt<NameRecord>(defaultNameTable.data(), sizeof(NameHeader) + sizeof(NameRecord) * index);
    records.push_back(record);
    if (record.platformID != PlatformWindows || record.encodingID != EncodingShiftJis) continue;
    for (std::uint16_t language : LanguagesOfUnicodeNames) {
      // The copy keeps the name ID and the text's length and offset, so all three records share
      // one stored text.
      NameRecord unicode = record;
      unicode.encodingID = EncodingUnicodeBmp;
      unicode.languageID = language;
      records.push_back(unicode);
    }
  }
  // Readers search the records in order of platform, encoding, language and
  // name ID.
  std::stable_sort(records.begin(), records.end(),
                   [](const NameRecord& a, const NameRecord& b) { return SortKey(a) < SortKey(b); });

  NameHeader unicodeHeader{};
  unicodeHeader.format = 0;
  unicodeHeader.count = static_cast<std::uint16_t>(records.size());
  // Text offsets count from the start of the storage, so only this field has to follow the longer
  // record list. With a 6-byte header and 12-byte records, four records of which two are ShiftJIS
  // become eight, and the storage moves from 54 to 102.
  unicodeHeader.stringOffset =
      static_cast<std::uint16_t>(sizeof(NameHeader) + sizeof(NameRecord) * records.size());

  TableBuffer table;
  AppendLayout(table, unicodeHeader);
  for (const NameRecord& record : records) AppendLayout(table, record);
  table.insert(table.end(), defaultNameTable.begin() + static_cast<std::ptrdiff_t>(storageAt),
               defaultNameTable.end());
  return table;
}
