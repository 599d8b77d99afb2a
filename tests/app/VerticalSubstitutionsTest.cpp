// The vertical preview's reader of GSUB's vert substitutions: the tables
// the builder writes, tables laid out otherwise (format 1, extension
// lookups, ranges), and every table cut short or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "app/render/VerticalSubstitutions.h"
#include "ttf/GsubTable.h"

namespace {

using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// Bytes written field by field, big-endian.
struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& U16(unsigned value) {
    data.push_back(static_cast<std::uint8_t>(value >> 8));
    data.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  Bytes& U32(std::uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
  Bytes& Tag(const char (&tag)[5]) {
    data.insert(data.end(), tag, tag + 4);
    return *this;
  }
};

TEST(VerticalSubstitutionsTest, TheBuildersGsubGivesItsFormsAndNotItsLigatures) {
  const LigatureRule ligatures[] = {{{10, 20}, 30}, {{5, 22}, 32}};
  const SingleSubstitution forms[] = {{40, 100}, {35, 101}, {7, 102}};
  EXPECT_EQ(ReadVerticalSubstitutions(SerialiseGsub(ligatures, forms)),
            (Pairs{{7, 102}, {35, 101}, {40, 100}}));
  EXPECT_EQ(ReadVerticalSubstitutions(SerialiseGsub(ligatures, {})), Pairs{});
}

// A table of another maker: a ccmp feature whose lookup must not count, and
// a vert feature with two lookups, an extension lookup that wraps format 1
// over a range coverage, and a format 2 lookup that gives glyph 6 a second
// substitute.
TEST(VerticalSubstitutionsTest, ExtensionLookupsFormatOneAndRangesAreRead) {
  // Laid out by hand, offsets counted from each table's start.
  Bytes gsub;
  gsub.U16(1).U16(0).U16(10).U16(18).U16(50);  // header
  // 10: ScriptList with no script: the reader does not need them.
  gsub.U16(0).U16(0).U16(0).U16(0);
  // 18: FeatureList: ccmp -> lookup 2, vert -> lookups 1 and 0.
  gsub.U16(2).Tag("ccmp").U16(14).Tag("vert").U16(20);  // 18 .. 31
  gsub.U16(0).U16(1).U16(2);                            // 32: ccmp's Feature
  gsub.U16(0).U16(2).U16(1).U16(0);                     // 38: vert's Feature
  gsub.U16(0).U16(0);                                   // 46: padding
  ASSERT_EQ(gsub.data.size(), 50u);
  // 50: LookupList, three lookups.
  gsub.U16(3).U16(8).U16(24).U16(40);  // lookups at 58, 74, 90
  ASSERT_EQ(gsub.data.size(), 58u);
  // 58: lookup 0, an extension (type 7) wrapping a format 1 single substitution.
  gsub.U16(7).U16(0).U16(1).U16(8);  // its subtable at 66
  gsub.U16(1).U16(1).U32(40);        // 66: extension to 106
  ASSERT_EQ(gsub.data.size(), 74u);
  // 74: lookup 1, format 2: glyph 6 -> 600, which lookup 0 also covers.
  gsub.U16(1).U16(0).U16(1).U16(8);                         // its subtable at 82
  gsub.U16(2).U16(8).U16(1).U16(600).U16(1).U16(1).U16(6);  // 82: coverage at 90 ... overlaps lookup 2 below
  ASSERT_EQ(gsub.data.size(), 96u);
  // Lookup 2 would lie at 90, inside lookup 1's subtable: ccmp's lookup is
  // then read as whatever is there, and must not count anyway.
  gsub.data.resize(106);
  // 106: format 1, delta +1000, coverage format 2 at 112: glyphs 5..7 and 9.
  gsub.U16(1).U16(6).U16(1000);
  gsub.U16(2).U16(2).U16(5).U16(7).U16(0).U16(9).U16(9).U16(3);
  // Lookups apply in lookup list order: lookup 0 gives glyph 6 its form
  // first, whatever order the Feature lists them in.
  EXPECT_EQ(ReadVerticalSubstitutions(gsub.data), (Pairs{{5, 1005}, {6, 1006}, {7, 1007}, {9, 1009}}));
}

TEST(VerticalSubstitutionsTest, WhatIsNotAGsubGivesNothing) {
  EXPECT_EQ(ReadVerticalSubstitutions({}), Pairs{});
  Bytes version2;
  version2.U16(2).U16(0).U16(10).U16(10).U16(10).U16(0);
  EXPECT_EQ(ReadVerticalSubstitutions(version2.data), Pairs{});
  // Coverage ranges that do not ascend would claim far more glyphs than
  // there are: the subtable is not read.
  Bytes ranges;
  ranges.U16(1).U16(0).U16(10).U16(10).U16(24);
  ranges.U16(1).Tag("vert").U16(8).U16(0).U16(1).U16(0);  // 10: FeatureList, vert -> lookup 0
  ranges.U16(1).U16(4);                                   // 24: LookupList, lookup at 28
  ranges.U16(1).U16(0).U16(1).U16(8);                     // 28: single substitution at 36
  ranges.U16(1).U16(6).U16(1);                            // 36: format 1, coverage at 42
  ranges.U16(2).U16(0xFFFF);                              // 42: 65535 ranges, each 0..65535
  for (unsigned index = 0; index < 0xFFFF; ++index) ranges.U16(0).U16(0xFFFF).U16(0);
  EXPECT_EQ(ReadVerticalSubstitutions(ranges.data), Pairs{});
}

// Cut at every length the table gives at most its own pairs; with bytes
// changed at random, still one substitute per glyph; and neither reads past
// the table's end (the sanitizer build runs this too).
TEST(VerticalSubstitutionsTest, ATableCutShortOrDamagedIsReadNoFurtherThanItGoes) {
  const LigatureRule ligatures[] = {{{10, 20}, 30}};
  const SingleSubstitution forms[] = {{40, 100}, {35, 101}, {7, 102}};
  const std::vector<std::uint8_t> whole = SerialiseGsub(ligatures, forms);
  const Pairs all = ReadVerticalSubstitutions(whole);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    const Pairs read = ReadVerticalSubstitutions(cut);
    for (const auto& pair : read) {
      EXPECT_NE(std::find(all.begin(), all.end(), pair), all.end()) << "cut at " << length;
    }
  }
  std::mt19937 random(5);
  for (unsigned round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> damaged = whole;
    for (unsigned change = 0; change < 1 + round % 4; ++change)
      damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    const Pairs read = ReadVerticalSubstitutions(damaged);
    for (std::size_t index = 1; index < read.size(); ++index) {
      ASSERT_LT(read[index - 1].first, read[index].first)
          << "round " << round << ": one substitute per glyph";
    }
  }
}

}  // namespace
