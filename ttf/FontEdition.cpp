// The editions' descriptions.
#include "FontEdition.h"

#include <algorithm>

namespace {

// The default font's 13 tables in their file order.
constexpr Tag DefaultTables[] = {
    MakeTag("head"), MakeTag("hhea"), MakeTag("vhea"), MakeTag("maxp"), MakeTag("post"),
    MakeTag("OS/2"), MakeTag("name"), MakeTag("cmap"), MakeTag("hmtx"), MakeTag("vmtx"),
    MakeTag("EBLC"), MakeTag("EBSC"), MakeTag("EBDT"),
};

// The same, with GSUB after cmap.
constexpr Tag UnicodeTables[] = {
    MakeTag("head"), MakeTag("hhea"), MakeTag("vhea"), MakeTag("maxp"), MakeTag("post"),
    MakeTag("OS/2"), MakeTag("name"), MakeTag("cmap"), MakeTag("GSUB"), MakeTag("hmtx"),
    MakeTag("vmtx"), MakeTag("EBLC"), MakeTag("EBSC"), MakeTag("EBDT"),
};

}  // namespace

bool FontEdition::Lists(const Tag& tag) const {
  return std::find(tablesInFileOrder.begin(), tablesInFileOrder.end(), tag) != tablesInFileOrder.end();
}

FontEdition DefaultEdition() {
  return {DefaultTables, BitmapEm, std::nullopt};
}

FontEdition UnicodeEdition(std::span<const UnicodeCharacter> characters) {
  return {UnicodeTables, BitmapEm, characters};
}
