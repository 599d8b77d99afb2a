// LoadBdf against the reader that reads every line with a read of 255 bytes
// and a seek back (tests/support/SeekBackBdfReader.h), on the same bytes:
// both must give the same glyphs in the same order.
//
// LoadBdf reads the file in pieces of 64 KiB and finds the lines inside them,
// so what matters most is a line that a piece's end cuts, which the next
// piece must finish. When the input's first byte is odd, the file is the rest
// of the input repeated until it is longer than a piece: each input length
// then puts the piece's end at another place in its lines.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "bdf/GlyphStore.h"
#include "tests/support/SeekBackBdfReader.h"

namespace {

constexpr std::size_t RepeatedSize = 70000;

std::string FileBytes(std::string_view input) {
  if (input.empty() || (input[0] & 1) == 0) return std::string(input);
  std::string_view piece = input.substr(1);
  std::string bytes;
  if (piece.empty()) return bytes;
  bytes.reserve(RepeatedSize + piece.size());
  while (bytes.size() < RepeatedSize) bytes.append(piece);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes = FileBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string fileName = Scratch().Write("input.bdf", bytes);

  static CGlyphStore store;
  if (!store.LoadBdf(fileName)) FuzzFailure("LoadBdf returns true for a file that opens");
  seek_back::Glyphs expected;
  if (!seek_back::LoadBdf(fileName, expected)) FuzzFailure("the seek-back reader opens the file");

  if (store.size() != expected.size()) FuzzFailure("as many glyphs as the seek-back reader finds");
  if (seek_back::Walk(store) != seek_back::InCodeOrder(expected)) {
    FuzzFailure("the same codes and rows, in code order, as the seek-back reader");
  }
  return 0;
}
