// The WOFF2 writer against Google's own decoder and FreeType: the font that
// comes back is the one given without its bitmap strikes, every other table
// byte for byte and the outlines point for point; what is not a TrueType
// font with outlines is refused.
//
// The fonts are pixel fonts that fontTools makes at build time
// (tests/clients/pixel_font.py): 100 x 100 unit squares on a 1200-unit em,
// strikes at 12 and 13 pixels, and the same font without glyf and loca.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <woff2/decode.h>
#include <woff2/encode.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/webfont/Woff2Font.h"
#include "tests/support/FontTables.h"
#include "tests/support/ScratchDir.h"
#include "ttf/FontDirectory.h"
#include "ttf/HeaderTables.h"

namespace {

// Checks a WOFF2 writer by encoding small fonts, decoding the result and comparing both ends. The
// fixtures are read from disk and changed in memory, either laid out anew from their tables or
// patched in a few bytes of the header, directory or loca. For the round trip, SetUp encodes and
// decodes once per test, and the test bodies compare the two byte vectors by table, by checksum
// and through FreeType. The plain tests feed damaged or unsuitable fonts to HasOutlines and
// MakeWoff2, then check what the encoder prints and what message a refusal gives.
const std::set<std::string> StrikeTags = {"EBDT", "EBLC", "EBSC"};

std::vector<std::uint8_t> PixelFont() {
  return ReadWholeFile(PELLORIN_PIXEL_FONT);
}

std::vector<std::uint8_t> BitmapOnlyFont() {
  return ReadWholeFile(PELLORIN_BITMAP_FONT);
}

// The font's tables laid out anew in the order of `tags` (a tag may come
// twice).
std::vector<std::uint8_t> Relaid(const std::vector<std::uint8_t>& font,
                                 const std::vector<std::string>& tags) {
  const FontTables tables(font);
  // The spans made below view these buffers, so they must stay alive and unmoved until
  // SerialiseFont has returned.
  std::vector<std::vector<std::uint8_t>> bytes;
  for (const std::string& tag : tags) bytes.push_back(tables.Table(tag));
  std::vector<FontTable> laidOut;
  for (std::size_t index = 0; index < tags.size(); ++index) {
    // The sfnt rule takes head's checksum and the whole-font sum with this field at zero, so the
    // old font's value must not enter the new sums.
    if (tags[index] == "head") PutBe32(bytes[index].data() + offsetof(HeadTable, checkSumAdjustment), 0);
    Tag tag;
    // Copies exactly four bytes, so a shorter tag must be given with its padding, as in "CFF ".
    std::memcpy(tag.bytes, tags[index].data(), 4);
    laidOut.push_back({tag, {std::span<const std::uint8_t>(bytes[index])}});
  }
  return SerialiseFont(laidOut);
}

std::vector<std::string> TagsInFileOrder(const std::vector<std::uint8_t>& font) {
  std::vector<FontTableRecord> records = FontTables(font).Records();
  // A font's directory is ordered by tag by convention, which says nothing of where the data lies;
  // only the offsets give the order in the file.
  std::sort(records.begin(), records.end(),
            [](const FontTableRecord& a, const FontTableRecord& b) { return a.offset < b.offset; });
  std::vector<std::string> tags;
  for (const FontTableRecord& record : records) tags.push_back(record.tag);
  return tags;
}

// The same font with its strike tables laid out first, so that every table
// the writer keeps lies elsewhere than in the font it was given.
std::vector<std::uint8_t> StrikesFirst(const std::vector<std::uint8_t>& font) {
  // The set iterates in sorted order. A font laid out as head, EBDT, glyf, EBLC, EBSC becomes
  // EBDT, EBLC, EBSC, head, glyf: the other tables keep their order among themselves.
  std::vector<std::string> tags(StrikeTags.begin(), StrikeTags.end());
  for (const std::string& tag : TagsInFileOrder(font)) {
    if (!StrikeTags.contains(tag)) tags.push_back(tag);
  }
  return Relaid(font, tags);
}

// Gives an empty vector when the decoder refuses the file, which SetUp turns into a failure.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& woff2) {
  std::vector<std::uint8_t> sfnt(woff2::ComputeWOFF2FinalSize(woff2.data(), woff2.size()));
  woff2::WOFF2MemoryOut out(sfnt.data(), sfnt.size());
  if (!woff2::ConvertWOFF2ToTTF(woff2.data(), woff2.size(), &out)) return {};
  // The buffer was sized from what the WOFF2 header declares; only what the decoder really wrote
  // is kept, so no unused tail enters the checksum or FreeType's reading.
  sfnt.resize(out.Size());
  return sfnt;
}

// Being a set, the result ignores the order of the directory, so a font whose tables were merely
// reordered compares equal.
std::set<std::string> Tags(const FontTables& tables) {
  std::set<std::string> tags;
  for (const FontTableRecord& record : tables.Records()) tags.insert(record.tag);
  return tags;
}

// Holds a function rather than the bytes, so the font is read in SetUp, where an assertion can
// report trouble, and not while static objects are being built.
struct FontCase {
  const char* name;
  std::vector<std::uint8_t> (*font)();
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const FontCase& fontCase, std::ostream* out) {
  *out << fontCase.name;
}

const FontCase RoundTripCases[] = {
    {"tables in fontTools' order", PixelFont},
    {"strikes laid out first", [] { return StrikesFirst(PixelFont()); }},
};

class Woff2RoundTripTest : public ::testing::TestWithParam<FontCase> {
 protected:
  // A failed assertion here keeps the test body from running, so the bodies may rely on a decoded
  // font that is not empty. Asking for the strikes first matters too: without them in the fixture,
  // their absence afterwards would prove nothing.
  void SetUp() override {
    m_original = GetParam().font();
    const FontTables original(m_original);
    for (const std::string& tag : StrikeTags)
      ASSERT_TRUE(original.Record(tag)) << "the fixture has no " << tag;
    ASSERT_TRUE(original.Record("glyf"));
    const std::optional<std::vector<std::uint8_t>> woff2 = MakeWoff2(m_original);
    ASSERT_TRUE(woff2.has_value());
    m_decoded = Decode(*woff2);
    ASSERT_FALSE(m_decoded.empty()) << "the woff2 decoder refuses the file";
  }

  std::vector<std::uint8_t> m_original;
  std::vector<std::uint8_t> m_decoded;
};

TEST_P(Woff2RoundTripTest, EveryTableButTheStrikesComesBack) {
  const FontTables original(m_original), decoded(m_decoded);
  std::set<std::string> expected = Tags(original);
  for (const std::string& tag : StrikeTags) expected.erase(tag);
  EXPECT_EQ(Tags(decoded), expected);

  // glyf and loca come back through the encoder's transform, rebuilt glyph
  // by glyph: FreeType compares them below. head changes where the
  // transform says so.
  for (const std::string& tag : expected) {
    if (tag == "glyf" || tag == "loca" || tag == "head") continue;
    EXPECT_EQ(Hex(decoded.Table(tag)), Hex(original.Table(tag))) << tag;
  }
  // The two expected differences are put into a copy of the original head, and then the whole
  // table is compared, so a change in any other field still fails.
  HeadTable originalHead = original.Piece<HeadTable>("head");
  const HeadTable decodedHead = decoded.Piece<HeadTable>("head");
  // Bit 11: the font has been through a lossless transform (glyf's).
  originalHead.flags = static_cast<std::uint16_t>(originalHead.flags | 1u << 11);
  // This value depends on every byte of the file, so it differs once the strikes are gone. Taking
  // the decoded one leaves it unchecked here; the whole-font sum in the next test covers it.
  originalHead.checkSumAdjustment = decodedHead.checkSumAdjustment;
  EXPECT_EQ(Hex(Bytes(decodedHead)), Hex(Bytes(originalHead)));
}

// checkSumAdjustment is defined so that the 32-bit words of a complete font add up to one fixed
// constant. A wrong adjustment or a byte changed after summing shows here.
TEST_P(Woff2RoundTripTest, TheDecodedFontSumsAsAWholeFont) {
  EXPECT_EQ(TableChecksum(m_decoded), WholeFontChecksum);
}

TEST_P(Woff2RoundTripTest, FreeTypeReadsTheSameOutlinesPointForPoint) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face original = nullptr, decoded = nullptr;
  // FreeType reads a memory face from the caller's buffer without copying it, so both vectors must
  // outlive their faces.
  ASSERT_EQ(
      FT_New_Memory_Face(library, m_original.data(), static_cast<FT_Long>(m_original.size()), 0, &original),
      0);
  ASSERT_EQ(
      FT_New_Memory_Face(library, m_decoded.data(), static_cast<FT_Long>(m_decoded.size()), 0, &decoded), 0);
  EXPECT_TRUE(FT_IS_SCALABLE(decoded));
  EXPECT_EQ(decoded->num_fixed_sizes, 0) << "a strike came through";
  ASSERT_EQ(decoded->num_glyphs, original->num_glyphs);

  int contours = 0;
  for (FT_UInt glyph = 0; glyph < static_cast<FT_UInt>(original->num_glyphs); ++glyph) {
    // Unscaled loading gives coordinates in font units and needs no pixel size set. The original
    // still has strikes, and these flags make FreeType load its outline and not a bitmap.
    constexpr FT_Int32 asStored = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    ASSERT_EQ(FT_Load_Glyph(original, glyph, asStored), 0) << glyph;
    ASSERT_EQ(FT_Load_Glyph(decoded, glyph, asStored), 0) << glyph;
    const FT_Outline& want = original->glyph->outline;
    const FT_Outline& got = decoded->glyph->outline;
    EXPECT_EQ(decoded->glyph->metrics.horiAdvance, original->glyph->metrics.horiAdvance) << glyph;
    // The counts must stop the test when they differ, because the loops below index the decoded
    // arrays by the original's counts.
    ASSERT_EQ(got.n_contours, want.n_contours) << glyph;
    ASSERT_EQ(got.n_points, want.n_points) << glyph;
    contours += want.n_contours;
    for (int contour = 0; contour < want.n_contours; ++contour) {
      // Each entry is the index of a contour's last point: two squares of four points give 3 and
      // 7.
      EXPECT_EQ(got.contours[contour], want.contours[contour]) << glyph << " contour " << contour;
    }
    for (int point = 0; point < want.n_points; ++point) {
      EXPECT_EQ(got.points[point].x, want.points[point].x) << glyph << " point " << point;
      EXPECT_EQ(got.points[point].y, want.points[point].y) << glyph << " point " << point;
      // Only the bits that tell on-curve from control points are compared; the other tag bits are
      // masked out.
      EXPECT_EQ(FT_CURVE_TAG(got.tags[point]), FT_CURVE_TAG(want.tags[point])) << glyph << " point " << point;
    }
  }
  EXPECT_GT(contours, 0) << "the fixture's glyphs are empty: nothing was compared";
  FT_Done_Face(decoded);
  FT_Done_Face(original);
  FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(Woff2Font, Woff2RoundTripTest, ::testing::ValuesIn(RoundTripCases),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           std::string name;
                           for (const char* at = info.param.name; *at; ++at) {
                             // Test names may hold only letters, digits and underscores, so
                             // "strikes laid out first" becomes "strikeslaidoutfirst". Two cases
                             // must therefore differ in more than spaces or punctuation.
                             if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
                           }
                           return name;
                         });

// The pixel font with one directory record changed: its tag, or its length.
std::vector<std::uint8_t> WithRecord(const std::string& tag, const char* newTag, long newLength = -1) {
  std::vector<std::uint8_t> font = PixelFont();
  const std::vector<FontTableRecord> records = FontTables(font).Records();
  const auto record = std::find_if(records.begin(), records.end(),
                                   [&tag](const FontTableRecord& each) { return each.tag == tag; });
  // ADD_FAILURE marks the running test as failed but goes on, and unlike a fatal assertion it can
  // be used in a function that returns a value.
  if (record == records.end()) {
    ADD_FAILURE() << "the fixture has no " << tag;
    return font;
  }
  // The directory follows a 12-byte header in records of 16 bytes, so index 3 lies at 12 + 48 =
  // 60. This needs Records() to keep the directory's order.
  std::uint8_t* at = font.data() + sizeof(OffsetTable) + sizeof(TableRecord) * (record - records.begin());
  if (newTag) std::memcpy(at, newTag, 4);
  // A negative length means leave it alone, so that 0 remains usable as a new length, as the case
  // of an empty glyf needs.
  if (newLength >= 0) PutBe32(at + offsetof(TableRecord, length), static_cast<std::uint32_t>(newLength));
  return font;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> font, std::size_t size) {
  // The smaller size is taken because resize would otherwise lengthen a short font with zeros.
  // Cutting to 40 bytes leaves the header, one record and 12 bytes of the second.
  font.resize(std::min(size, font.size()));
  return font;
}

std::vector<std::uint8_t> WithVersion(std::uint32_t sfntVersion) {
  std::vector<std::uint8_t> font = PixelFont();
  // The version is the first field of the file. The tables stay as they are, so glyf and loca are
  // still present.
  PutBe32(font.data(), sfntVersion);
  return font;
}

// The pixel font whose last loca entry points past the end of glyf.
std::vector<std::uint8_t> WithLocaPastGlyf() {
  std::vector<std::uint8_t> font = PixelFont();
  const std::optional<FontTableRecord> loca = FontTables(font).Record("loca");
  if (!loca || loca->length < 2) {
    ADD_FAILURE() << "the fixture has no loca";
    return font;
  }
  // Overwrites the low 16 bits of the last entry. In the short format an entry is half the offset,
  // so 0xFFFF means byte 131070. The length check above keeps the subtraction from wrapping.
  PutBe16(font.data() + loca->offset + loca->length - 2, 0xFFFF);
  return font;
}

std::vector<std::uint8_t> AsWoff2(const std::vector<std::uint8_t>& font) {
  return MakeWoff2(font).value_or(std::vector<std::uint8_t>{});
}

struct OutlineCase {
  const char* why;
  std::vector<std::uint8_t> font;
  bool hasOutlines;
};

TEST(Woff2FontTest, HasOutlinesSeesGlyfOrCffWithData) {
  const std::vector<std::uint8_t> pixelFont = PixelFont();
  // The changed records keep the data they pointed to, so "CFF " here names what are still glyf
  // bytes: the answer expected is about the directory entry, not the outline data itself.
  const OutlineCase cases[] = {
      {"glyf and loca beside the strikes", pixelFont, true},
      {"strikes alone, as the default edition", BitmapOnlyFont(), false},
      {"the glyf record named otherwise", WithRecord("glyf", "glyx"), false},
      {"CFF outlines count as outlines", WithRecord("glyf", "CFF "), true},
      {"a glyf table of no bytes", WithRecord("glyf", nullptr, 0), false},
      {"a directory cut short", Cut(pixelFont, 40), false},
      {"a record that runs past the file", Cut(pixelFont, pixelFont.size() - 1), false},
      {"a WOFF2 file is no sfnt", AsWoff2(pixelFont), false},
      {"no bytes", {}, false},
  };
  for (const OutlineCase& each : cases) EXPECT_EQ(HasOutlines(each.font), each.hasOutlines) << each.why;
}

struct RefusedCase {
  const char* why;
  std::vector<std::uint8_t> font;
};

TEST(Woff2FontTest, WhatCannotBeAWebFontIsRefused) {
  const std::vector<std::uint8_t> pixelFont = PixelFont();
  // The directory cases patch a single record and leave the table data in place. For head, 52 is
  // the required 54 bytes less one 16-bit field.
  const RefusedCase cases[] = {
      {"no outlines: a web font of no glyphs", BitmapOnlyFont()},
      {"loca without glyf", WithRecord("glyf", "glyx")},
      {"a loca that points past glyf", WithLocaPastGlyf()},
      {"no head table", WithRecord("head", "hexd")},
      {"a head that is not 54 bytes", WithRecord("head", nullptr, 52)},
      {"a CFF-flavoured sfnt: the serialiser writes TrueType only", WithVersion(0x4F54544F)},
      {"a directory cut short", Cut(pixelFont, 40)},
      {"a strike that runs past the file, though it would be left out", Cut(pixelFont, pixelFont.size() - 1)},
      {"a WOFF2 file", AsWoff2(pixelFont)},
      {"no bytes", {}},
  };
  for (const RefusedCase& each : cases) EXPECT_FALSE(MakeWoff2(each.font).has_value()) << each.why;
}

TEST(Woff2FontTest, TheEncodersReportNeverReachesStderr) {
  // Debian's encoder tells of every run on stderr; the command line's stderr
  // is its one line of message, and a quiet run says nothing.
  testing::internal::CaptureStderr();
  // One accepted and one refused font, so both outcomes are held to silence.
  EXPECT_TRUE(MakeWoff2(PixelFont()).has_value());
  EXPECT_FALSE(MakeWoff2(BitmapOnlyFont()).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Woff2FontTest, ARefusalCarriesTheEncodersOwnWords) {
  // Two name tables: whole to this writer's reading, refused by the encoder's.
  std::vector<std::string> tags = TagsInFileOrder(PixelFont());
  tags.push_back("name");
  const std::vector<std::uint8_t> font = Relaid(PixelFont(), tags);

  // What the encoder prints of this font when called as it stands.
  std::vector<std::uint8_t> room(woff2::MaxWOFF2CompressedSize(font.data(), font.size()));
  // Goes in as the room available and comes back as the size written.
  std::size_t length = room.size();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(woff2::ConvertTTFToWOFF2(font.data(), font.size(), room.data(), &length));
  std::string printed = testing::internal::GetCapturedStderr();
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  if (printed.empty()) GTEST_SKIP() << "this build of the encoder reports nothing";

  // A starting text that the encoder would not print, so a message left untouched by MakeWoff2
  // fails the comparison.
  std::string message = "not set";
  EXPECT_FALSE(MakeWoff2(font, &message).has_value());
  EXPECT_EQ(message, printed);
}

}  // namespace
