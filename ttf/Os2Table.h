// OS/2: the font's weight, width, lines and scripts, and what its character
// maps cover. Version 1, the version the default font has always carried: it
// has the Unicode ranges and the code page ranges, nothing later.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "CmapTable.h"
#include "OpenType.h"

struct Os2Table {
  BeUint16 version;
  BeInt16 xAvgCharWidth;
  BeUint16 usWeightClass;
  BeUint16 usWidthClass;
  BeUint16 fsType;
  BeInt16 ySubscriptXSize;
  BeInt16 ySubscriptYSize;
  BeInt16 ySubscriptXOffset;
  BeInt16 ySubscriptYOffset;
  BeInt16 ySuperscriptXSize;
  BeInt16 ySuperscriptYSize;
  BeInt16 ySuperscriptXOffset;
  BeInt16 ySuperscriptYOffset;
  BeInt16 yStrikeoutSize;
  BeInt16 yStrikeoutPosition;
  BeInt16 sFamilyClass;
  std::uint8_t panose[10];
  BeUint32 ulUnicodeRange1;
  BeUint32 ulUnicodeRange2;
  BeUint32 ulUnicodeRange3;
  BeUint32 ulUnicodeRange4;
  Tag achVendID;
  BeUint16 fsSelection;
  BeUint16 usFirstCharIndex;
  BeUint16 usLastCharIndex;
  BeInt16 sTypoAscender;
  BeInt16 sTypoDescender;
  BeInt16 sTypoLineGap;
  BeUint16 usWinAscent;
  BeUint16 usWinDescent;
  BeUint32 ulCodePageRange1;
  BeUint32 ulCodePageRange2;
};
static_assert(sizeof(Os2Table) == 86);

// Bit 57 of the Unicode ranges: the font maps a code point beyond the Basic
// Multilingual Plane.
constexpr std::uint8_t NonPlane0Bit = 57;
// Bit 17 of ulCodePageRange1: code page 932, JIS/Japan.
constexpr std::uint32_t CodePage932 = std::uint32_t{1} << 17;

// ulUnicodeRange1..4: the bit of every block of the OpenType assignments
// that holds a code point of the character map (ascending), and NonPlane0Bit
// when any lies beyond the Basic Multilingual Plane.
std::array<std::uint32_t, 4> UnicodeRangesOf(std::span<const CodePointGlyph> characterMap);
