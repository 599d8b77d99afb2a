// JIS X0213 plane codes (row byte high, cell byte low) to Shift_JIS X0213.
//
// Byte arithmetic only, defined for every 16-bit input: codes outside the
// assigned rows and cells go through the same arithmetic and the builder
// drops what lies in none of its code ranges.
#pragma once

#include <cstdint>

std::uint16_t JisPlane1ToSjis(std::uint16_t code);
std::uint16_t JisPlane2ToSjis(std::uint16_t code);
