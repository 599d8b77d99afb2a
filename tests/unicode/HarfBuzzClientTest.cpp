// HarfBuzz shapes Unicode text with the Unicode edition: every character
// reaches the glyph of its Shift_JIS code, the two-code-point ones through
// the ligature lookup.
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ShiftJisGlyphs.h"
#include "UnicodeFonts.h"
#include "app/charset/SjisUnicodeMap.h"
#include "app/charset/SjisVerticalForms.h"
#include "app/render/VerticalSubstitutions.h"
#include "tests/support/Utf8.h"
#include "ttf/FontMetrics.h"

namespace unicode_test {

using test_support::Utf8;
namespace {

class HarfBuzzFont {
 public:
  explicit HarfBuzzFont(const std::string& path) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
      ADD_FAILURE() << "HarfBuzz cannot read " << path;
      blob = hb_blob_get_empty();
    }
    m_face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    m_font = hb_font_create(m_face);
  }
  ~HarfBuzzFont() {
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
  }
  HarfBuzzFont(const HarfBuzzFont&) = delete;
  HarfBuzzFont& operator=(const HarfBuzzFont&) = delete;

  // The glyph ids that shaping `text` gives, with the script and language
  // that HarfBuzz guesses from the text. HarfBuzz hides default-ignorable
  // characters (the soft hyphen of JIS X0213 among them) unless told to
  // keep them.
  enum Ignorables { Hidden, Kept };
  std::vector<unsigned> Shape(const std::string& text, Ignorables ignorables = Hidden) const {
    hb_buffer_t* buffer = hb_buffer_create();
    if (ignorables == Kept) hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_PRESERVE_DEFAULT_IGNORABLES);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(m_font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<unsigned> glyphs;
    for (unsigned i = 0; i < count; ++i) glyphs.push_back(infos[i].codepoint);
    hb_buffer_destroy(buffer);
    return glyphs;
  }

  // The same with the direction and script given, not guessed, and the
  // features as hb-shape's --features takes them ("-vert,+vrt2");
  // default-ignorable characters are kept.
  std::vector<unsigned> Shape(const std::string& text, hb_direction_t direction, hb_script_t script,
                              const std::string& features = "") const {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_PRESERVE_DEFAULT_IGNORABLES);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_set_direction(buffer, direction);
    hb_buffer_set_script(buffer, script);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    std::vector<hb_feature_t> parsed;
    for (std::size_t at = 0; at < features.size();) {
      const std::size_t comma = std::min(features.find(',', at), features.size());
      hb_feature_t feature;
      EXPECT_TRUE(hb_feature_from_string(features.data() + at, static_cast<int>(comma - at), &feature))
          << features;
      parsed.push_back(feature);
      at = comma + 1;
    }
    hb_shape(m_font, buffer, parsed.data(), static_cast<unsigned>(parsed.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<unsigned> glyphs;
    for (unsigned i = 0; i < count; ++i) glyphs.push_back(infos[i].codepoint);
    hb_buffer_destroy(buffer);
    return glyphs;
  }

  unsigned NominalGlyph(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(m_font, codePoint, &glyph) ? glyph : 0;
  }

  std::vector<char32_t> MappedCodePoints() const {
    hb_set_t* set = hb_set_create();
    hb_face_collect_unicodes(m_face, set);
    std::vector<char32_t> codePoints;
    for (hb_codepoint_t codePoint = HB_SET_VALUE_INVALID; hb_set_next(set, &codePoint);) {
      codePoints.push_back(codePoint);
    }
    hb_set_destroy(set);
    return codePoints;
  }

  hb_face_t* Face() const { return m_face; }

 private:
  hb_face_t* m_face;
  hb_font_t* m_font;
};

std::string TextOf(const UnicodeCharacter& character) {
  return Utf8(character.first) + (character.second ? Utf8(character.second) : std::string());
}

TEST(HarfBuzzClientTest, EveryCharacterShapesToTheGlyphOfItsShiftJisCode) {
  const HarfBuzzFont font(Fonts().patternFont);
  const ShiftJisGlyphs sjis(Fonts().patternFont);
  unsigned singles = 0;
  unsigned pairs = 0;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << character.sjisCode);
    const unsigned expected = sjis.GlyphOf(character.sjisCode);
    ASSERT_NE(expected, 0u);
    if (character.second == 0) {
      EXPECT_EQ(font.NominalGlyph(character.first), expected);
      ++singles;
    } else {
      ++pairs;
    }
    EXPECT_EQ(font.Shape(TextOf(character), HarfBuzzFont::Kept), std::vector<unsigned>{expected});
  }
  // The readings the converter gives, and U+309A for the spacing mark.
  EXPECT_EQ(singles, 11369u);
  EXPECT_EQ(pairs, 25u);
}

TEST(HarfBuzzClientTest, TheMapHoldsExactlyTheCharactersOfTheFont) {
  const HarfBuzzFont font(Fonts().patternFont);
  std::vector<char32_t> expected;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.second == 0) expected.push_back(character.first);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(font.MappedCodePoints(), expected);
}

TEST(HarfBuzzClientTest, ALineOfTextShapesGlyphByGlyphAndTheLigaturesTakeTheirPlace) {
  const HarfBuzzFont font(Fonts().patternFont);
  const ShiftJisGlyphs sjis(Fonts().patternFont);
  // "Aか゚い" with the semi-voiced kana, a rising tone letter pair, and æ̀.
  const std::string text = "A\u304B\u309A\u3044\u02E9\u02E5\u00E6\u0300\\~";
  const std::vector<unsigned> expected = {sjis.GlyphOf(0x41),   sjis.GlyphOf(0x82F5), sjis.GlyphOf(0x82A2),
                                          sjis.GlyphOf(0x8685), sjis.GlyphOf(0x8663), sjis.GlyphOf(0x5C),
                                          sjis.GlyphOf(0x7E)};
  EXPECT_EQ(font.Shape(text), expected);
}

TEST(HarfBuzzClientTest, OnlyTheMarkOfALigatureJoinsItsBase) {
  const HarfBuzzFont font(Fonts().patternFont);
  const ShiftJisGlyphs sjis(Fonts().patternFont);
  // Neither U+1F600 nor the private-use U+E000 has a glyph: they shape to
  // glyph 0, which must not take part in any ligature.
  struct Case {
    std::string text;
    std::vector<unsigned> glyphs;
  };
  const Case cases[] = {
      {"\u304B\u309A", {sjis.GlyphOf(0x82F5)}},
      {"\u31F7\u309A", {sjis.GlyphOf(0x83F6)}},
      {"\u304B\U0001F600", {sjis.GlyphOf(0x82A9), 0}},
      {"\u30C8\uE000", {sjis.GlyphOf(0x8367), 0}},
      {"\u00E6\U0001F600", {sjis.GlyphOf(0x857B), 0}},
      {"\u02E9\uE000", {sjis.GlyphOf(0x8684), 0}},
      // The lone combining mark draws as the spacing mark.
      {"\u309A", {sjis.GlyphOf(0x814B)}},
      {"A\u309A", {sjis.GlyphOf(0x41), sjis.GlyphOf(0x814B)}},
      // They share one glyph, so the spacing mark joins a kana too.
      {"\u304B\u309C", {sjis.GlyphOf(0x82F5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(font.Shape(c.text), c.glyphs);
  }
}

TEST(HarfBuzzClientTest, OnlyCodesWithAGlyphAreMapped) {
  // Shinonome has no plane 2 and not every cell of plane 1.
  const HarfBuzzFont font(Fonts().shinonomeFont);
  const ShiftJisGlyphs sjis(Fonts().shinonomeFont);
  const auto& glyphs = Fonts().shinonomeGlyphs;
  unsigned mapped = 0;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    if (character.second != 0) continue;
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << character.sjisCode);
    const bool hasGlyph = glyphs.count(character.sjisCode) != 0;
    EXPECT_EQ(font.NominalGlyph(character.first), hasGlyph ? sjis.GlyphOf(character.sjisCode) : 0u);
    mapped += hasGlyph;
  }
  EXPECT_GT(mapped, 7000u);
  EXPECT_EQ(font.MappedCodePoints().size(), mapped);
}

// The glyph id of each code's vertical form: the first one after the
// default font's glyphs, in the table's order.
std::map<std::uint16_t, unsigned> VerticalGlyphOfCode() {
  std::map<std::uint16_t, unsigned> glyphs;
  unsigned glyph = FontGlyphCount;
  for (const VerticalForm& form : SjisX0213VerticalForms()) glyphs.emplace(form.sjisCode, glyph++);
  return glyphs;
}

// Text set top to bottom: every character with a vertical form shapes to it,
// every other one to its own glyph, as it does across the page, which the
// text's direction leaves alone.
TEST(HarfBuzzClientTest, VerticalTextShapesEachCharacterWithAFormToItsForm) {
  const HarfBuzzFont font(Fonts().patternFont);
  const ShiftJisGlyphs sjis(Fonts().patternFont);
  const std::map<std::uint16_t, unsigned> verticalGlyphOf = VerticalGlyphOfCode();
  std::set<std::uint16_t> shapedToForm;
  for (const UnicodeCharacter& character : SjisX0213UnicodeCharacters()) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << character.sjisCode);
    const unsigned horizontal = sjis.GlyphOf(character.sjisCode);
    auto form = verticalGlyphOf.find(character.sjisCode);
    const unsigned vertical = form == verticalGlyphOf.end() ? horizontal : form->second;
    EXPECT_EQ(font.Shape(TextOf(character), HB_DIRECTION_TTB, HB_SCRIPT_HIRAGANA),
              std::vector<unsigned>{vertical});
    EXPECT_EQ(font.Shape(TextOf(character), HB_DIRECTION_LTR, HB_SCRIPT_HIRAGANA),
              std::vector<unsigned>{horizontal});
    if (form != verticalGlyphOf.end()) shapedToForm.insert(character.sjisCode);
  }
  // Every form is reached, ㇷ゚ through its ligature first.
  EXPECT_EQ(shapedToForm.size(), SjisX0213VerticalFormCount);
}

// vert for every script the font names, and vrt2, which programs that turn
// the other characters themselves ask for, alone; without either, nothing
// changes.
TEST(HarfBuzzClientTest, TheVerticalFormsServeEveryScriptAndBothFeatures) {
  const HarfBuzzFont font(Fonts().patternFont);
  const ShiftJisGlyphs sjis(Fonts().patternFont);
  const std::map<std::uint16_t, unsigned> verticalGlyphOf = VerticalGlyphOfCode();
  // 「漢かなabc、」: brackets and the comma among kanji, kana and Latin.
  const std::string text = "「漢かなabc、」";
  const std::vector<std::uint16_t> codes = {0x8175, 0x8ABF, 0x82A9, 0x82C8, 0x61, 0x62, 0x63, 0x8141, 0x8176};
  std::vector<unsigned> horizontal;
  std::vector<unsigned> vertical;
  for (std::uint16_t code : codes) {
    horizontal.push_back(sjis.GlyphOf(code));
    vertical.push_back(verticalGlyphOf.count(code) ? verticalGlyphOf.at(code) : sjis.GlyphOf(code));
  }
  for (hb_script_t script :
       {HB_SCRIPT_COMMON, HB_SCRIPT_HAN, HB_SCRIPT_HIRAGANA, HB_SCRIPT_KATAKANA, HB_SCRIPT_LATIN}) {
    SCOPED_TRACE(testing::Message() << "script " << std::hex << script);
    EXPECT_EQ(font.Shape(text, HB_DIRECTION_TTB, script), vertical);
    EXPECT_EQ(font.Shape(text, HB_DIRECTION_TTB, script, "-vert,+vrt2"), vertical);
    EXPECT_EQ(font.Shape(text, HB_DIRECTION_TTB, script, "-vert"), horizontal);
    EXPECT_EQ(font.Shape(text, HB_DIRECTION_LTR, script), horizontal);
  }
}

// The vertical preview reads vert's substitutions itself; HarfBuzz's
// closure of each glyph under the vert lookups gives the same pairs.
TEST(HarfBuzzClientTest, ThePreviewsReaderFindsTheFormsHarfBuzzFinds) {
  const HarfBuzzFont font(Fonts().patternFont);
  hb_blob_t* gsub = hb_face_reference_table(font.Face(), HB_OT_TAG_GSUB);
  unsigned length = 0;
  const char* data = hb_blob_get_data(gsub, &length);
  const auto read = ReadVerticalSubstitutions(
      {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)});
  hb_blob_destroy(gsub);

  hb_set_t* lookups = hb_set_create();
  const hb_tag_t vertical[] = {HB_TAG('v', 'e', 'r', 't'), HB_TAG_NONE};
  hb_ot_layout_collect_lookups(font.Face(), HB_OT_TAG_GSUB, nullptr, nullptr, vertical, lookups);
  std::vector<std::pair<std::uint16_t, std::uint16_t>> closures;
  hb_set_t* glyphs = hb_set_create();
  for (unsigned glyph = 0; glyph < hb_face_get_glyph_count(font.Face()); ++glyph) {
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);) {
      hb_set_clear(glyphs);
      hb_set_add(glyphs, glyph);
      hb_ot_layout_lookup_substitute_closure(font.Face(), lookup, glyphs);
      hb_set_del(glyphs, glyph);
      if (!hb_set_is_empty(glyphs))
        closures.emplace_back(glyph, static_cast<std::uint16_t>(hb_set_get_min(glyphs)));
    }
  }
  hb_set_destroy(glyphs);
  hb_set_destroy(lookups);
  EXPECT_EQ(read.size(), SjisX0213VerticalFormCount);
  EXPECT_EQ(read, closures);
}

TEST(HarfBuzzClientTest, AFontWithoutGlyphsHasEmptyMapsAndStillLoads) {
  const HarfBuzzFont font(Fonts().emptyFont);
  EXPECT_EQ(hb_face_get_glyph_count(font.Face()), FontGlyphCount + SjisX0213VerticalFormCount);
  EXPECT_TRUE(font.MappedCodePoints().empty());
  EXPECT_EQ(font.Shape("A\u3042"), (std::vector<unsigned>{0, 0}));
}

}  // namespace
}  // namespace unicode_test
