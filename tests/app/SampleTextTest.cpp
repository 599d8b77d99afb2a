/*
 * Checks the bytes of SampleText against the text it is meant to hold. SampleLines cuts it at each
 * LF and Characters turns a line into 16-bit codes, so the tests compare and search whole
 * characters instead of bytes. The first six lines must match exact codes and also convert to the
 * expected UTF-8, while the last four are tested only for chosen codes, endings and kana readings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/charset/Iconv.h"
#include "app/render/SampleText.h"

namespace {

// Text after the last LF fails the calling test but is not returned: "a\nb" gives only "a", with
// start at 2 and size 3. Searching for the raw byte is sound because a Shift_JIS trail byte is
// never below 0x40, so LF cannot be half of a character.
std::vector<std::string> SampleLines() {
  std::vector<std::string> lines;
  std::string_view text(SampleText);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    lines.emplace_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last LF";
  return lines;
}

// The characters of a line as the font's character map sees them: a lead
// byte takes the next byte as its trail byte.
std::vector<std::uint16_t> Characters(std::string_view line) {
  std::vector<std::uint16_t> codes;
  for (std::size_t at = 0; at < line.size(); ++at) {
    // Where char is signed, 0x82 would be negative and miss both lead ranges without this cast.
    auto byte = static_cast<std::uint8_t>(line[at]);
    bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    // A lead byte that ends the line has no partner and is kept as a single code.
    if (lead && at + 1 < line.size()) {
      // The increment consumes the trail byte, so 0x82 0xA0 becomes the one code 0x82A0.
      codes.push_back(static_cast<std::uint16_t>(byte << 8 | static_cast<std::uint8_t>(line[++at])));
    } else {
      codes.push_back(byte);
    }
  }
  return codes;
}

std::vector<std::uint16_t> CodeRun(std::uint16_t first, std::uint16_t last) {
  std::vector<std::uint16_t> codes;
  // The counter is wider than the codes, so a run up to 0xFFFF still ends. Both ends are included:
  // 0x8740 to 0x8746 gives seven codes.
  for (unsigned code = first; code <= last; ++code) codes.push_back(static_cast<std::uint16_t>(code));
  return codes;
}

std::vector<std::uint16_t> Joined(std::initializer_list<std::vector<std::uint16_t>> parts) {
  std::vector<std::uint16_t> codes;
  for (const auto& part : parts) codes.insert(codes.end(), part.begin(), part.end());
  return codes;
}

bool IsHiragana(std::uint16_t code) {
  return code >= 0x829F && code <= 0x82F1;
}
// 0x815B, the long vowel mark, lies outside the katakana row but occurs in readings.
bool IsKatakana(std::uint16_t code) {
  return (code >= 0x8340 && code <= 0x8396) || code == 0x815B;
}

// Where `sequence` starts among the characters, or npos.
std::size_t Find(const std::vector<std::uint16_t>& codes, const std::vector<std::uint16_t>& sequence) {
  auto found = std::search(codes.begin(), codes.end(), sequence.begin(), sequence.end());
  return found == codes.end() ? std::string::npos : static_cast<std::size_t>(found - codes.begin());
}

// True when a reading in single-byte parentheses follows at `at`, all of
// whose characters pass `isKana`.
bool ReadingAt(const std::vector<std::uint16_t>& codes, std::size_t at, bool (*isKana)(std::uint16_t)) {
  // An index at or past the end is answered with false, so callers may pass the position after a
  // line's last character.
  if (at >= codes.size() || codes[at] != '(') return false;
  std::size_t close = at + 1;
  while (close < codes.size() && isKana(codes[close])) ++close;
  // The first condition rejects empty parentheses, the second a reading that is never closed.
  return close > at + 1 && close < codes.size() && codes[close] == ')';
}

TEST(SampleTextTest, IsTenLinesOfShiftJisX0213EachEndedByLf) {
  std::string_view text(SampleText);
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(SampleLines().size(), 10u);
  std::string utf8;
  EXPECT_TRUE(SjisX0213ToUtf8(text, &utf8)) << "the system converter refuses the sample";
}

TEST(SampleTextTest, FirstSixLinesAreTheFixedOnes) {
  struct FixedLine {
    const char* utf8;
    std::vector<std::uint16_t> codes;
  };
  const std::vector<FixedLine> fixedLines = {
      {"①②③④⑤⑥⑦❶❷❸❹❺❻❼ⅰⅱⅲⅳⅴⅵⅶ",
       Joined({CodeRun(0x8740, 0x8746), CodeRun(0x869F, 0x86A5), CodeRun(0x86B3, 0x86B9)})},
      {"♤♠♢♦♡♥♧♣", CodeRun(0x83B7, 0x83BE)},
      {"Ｙ = ⅓Ｘ²＋½Ｘ＋３",
       {0x8278, 0x20, 0x3D, 0x20, 0x8498, 0x8277, 0x854B, 0x817B, 0x8553, 0x8277, 0x817B, 0x8252}},
      {"Ｍöｂｉｕｓ", {0x826C, 0x858C, 0x8282, 0x8289, 0x8295, 0x8293}},
      {"我愛你", {0x89E4, 0x88A4, 0x87AB}},
      {"♨あり〼", {0x83EA, 0x82A0, 0x82E8, 0x81B5}},
  };
  std::vector<std::string> lines = SampleLines();
  // Stops here if lines are lacking, since the loop indexes lines by the table's size.
  ASSERT_GE(lines.size(), fixedLines.size());
  for (std::size_t i = 0; i < fixedLines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(Characters(lines[i]), fixedLines[i].codes);
    std::string utf8;
    ASSERT_TRUE(SjisX0213ToUtf8(lines[i], &utf8));
    EXPECT_EQ(utf8, fixedLines[i].utf8);
  }
}

TEST(SampleTextTest, LinesSevenToTenShowWhatTheyAreFor) {
  std::vector<std::string> lines = SampleLines();
  ASSERT_EQ(lines.size(), 10u);
  // Eleven entries let the index be the line number; entry 0 stays empty.
  std::vector<std::vector<std::uint16_t>> line(11);
  for (std::size_t i = 0; i < lines.size(); ++i) line[i + 1] = Characters(lines[i]);

  // 7: a three-kanji name, its second kanji first in the JIS X0208 form and
  // then in the added traditional form, joined by と.
  ASSERT_EQ(line[7].size(), 7u);
  EXPECT_EQ(line[7][3], 0x82C6);
  EXPECT_EQ(line[7][1], 0x89A8);
  EXPECT_EQ(line[7][5], 0xEFE3);
  EXPECT_EQ(line[7][0], line[7][4]);
  EXPECT_EQ(line[7][2], line[7][6]);

  struct Feature {
    const char* what;
    int line;
    bool present;
  };
  auto has = [](const std::vector<std::uint16_t>& codes, std::uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  auto endsWith = [](const std::vector<std::uint16_t>& codes, const std::vector<std::uint16_t>& tail) {
    // The size test must come first, or a longer tail would put the iterator before the beginning.
    return codes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), codes.end() - tail.size());
  };
  auto katakanaReadingSomewhere = [&](const std::vector<std::uint16_t>& codes) {
    for (std::size_t at = 0; at < codes.size(); ++at) {
      if (ReadingAt(codes, at, IsKatakana)) return true;
    }
    return false;
  };
  // Each flag is computed while the table is built. The npos tests guard the readings: npos + 1
  // wraps to 0, and ReadingAt would then look at the start of the line.
  const std::vector<Feature> features = {
      {"plane-2 kanji 0xF1B0", 8, has(line[8], 0xF1B0)},
      {"added kanji 0x885E", 8, has(line[8], 0x885E)},
      {"added kanji 0x87A8", 8, has(line[8], 0x87A8)},
      {"added kanji 0xEB62", 8, has(line[8], 0xEB62)},
      {"a katakana reading in ( )", 8, katakanaReadingSomewhere(line[8])},
      {"ends with three ellipses", 8, endsWith(line[8], {0x8163, 0x8163, 0x8163})},
      {"ideographic commas", 9, has(line[9], 0x8141)},
      {"0xEC87 followed by its hiragana reading", 9,
       Find(line[9], {0xEC87}) != std::string::npos &&
           ReadingAt(line[9], Find(line[9], {0xEC87}) + 1, IsHiragana)},
      {"ends with a full stop", 9, endsWith(line[9], {0x8142})},
      {"0xEBCA and 0xEAB1 followed by their hiragana reading", 10,
       Find(line[10], {0xEBCA, 0xEAB1}) != std::string::npos &&
           ReadingAt(line[10], Find(line[10], {0xEBCA, 0xEAB1}) + 2, IsHiragana)},
      {"ends with a full stop", 10, endsWith(line[10], {0x8142})},
  };
  for (const Feature& feature : features) {
    EXPECT_TRUE(feature.present) << "line " << feature.line << ": " << feature.what;
  }
}

}  // namespace
