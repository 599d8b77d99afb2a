// LoadBdf on arbitrary bytes. Whatever the file holds, the load reaches the
// end of the file and leaves a store whose entries are consistent, bounded by
// the 16-bit codes and by the bytes a glyph needs, and the same as a fresh
// store would hold: nothing of the previous input survives.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "FuzzScratch.h"
#include "bdf/GlyphStore.h"

namespace {

// The fewest bytes a stored glyph takes: "BITMAP" and its line end, eleven
// one-digit rows with theirs and a last row that may end the file.
constexpr std::size_t SmallestGlyphBytes = 7 + 11 * 2 + 1;

bool MentionsBitmap(std::string_view bytes) {
  constexpr std::string_view word = "BITMAP";
  auto at = std::search(bytes.begin(), bytes.end(), word.begin(), word.end(),
                        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  return at != bytes.end();
}

bool SameGlyphs(const CGlyphStore& a, const CGlyphStore& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const GlyphBitmap& x, const GlyphBitmap& y) {
           return x.code == y.code && std::memcmp(x.rows, y.rows, GlyphRowBytes) == 0;
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string fileName = Scratch().Write("input.bdf", bytes);

  // Kept across inputs, as the dialog keeps its store across conversions.
  static CGlyphStore store;
  if (!store.LoadBdf(fileName)) FuzzFailure("LoadBdf returns true for a file that opens");

  if (store.size() > 65536) FuzzFailure("at most one entry per 16-bit code");
  if (store.size() * SmallestGlyphBytes > size) FuzzFailure("no more glyphs than the bytes can hold");
  if (!MentionsBitmap(bytes) && !store.empty()) FuzzFailure("no BITMAP line, no glyph");

  int previousCode = -1;
  for (const GlyphBitmap& glyph : store) {
    if (static_cast<int>(glyph.code) <= previousCode) FuzzFailure("codes strictly ascending");
    if (store.Find(glyph.code) != glyph.rows) FuzzFailure("Find gives the entry the walk gives");
    previousCode = glyph.code;
  }

  CGlyphStore fresh;
  if (!fresh.LoadBdf(fileName) || !SameGlyphs(store, fresh)) {
    FuzzFailure("a reused store holds what a fresh one holds");
  }
  return 0;
}
