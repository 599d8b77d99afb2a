#include "JisToSjis.h"

namespace {

// Odd rows take the first half of the trail bytes (0x40..0x9E, skipping
// 0x7F), even rows the second half (0x9F..0xFC).
std::uint8_t TrailByte(std::uint8_t k, std::uint8_t t) {
  if (k & 1) return static_cast<std::uint8_t>(t < 0x40 ? t + 0x3F : t + 0x40);
  return static_cast<std::uint8_t>(t + 0x9E);
}

std::uint16_t Compose(unsigned leadSum, std::uint8_t trail) {
  auto lead = static_cast<std::uint8_t>(leadSum / 2);
  return static_cast<std::uint16_t>(lead << 8 | trail);
}

}  // namespace

std::uint16_t JisPlane1ToSjis(std::uint16_t code) {
  auto k = static_cast<std::uint8_t>((code >> 8) - 0x20);
  auto t = static_cast<std::uint8_t>((code & 0xFF) - 0x20);
  unsigned leadSum = k < 0x3F ? k + 0x101u : k + 0x181u;
  return Compose(leadSum, TrailByte(k, t));
}

std::uint16_t JisPlane2ToSjis(std::uint16_t code) {
  auto k = static_cast<std::uint8_t>((code >> 8) - 0x20);
  auto t = static_cast<std::uint8_t>((code & 0xFF) - 0x20);
  // Plane 2 shares lead bytes 0xF0..0xF4 between pairs of its sparse rows
  // (1+8, 3+4, 5+12, 13+14, 15+78), then runs on two rows per lead byte.
  unsigned leadSum = k < 8 ? k + 0x1DFu : k < 16 ? k + 0x1D9u : k + 0x19Bu;
  return Compose(leadSum, TrailByte(k, t));
}
