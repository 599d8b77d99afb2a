// The built-in table of vertical forms, and the same table against Unicode's
// vertical orientation property where Debian's unicode-data installs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/charset/SjisUnicodeMap.h"
#include "app/charset/SjisVerticalForms.h"

namespace {

constexpr char OrientationFile[] = "/usr/share/unicode/VerticalOrientation.txt";

// A map drops a second entry for the same code and forgets the order of the table, so both are
// checked on the table itself, in the test of its order and counts.
std::map<std::uint16_t, VerticalTransform> TableByCode() {
  std::map<std::uint16_t, VerticalTransform> byCode;
  for (const VerticalForm& form : SjisX0213VerticalForms()) byCode.emplace(form.sjisCode, form.transform);
  return byCode;
}

TEST(SjisVerticalFormsTest, KnownCharactersHaveTheFormsOfTheirKind) {
  // An empty form means that the table has no entry for the code, not that it has one of some
  // neutral kind.
  struct Case {
    std::uint16_t code;
    std::optional<VerticalTransform> form;
    const char* what;
  };
  const Case cases[] = {
      {0x8175, VerticalTransform::QuarterTurn, "「, Tr"},
      {0x8176, VerticalTransform::QuarterTurn, "」, Tr"},
      {0x815B, VerticalTransform::QuarterTurn, "ー, Tr"},
      {0x8160, VerticalTransform::QuarterTurn, "〜, Tr"},
      {0x8169, VerticalTransform::QuarterTurn, "（, Tr"},
      {0x81D4, VerticalTransform::QuarterTurn, "｟, Tr"},
      {0x8141, VerticalTransform::ShiftedToUpperQuadrant, "、, Tu punctuation"},
      {0x8142, VerticalTransform::ShiftedToUpperQuadrant, "。, Tu punctuation"},
      {0x8143, VerticalTransform::ShiftedToUpperQuadrant, "，, Tu punctuation"},
      {0x8144, VerticalTransform::ShiftedToUpperQuadrant, "．, Tu punctuation"},
      {0x814A, VerticalTransform::ShiftedToUpperQuadrant, "゛, Tu sound mark"},
      {0x814B, VerticalTransform::ShiftedToUpperQuadrant, "゜, Tu sound mark (and U+309A, U)"},
      {0x829F, VerticalTransform::ShiftedInCell, "ぁ, Tu small kana"},
      {0x82F4, VerticalTransform::ShiftedInCell, "ゖ, Tu small kana of JIS X0213"},
      {0x8396, VerticalTransform::ShiftedInCell, "ヶ, Tu small kana"},
      {0x83EC, VerticalTransform::ShiftedInCell, "ㇰ, Tu small kana"},
      {0x83F6, VerticalTransform::ShiftedInCell, "ㇷ゚, two code points, the first Tu"},
      {0x8149, std::nullopt, "！, Tu but upright"},
      {0x877E, std::nullopt, "㍻, Tu but upright"},
      {0x8163, std::nullopt, "…, R: turned by the layout engine"},
      {0x8181, std::nullopt, "＝, R"},
      {0x82A0, std::nullopt, "あ, U"},
      {0x00A2, std::nullopt, "half-width ｢: set sideways, never given a form"},
  };
  const auto byCode = TableByCode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto found = byCode.find(c.code);
    // Has to be an ASSERT: when a form is expected but missing, found is the end of the map and
    // must not be read below.
    ASSERT_EQ(found != byCode.end(), c.form.has_value());
    if (c.form) {
      EXPECT_EQ(found->second, *c.form);
    }
  }
}

// Each code must be greater than the one before, which rules out duplicates as well as disorder.
// The three kinds add up to 35 + 41 + 6 = 82, so a form added to the table changes its kind's
// number here and SjisX0213VerticalFormCount too.
TEST(SjisVerticalFormsTest, TheFormsAreDoubleByteInCodeOrderAndAsManyAsCounted) {
  std::map<VerticalTransform, unsigned> kinds;
  std::uint16_t previous = 0;
  for (const VerticalForm& form : SjisX0213VerticalForms()) {
    EXPECT_GT(form.sjisCode, previous) << std::hex << form.sjisCode;
    EXPECT_GE(form.sjisCode, 0x100u) << std::hex << form.sjisCode;
    previous = form.sjisCode;
    ++kinds[form.transform];
  }
  EXPECT_EQ(SjisX0213VerticalForms().size(), SjisX0213VerticalFormCount);
  EXPECT_EQ(kinds[VerticalTransform::QuarterTurn], 35u);
  EXPECT_EQ(kinds[VerticalTransform::ShiftedInCell], 41u);
  EXPECT_EQ(kinds[VerticalTransform::ShiftedToUpperQuadrant], 6u);
}

// What the property file says of each code point, read here on its own: R
// unless listed.
std::map<char32_t, std::string> ReadOrientations(const char* path) {
  std::map<char32_t, std::string> value;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    // Without a '#' find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find('#'));
    const std::size_t semicolon = line.find(';');
    // Blank lines and lines that held only a comment end here.
    if (semicolon == std::string::npos) continue;
    const std::string range = line.substr(0, semicolon);
    std::string orientation = line.substr(semicolon + 1);
    orientation.erase(0, orientation.find_first_not_of(' '));
    orientation.erase(orientation.find_last_not_of(' ') + 1);
    // stoul stops at the first character that is no hex digit, so a range such as "3001..3002"
    // gives 0x3001 here, and the text after the dots gives 0x3002. A single code point is a range
    // of one.
    const unsigned long first = std::stoul(range, nullptr, 16);
    const std::size_t dots = range.find("..");
    const unsigned long last =
        dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (unsigned long codePoint = first; codePoint <= last; ++codePoint)
      value[char32_t(codePoint)] = orientation;
  }
  return value;
}

// Every Tr character of the font's double-byte codes is turned and nothing
// else is; every moved one is Tu; the Tu ones left upright are the
// exclamation and question marks and the squared words.
TEST(SjisVerticalFormsTest, TheTableIsWhatTheOrientationPropertySays) {
  if (!std::filesystem::exists(OrientationFile))
    GTEST_SKIP() << OrientationFile << " is missing (Debian package unicode-data, which scripts/install-deps "
                 << "installs): the built-in table cannot be compared with it";
  const std::map<char32_t, std::string> orientations = ReadOrientations(OrientationFile);
  // Counts code points, not lines. A file that could not be read or parsed would leave the map
  // empty and make every character R, so the test stops here with a clear cause.
  ASSERT_GT(orientations.size(), 1000u);
  auto orientationOf = [&](char32_t codePoint) {
    auto found = orientations.find(codePoint);
    return found == orientations.end() ? std::string("R") : found->second;
  };
  const auto byCode = TableByCode();
  std::set<std::uint16_t> turned;
  std::set<std::uint16_t> uprightTu;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << character.sjisCode);
    // Only the first code point decides. 0x83F6 is U+31F7 with U+309A, and is judged by the small
    // kana U+31F7.
    const std::string orientation = orientationOf(character.first);
    auto found = byCode.find(character.sjisCode);
    // Single-byte codes must have no form whatever their orientation is, so they are left out of
    // both sets.
    if (character.sjisCode < 0x100) {
      EXPECT_EQ(found, byCode.end());
      continue;
    }
    // A character that is not Tr but has a QuarterTurn entry is not caught by these branches,
    // unless it is Tu without a form; the loop over byCode below finds it, because its code never
    // gets into turned.
    if (orientation == "Tr") {
      ASSERT_NE(found, byCode.end());
      EXPECT_EQ(found->second, VerticalTransform::QuarterTurn);
      turned.insert(character.sjisCode);
    } else if (orientation == "Tu" && found == byCode.end()) {
      uprightTu.insert(character.sjisCode);
    } else if (found != byCode.end() && found->second != VerticalTransform::QuarterTurn) {
      // 0x814B's second reading, the combining mark, is U.
      if (character.sjisCode != 0x814B) {
        EXPECT_EQ(orientation, "Tu");
      }
    }
  }
  // Compares both ways: a turned form needs a Tr character behind it, and a shifted form must not
  // have one.
  for (const auto& [code, transform] : byCode) {
    EXPECT_EQ(transform == VerticalTransform::QuarterTurn, turned.count(code) == 1) << std::hex << code;
  }
  // ！？, 16 squared words of row 13 and 4 era names.
  EXPECT_EQ(uprightTu.size(), 22u);
  // Samples from each group, the two marks, the squared words and the era names, since the right
  // total alone could hide one code exchanged for another.
  for (std::uint16_t code : {0x8148, 0x8149, 0x875F, 0x8768, 0x877E, 0x878F}) {
    EXPECT_EQ(uprightTu.count(code), 1u) << std::hex << code;
  }
}

}  // namespace
