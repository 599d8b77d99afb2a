// The tables of the font a builder serialises, read back from its bytes, so
// that the tests check what reaches the file and nothing else.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/FontTables.h"
#include "ttf/TtfBuilder.h"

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
  static NameHead Name(const B& b) { return Of(b).Piece<NameHead>("name"); }
  static std::vector<std::uint8_t> NameStorage(const B& b) {
    return Of(b).Array<std::uint8_t>("name", Name(b).header.stringOffset);
  }
  static CmapTable Cmap(const B& b) { return Of(b).Piece<CmapTable>("cmap"); }
  static std::vector<LongMetric> Hmtx(const B& b) { return Of(b).Array<LongMetric>("hmtx"); }
  static std::vector<LongMetric> Vmtx(const B& b) { return Of(b).Array<LongMetric>("vmtx"); }
  static EblcTable Eblc(const B& b) { return Of(b).Piece<EblcTable>("EBLC"); }
  static EbscTable Ebsc(const B& b) { return Of(b).Piece<EbscTable>("EBSC"); }
  static EbdtHeader Ebdt(const B& b) { return Of(b).Piece<EbdtHeader>("EBDT"); }
  static std::vector<std::uint8_t> ImageArray(const B& b) {
    return Of(b).Array<std::uint8_t>("EBDT", sizeof(EbdtHeader));
  }
};
