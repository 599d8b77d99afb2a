// The tables of the font a builder serialises, read back from its bytes, so
// that the tests check what reaches the file and nothing else.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/FontTables.h"
#include "ttf/TtfBuilder.h"

// Serialises the builder anew for each piece asked for and returns that piece by value, so a
// result shows the builder as it was at the call. The class keeps no state of its own. Pieces with
// fixed places are read directly; name records and cmap subtables are found by following counts
// and offsets stored in the table itself.
class BuiltTables {
 public:
  using B = CTtfBuilder;

  static FontTables Of(const B& b) { return FontTables(b.Serialise()); }

  static HeadTable Head(const B& b) { return Of(b).Piece<HeadTable>("head"); }
  static HheaTable Hhea(const B& b) { return Of(b).Piece<HheaTable>("hhea"); }
  static VheaTable Vhea(const B& b) { return Of(b).Piece<VheaTable>("vhea"); }
  static MaxpTable Maxp(const B& b) { return Of(b).Piece<MaxpTable>("maxp"); }
  static PostTable Post(const B& b) { return Of(b).Piece<PostTable>("post"); }
  static Os2Table Os2(const B& b) { return Of(b).Piece<Os2Table>("OS/2"); }
  static NameHeader Name(const B& b) { return Of(b).Piece<NameHeader>("name"); }
  static std::vector<NameRecord> NameRecords(const B& b) {
    const FontTables font = Of(b);
    const NameHeader header = font.Piece<NameHeader>("name");
    std::vector<NameRecord> records;
    // Records lie back to back after the header, and a count of 0 gives an empty list.
    for (unsigned index = 0; index < header.count; ++index) {
      records.push_back(font.Piece<NameRecord>("name", sizeof(NameHeader) + sizeof(NameRecord) * index));
    }
    return records;
  }
  static std::vector<std::uint8_t> NameStorage(const B& b) {
    return Of(b).Array<std::uint8_t>("name", Name(b).stringOffset);
  }
  static EncodingRecord CmapEncodingRecord(const B& b, unsigned index) {
    return Of(b).Piece<EncodingRecord>("cmap", sizeof(CmapHeader) + sizeof(EncodingRecord) * index);
  }
  // The subtable that encoding record `index` points at, as its layout.
  template <typename Subtable>
  static Subtable CmapSubtable(const B& b, unsigned index) {
    // The caller picks the layout that fits the record: CmapFormat0 for index 0, CmapFormat4Header
    // for index 1.
    return Of(b).Piece<Subtable>("cmap", CmapEncodingRecord(b, index).subtableOffset);
  }
  static std::vector<LongMetric> Hmtx(const B& b) { return Of(b).Array<LongMetric>("hmtx"); }
  static std::vector<LongMetric> Vmtx(const B& b) { return Of(b).Array<LongMetric>("vmtx"); }
  static EblcTable Eblc(const B& b) { return Of(b).Piece<EblcTable>("EBLC"); }
  static EbscTable Ebsc(const B& b) { return Of(b).Piece<EbscTable>("EBSC"); }
  static EbdtHeader Ebdt(const B& b) { return Of(b).Piece<EbdtHeader>("EBDT"); }
  static std::vector<std::uint8_t> ImageArray(const B& b) {
    // Skips the header, so an EBLC image offset is 4 more than the index here: offset 1435 is
    // element 1431.
    return Of(b).Array<std::uint8_t>("EBDT", sizeof(EbdtHeader));
  }
};
