// The Unicode reading of every code of the font: the built-in table, and the
// same table against the system's converter where the converter is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "app/charset/Iconv.h"
#include "app/charset/SjisUnicodeMap.h"
#include "tests/support/Utf8.h"
#include "ttf/CmapTable.h"

namespace {

using test_support::Utf8;

std::string CodeBytes(std::uint16_t code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

bool InFontRanges(std::uint16_t code) {
  for (const SjisCodeRange& range : SjisCodeRanges) {
    if (code >= range.start && code <= range.end) return true;
  }
  return false;
}

// The table is source data and builds anywhere; what it is compared with is
// glibc's gconv module, which a system may leave out. Why a comparison
// cannot be made, or nullptr.
const char* WhyNoConverter() {
  if (CIconv("UTF-8", "SHIFT_JISX0213").IsOpen()) return nullptr;
  return "this system has no SHIFT_JISX0213 converter (glibc's gconv module SHIFT_JISX0213.so): "
         "the built-in readings cannot be compared with it";
}

TEST(SjisUnicodeMapTest, KnownCodesReadAsJisX0213Defines) {
  struct Case {
    std::uint16_t code;
    char32_t first;
    char32_t second;
    const char* what;
  };
  const Case cases[] = {
      {0x0041, U'\u0041', 0, "Roman letter A"},
      {0x005C, U'\u00A5', 0, "JIS X0201 yen sign"},
      {0x007E, U'\u203E', 0, "JIS X0201 overline"},
      {0x00B1, U'\uFF71', 0, "half-width katakana A"},
      {0x00DF, U'\uFF9F', 0, "half-width semi-voiced mark"},
      {0x8140, U'\u3000', 0, "ideographic space"},
      {0x817D, U'\u00B1', 0, "plus-minus sign"},
      {0x818B, U'\u00B0', 0, "degree sign"},
      {0x82A0, U'\u3042', 0, "hiragana A"},
      {0x889F, U'\u4E9C', 0, "first level-1 kanji"},
      {0xE040, U'\u6F3E', 0, "a kanji after the lead-byte gap"},
      {0xF040, U'\U00020089', 0, "plane 2, beyond the BMP"},
      {0xFCF4, U'\U0002A6B2', 0, "the last code of plane 2"},
      {0x82F5, U'\u304B', U'\u309A', "ka with the semi-voiced mark"},
      {0x8663, U'\u00E6', U'\u0300', "ae with grave"},
  };
  // A code may have a reading of ours beside the converter's.
  std::multimap<std::uint16_t, std::pair<char32_t, char32_t>> byCode;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters())
    byCode.emplace(character.sjisCode, std::pair(character.first, character.second));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << c.code << " (" << c.what << ")");
    auto [first, last] = byCode.equal_range(c.code);
    ASSERT_NE(first, last);
    EXPECT_TRUE(std::any_of(
        first, last, [&](const auto& reading) { return reading.second == std::pair(c.first, c.second); }));
  }
  // Codes of the ranges that JIS X0213 leaves empty get no character.
  for (std::uint16_t empty : {0x00A0, 0x82FA, 0x84DD, 0x8777, 0xFCF5, 0xFCFC}) {
    EXPECT_EQ(byCode.count(empty), 0u) << std::hex << empty;
  }
}

// The readings were taken from the converter when the table was last made;
// the converter of the system the tests run on must read every code the
// same way, one call per code here, and the table must come in code point
// order.
TEST(SjisUnicodeMapTest, TheBuiltInReadingsAreWhatTheConverterReadsNow) {
  if (const char* reason = WhyNoConverter()) GTEST_SKIP() << reason;
  const std::set<std::pair<std::uint16_t, char32_t>> added = {
      {0x5C, U'\u005C'}, {0x7E, U'\u007E'}, {0x814B, U'\u309A'}};
  std::set<std::pair<std::uint16_t, std::string>> builtIn;
  char32_t previous = 0;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    EXPECT_LE(previous, character.first) << std::hex << "code 0x" << character.sjisCode;
    previous = character.first;
    if (character.second == 0 && added.count({character.sjisCode, character.first})) continue;
    std::string text = Utf8(character.first);
    if (character.second != 0) text += Utf8(character.second);
    EXPECT_TRUE(builtIn.emplace(character.sjisCode, text).second) << std::hex << character.sjisCode;
  }
  std::set<std::pair<std::uint16_t, std::string>> converted;
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (std::uint32_t code = range.start; code <= range.end; ++code) {
      std::string text;
      if (SjisX0213ToUtf8(CodeBytes(static_cast<std::uint16_t>(code)), &text))
        converted.emplace(static_cast<std::uint16_t>(code), text);
    }
  }
  EXPECT_EQ(converted.size(), 11391u);
  EXPECT_TRUE(builtIn == converted);
}

TEST(SjisUnicodeMapTest, EveryCharacterConvertsBackToItsCodeThroughTheFontTestsConverter) {
  if (const char* reason = WhyNoConverter()) GTEST_SKIP() << reason;
  unsigned checked = 0;
  unsigned withoutCode = 0;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << character.sjisCode);
    ASSERT_TRUE(InFontRanges(character.sjisCode));
    if (character.first == U'\u309A' && character.second == 0) {
      // The combining mark on its own, for which the converter has no code.
      std::string none;
      EXPECT_FALSE(Utf8ToSjisX0213(Utf8(character.first), &none));
      ++withoutCode;
      continue;
    }
    std::string text = Utf8(character.first);
    if (character.second != 0) text += Utf8(character.second);
    std::string sjis;
    ASSERT_TRUE(Utf8ToSjisX0213(text, &sjis));
    EXPECT_EQ(sjis, CodeBytes(character.sjisCode));
    ++checked;
  }
  // 11391 codes that the converter knows, and the two ASCII readings.
  EXPECT_EQ(checked, 11393u);
  EXPECT_EQ(withoutCode, 1u);
}

TEST(SjisUnicodeMapTest, NoTwoCodesShareACodePointAndTheAddedReadingsAreThere) {
  std::map<char32_t, std::uint16_t> codeOfCodePoint;
  std::multimap<std::uint16_t, char32_t> codePointsOfCode;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.second != 0) continue;
    auto [where, fresh] = codeOfCodePoint.emplace(character.first, character.sjisCode);
    EXPECT_TRUE(fresh) << std::hex << "U+" << static_cast<std::uint32_t>(character.first) << " for 0x"
                       << character.sjisCode << " and 0x" << where->second;
    codePointsOfCode.emplace(character.sjisCode, character.first);
  }
  EXPECT_EQ(codeOfCodePoint.at(U'\u005C'), 0x5C);
  EXPECT_EQ(codeOfCodePoint.at(U'\u00A5'), 0x5C);
  EXPECT_EQ(codeOfCodePoint.at(U'\u007E'), 0x7E);
  EXPECT_EQ(codeOfCodePoint.at(U'\u203E'), 0x7E);
  EXPECT_EQ(codeOfCodePoint.at(U'\u309C'), 0x814B);
  EXPECT_EQ(codeOfCodePoint.at(U'\u309A'), 0x814B);
  // Only those three codes have two readings.
  for (auto code = codePointsOfCode.begin(); code != codePointsOfCode.end();
       code = codePointsOfCode.upper_bound(code->first)) {
    bool added = code->first == 0x5C || code->first == 0x7E || code->first == 0x814B;
    EXPECT_EQ(codePointsOfCode.count(code->first), added ? 2u : 1u) << std::hex << code->first;
  }
}

TEST(SjisUnicodeMapTest, TheTwentyFiveTwoCodePointCharacters) {
  const std::set<std::tuple<std::uint16_t, char32_t, char32_t>> expected = {
      // Kana with the combining semi-voiced mark, for the sounds of nasal g and others.
      {0x82F5, 0x304B, 0x309A},
      {0x82F6, 0x304D, 0x309A},
      {0x82F7, 0x304F, 0x309A},
      {0x82F8, 0x3051, 0x309A},
      {0x82F9, 0x3053, 0x309A},
      {0x8397, 0x30AB, 0x309A},
      {0x8398, 0x30AD, 0x309A},
      {0x8399, 0x30AF, 0x309A},
      {0x839A, 0x30B1, 0x309A},
      {0x839B, 0x30B3, 0x309A},
      {0x839C, 0x30BB, 0x309A},
      {0x839D, 0x30C4, 0x309A},
      {0x839E, 0x30C8, 0x309A},
      {0x83F6, 0x31F7, 0x309A},
      // IPA letters with a tone mark.
      {0x8663, 0x00E6, 0x0300},
      {0x8667, 0x0254, 0x0300},
      {0x8668, 0x0254, 0x0301},
      {0x8669, 0x028C, 0x0300},
      {0x866A, 0x028C, 0x0301},
      {0x866B, 0x0259, 0x0300},
      {0x866C, 0x0259, 0x0301},
      {0x866D, 0x025A, 0x0300},
      {0x866E, 0x025A, 0x0301},
      // Rising and falling tone letters.
      {0x8685, 0x02E9, 0x02E5},
      {0x8686, 0x02E5, 0x02E9},
  };
  std::set<std::tuple<std::uint16_t, char32_t, char32_t>> found;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.second != 0) found.emplace(character.sjisCode, character.first, character.second);
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
