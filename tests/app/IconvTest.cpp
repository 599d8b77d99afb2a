// The iconv wrapper: whole conversions, and where a conversion stops at the
// first sequence that cannot be converted.
#include <gtest/gtest.h>

#include <string>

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

TEST(IconvTest, AnUnknownCodeGivesAClosedConverter) {
  CIconv converter("UTF-8", "NO-SUCH-CHARSET");
  EXPECT_FALSE(converter.IsOpen());
  std::string out = "x";
  EXPECT_FALSE(converter.Convert("abc", &out));
  EXPECT_EQ(out, "x");
}

}  // namespace
