// The iconv wrapper: whole conversions, and where a conversion stops at the
// first sequence that cannot be converted.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/charset/Iconv.h"

namespace {

TEST(IconvTest, ConvertStopsAtTheFirstBadSequenceAndSaysWhere) {
  struct Case {
    const char* name;
    const char* toCode;
    const char* fromCode;
    std::string in;
    std::size_t converted;
    std::string out;
  };
  const Case cases[] = {
      {"all of it", "UTF-8", "SHIFT_JISX0213", "A\x82\xA0", 3, "A\u3042"},
      {"a code the standard leaves empty", "UTF-8", "SHIFT_JISX0213",
       "A\xA0"
       "B",
       1, "A"},
      {"cut off inside a double-byte code", "UTF-8", "SHIFT_JISX0213", "AB\x82", 2, "AB"},
      {"a code of two code points", "UTF-8", "SHIFT_JISX0213", "\x82\xF5", 2, "\u304B\u309A"},
      // The kana waits for a possible mark; the flush lets it out.
      {"a kana held back, then flushed", "SHIFT_JISX0213", "UTF-8", "\u304B", 3, "\x82\xA9"},
      {"a kana and its mark become one code", "SHIFT_JISX0213", "UTF-8", "\u304B\u309A", 6, "\x82\xF5"},
      {"a character Shift_JIS X0213 lacks", "SHIFT_JISX0213", "UTF-8", "a\u0E01", 1, "a"},
      {"nothing", "UTF-8", "SHIFT_JISX0213", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIconv converter(c.toCode, c.fromCode);
    ASSERT_TRUE(converter.IsOpen());
    // Convert succeeds exactly when the whole input converts, and leaves its
    // output alone otherwise.
    const bool whole = c.converted == c.in.size();
    std::string out = "untouched";
    std::size_t stoppedAt = 12345;
    EXPECT_EQ(converter.Convert(c.in, &out, &stoppedAt), whole);
    EXPECT_EQ(out, whole ? c.out : "untouched");
    if (whole) continue;
    EXPECT_EQ(stoppedAt, c.converted);
    // What comes before the sequence converts on its own, flushed as a whole
    // conversion is.
    std::string prefix = "stale";
    EXPECT_TRUE(converter.Convert(c.in.substr(0, stoppedAt), &prefix));
    EXPECT_EQ(prefix, c.out);
  }
}

// ConvertEach gives each piece what Convert gives it alone: nothing held
// back for a combining mark or left by a failed piece reaches the next one.
TEST(IconvTest, ConvertEachConvertsEveryPieceAsConvertDoes) {
  struct Case {
    const char* name;
    const char* toCode;
    const char* fromCode;
    std::vector<std::string> pieces;
  };
  const std::string longText(100, 'a');  // more than fits the pieces' own buffer
  const Case cases[] = {
      {"kana and marks, alone and together",
       "SHIFT_JISX0213",
       "UTF-8",
       {"\u304B", "\u309A", "\u304B\u309A", "\u304B", "a"}},
      {"a failure between good pieces",
       "SHIFT_JISX0213",
       "UTF-8",
       {"\u304B", "a\u0E01", "\u304B", "\u304B\u0E01", "b"}},
      // A failed piece that had shifted into the kanji set must not leave
      // the next piece there.
      {"a failure in a shifted state", "ISO-2022-JP", "UTF-8", {"\u3042\u0E01", "a", "\u3042", "b"}},
      {"codes of one and of two code points, empty codes, cut codes",
       "UTF-32BE",
       "EUC-JISX0213",
       {"\xA4\xA2", "\xA4\xF7", "\xA9\xA1", "\xA4", "\x8F\xA1\xA1", "\x8F\xA2\xA1", "", "A"}},
      {"pieces longer than a character or two",
       "UTF-16BE",
       "UTF-8",
       {longText, "\u3042", longText + "\xFF", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CIconv converter(c.toCode, c.fromCode);
    ASSERT_TRUE(converter.IsOpen());
    const std::vector<std::string_view> pieces(c.pieces.begin(), c.pieces.end());
    const std::vector<std::string> each = converter.ConvertEach(pieces);
    ASSERT_EQ(each.size(), pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      std::string alone;
      CIconv fresh(c.toCode, c.fromCode);
      fresh.Convert(pieces[i], &alone);
      EXPECT_EQ(each[i], alone) << "piece " << i;
    }
  }
  // Split's question, every cell of both JIS X0213 planes a row at a time,
  // has each cell's own answer.
  CIconv rows("UTF-32BE", "EUC-JISX0213");
  ASSERT_TRUE(rows.IsOpen());
  std::size_t converted = 0;
  for (const std::string plane : {"", "\x8F"}) {
    for (int row = 0xA1; row <= 0xFE; ++row) {
      std::vector<std::string> cells;
      for (int cell = 0xA1; cell <= 0xFE; ++cell)
        cells.push_back(plane + static_cast<char>(row) + static_cast<char>(cell));
      const std::vector<std::string_view> pieces(cells.begin(), cells.end());
      const std::vector<std::string> each = rows.ConvertEach(pieces);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string alone;
        CIconv("UTF-32BE", "EUC-JISX0213").Convert(cells[i], &alone);
        ASSERT_EQ(each[i], alone) << "row " << row << " cell " << i + 1
                                  << (plane.empty() ? "" : " of plane 2");
        converted += !alone.empty();
      }
    }
  }
  // Both planes hold some 11,000 characters.
  EXPECT_GT(converted, 11000u);
}

TEST(IconvTest, AnUnknownCodeGivesAClosedConverter) {
  CIconv converter("UTF-8", "NO-SUCH-CHARSET");
  EXPECT_FALSE(converter.IsOpen());
  std::string out = "x";
  EXPECT_FALSE(converter.Convert("abc", &out));
  EXPECT_EQ(out, "x");
  const std::string_view pieces[] = {"a", "b"};
  EXPECT_EQ(converter.ConvertEach(pieces), (std::vector<std::string>{"", ""}));
}

}  // namespace
