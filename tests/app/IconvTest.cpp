// The iconv wrapper: whole conversions, and conversions up to the first
// sequence that cannot be converted.
#include <gtest/gtest.h>

#include <string>

#include "app/charset/Iconv.h"

namespace {

TEST(IconvTest, ConvertValidPrefixStopsAtTheFirstBadSequence) {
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
    std::string out = "stale";
    EXPECT_EQ(converter.ConvertValidPrefix(c.in, &out), c.converted);
    EXPECT_EQ(out, c.out);
    // Convert succeeds exactly when the whole input converts, and leaves its
    // output alone otherwise.
    std::string whole = "untouched";
    EXPECT_EQ(converter.Convert(c.in, &whole), c.converted == c.in.size());
    EXPECT_EQ(whole, c.converted == c.in.size() ? c.out : "untouched");
  }
}

TEST(IconvTest, AnUnknownCodeGivesAClosedConverter) {
  CIconv converter("UTF-8", "NO-SUCH-CHARSET");
  EXPECT_FALSE(converter.IsOpen());
  std::string out = "x";
  EXPECT_EQ(converter.ConvertValidPrefix("abc", &out), 0u);
  EXPECT_EQ(out, "");
  EXPECT_FALSE(converter.Convert("abc", &out));
}

}  // namespace
