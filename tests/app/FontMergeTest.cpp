// merge in-process: which fonts are taken as ours, which sets go together,
// and the merged font's tables against the fonts it was made of; FreeType
// draws every glyph of every strike of the merged font as the font of that
// size drew it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/merge/FontMerge.h"
#include "app/merge/SizedFont.h"
#include "tests/support/FontTables.h"
#include "ttf/TtfBuilder.h"

namespace {

// A picture of its own for every code, differing from size to size.
std::vector<std::uint8_t> PatternRows(std::uint16_t code, unsigned pixels) {
  std::vector<std::uint8_t> rows(ImageRowBytes(pixels) * pixels);
  std::uint32_t state = code * 2654435761u ^ pixels * 0x9E3779B9u;
  for (std::uint8_t& byte : rows) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Sparse ink, so that the outline edition traces few contours.
    byte = static_cast<std::uint8_t>(state & (state >> 8) & (state >> 16));
  }
  return rows;
}

// The font that convert makes of inputs that give every code its picture.
std::vector<std::uint8_t> PatternFont(Edition edition, unsigned pixels) {
  CTtfBuilder builder;
  builder.Prepare(DescribeEdition(edition, MakeFontSize(pixels)));
  for (const SjisCodeRange& range : SjisCodeRanges) {
    for (unsigned code = range.start; code <= range.end; ++code)
      builder.AddGlyph(static_cast<std::uint16_t>(code),
                       PatternRows(static_cast<std::uint16_t>(code), pixels).data());
  }
  return builder.Serialise();
}

// Made once per edition and size: the outline edition's take a while.
const std::vector<std::uint8_t>& Font(Edition edition, unsigned pixels) {
  static std::map<std::pair<Edition, unsigned>, std::vector<std::uint8_t>> made;
  auto [at, fresh] = made.try_emplace({edition, pixels});
  if (fresh) at->second = PatternFont(edition, pixels);
  return at->second;
}

std::string FileName(Edition edition, unsigned pixels) {
  return std::string(edition == Edition::Default   ? "z"
                     : edition == Edition::Unicode ? "u"
                                                   : "o") +
         std::to_string(pixels) + ".ttf";
}

SizedFont Sized(Edition edition, unsigned pixels) {
  return RecogniseSizedFont(FileName(edition, pixels), Font(edition, pixels));
}

std::vector<SizedFont> SizedFonts(Edition edition, const std::vector<unsigned>& sizes) {
  std::vector<SizedFont> fonts;
  for (unsigned pixels : sizes) fonts.push_back(Sized(edition, pixels));
  return fonts;
}

// The failure's line as pellorin-cli shows it, or "" when `file` is taken.
std::string RefusalOf(const std::vector<std::uint8_t>& file) {
  try {
    RecogniseSizedFont("x.ttf", file);
  } catch (const CFileException& failure) {
    EXPECT_EQ(failure.m_what, CFileException::What::input);
    return failure.GetErrorMessage();
  }
  return "";
}

// `font` with the table `tag` changed by `change`, which gets the table's bytes.
std::vector<std::uint8_t> WithTable(
    std::vector<std::uint8_t> font, const std::string& tag,
    const std::function<void(std::uint8_t* table, std::size_t length)>& change) {
  const std::optional<FontTableRecord> record = FontTables(font).Record(tag);
  if (!record) {
    ADD_FAILURE() << "no " << tag;
    return font;
  }
  change(font.data() + record->offset, record->length);
  return font;
}

TEST(SizedFontTest, EveryEditionOfEverySizeIsTaken) {
  // The outline edition's glyf grows with the size's pixels: up to 16.
  const std::pair<Edition, unsigned> cases[] = {
      {Edition::Default, 8}, {Edition::Default, 12}, {Edition::Default, 14}, {Edition::Default, 32},
      {Edition::Unicode, 8}, {Edition::Unicode, 12}, {Edition::Unicode, 14}, {Edition::Unicode, 32},
      {Edition::Outline, 8}, {Edition::Outline, 12}, {Edition::Outline, 16},
  };
  for (const auto& [edition, pixels] : cases) {
    SCOPED_TRACE(FileName(edition, pixels));
    const SizedFont font = Sized(edition, pixels);
    EXPECT_EQ(font.edition, edition);
    EXPECT_EQ(font.pixels, pixels);
    EXPECT_EQ(font.eblc.bitmapSizeTables[0].ppemY, pixels);
    EXPECT_EQ(font.eblc.bitmapSizeTables[1].ppemY, pixels + 1);
  }
}

TEST(SizedFontTest, WhatIsNotOursIsRefusedWithItsReason) {
  const std::string notOurs = "x.ttf is not a font made by pellorin-cli convert: ";
  const std::vector<std::uint8_t>& twelve = Font(Edition::Default, 12);
  struct Case {
    const char* name;
    std::function<std::vector<std::uint8_t>()> file;
    std::string refusal;
  };
  const Case cases[] = {
      {"no bytes", [] { return std::vector<std::uint8_t>{}; }, notOurs + "it is no TrueType font"},
      {"a BDF file",
       [] {
         const std::string text = "STARTFONT 2.1\nFONT -x-\n";
         return std::vector<std::uint8_t>(text.begin(), text.end());
       },
       notOurs + "it is no TrueType font"},
      {"cut short, its tables past its end",
       [&] { return std::vector<std::uint8_t>(twelve.begin(), twelve.begin() + 4096); },
       notOurs + "it is no TrueType font"},
      {"the web font's tables, without strikes",
       [] {
         CTtfBuilder builder;
         builder.Prepare(DescribeEdition(Edition::Web));
         return builder.Serialise();
       },
       notOurs + "its tables are not those of any of its editions"},
      {"another family",
       [&] {
         return WithTable(twelve, "name", [](std::uint8_t* name, std::size_t length) {
           std::uint8_t* family = std::search(name, name + length, "Zelmio-12", std::strchr("Zelmio-12", 0));
           ASSERT_NE(family, name + length);
           family[5] = 'a';
         });
       },
       notOurs + "its names are not those of a Zelmio font of one size"},
      {"a glyph fewer",
       [&] {
         return WithTable(twelve, "maxp", [](std::uint8_t* maxp, std::size_t) {
           PutBe16(maxp + offsetof(MaxpTable, numGlyphs), FontGlyphCount - 1);
         });
       },
       notOurs + "it has 11439 glyphs, not 11440"},
      {"the Unicode edition's glyph count in the default edition",
       [&] {
         return WithTable(twelve, "maxp", [](std::uint8_t* maxp, std::size_t) {
           PutBe16(maxp + offsetof(MaxpTable, numGlyphs), FontGlyphCount + 82);
         });
       },
       notOurs + "it has 11522 glyphs, not 11440"},
      {"another em",
       [&] {
         return WithTable(twelve, "head", [](std::uint8_t* head, std::size_t) {
           PutBe16(head + offsetof(HeadTable, unitsPerEm), 512);
         });
       },
       notOurs + "its em is not that of its edition and size"},
      {"a strike of another size",
       [&] {
         return WithTable(twelve, "EBLC", [](std::uint8_t* eblc, std::size_t) {
           eblc[offsetof(EblcTable, bitmapSizeTables) + offsetof(BitmapSizeTable, ppemY)] = 11;
         });
       },
       notOurs + "its strikes are not those of a font of one size"},
      {"images past the end of EBDT",
       [&] {
         return WithTable(twelve, "EBLC", [](std::uint8_t* eblc, std::size_t) {
           const std::size_t at = offsetof(EblcTable, indexBlocks) + sizeof(StrikeIndexBlock) +
                                  offsetof(StrikeIndexBlock, doubleByteSubTable) +
                                  offsetof(IndexSubTableFormat2, imageDataOffset);
           PutBe32(eblc + at, GetBe32(eblc + at) + 18);
         });
       },
       notOurs + "its strikes are not those of a font of one size"},
      {"a font of several sizes",
       [] {
         return MergeSizedFonts(SizedFonts(Edition::Default, {12, 14}));
       },
       "x.ttf is a font of several sizes already: merge the fonts of one size it was made of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefusalOf(c.file()), c.refusal);
  }
}

// Every byte of the parts that recognising and merging read, set to values
// that break it: each font is refused with a reason, or taken (and, where
// the byte is one that the merge copies from or places by, merged), and
// nothing is read outside the file, which the sanitizer build watches.
TEST(SizedFontTest, EveryByteOfWhatIsReadBrokenIsRefusedOrMerged) {
  std::vector<std::uint8_t> file = Font(Edition::Unicode, 12);
  const FontTables tables(file);
  // What a font broken there is put through once it is taken: the merge,
  // and the count of the characters that the first font does not map.
  struct Region {
    std::size_t offset;
    std::size_t length;
    bool merged;
    bool characters;
  };
  std::vector<Region> regions = {{0, 12 + 16 * tables.Records().size(), true, true}};
  // The images themselves are copied as they are: EBDT's header only.
  for (const auto& [tag, length] :
       {std::pair{"head", sizeof(HeadTable)}, std::pair{"EBLC", sizeof(EblcTable)},
        std::pair{"EBDT", sizeof(EbdtHeader)}})
    regions.push_back({tables.Record(tag)->offset, length, true, false});
  regions.push_back({tables.Record("maxp")->offset, sizeof(MaxpTable), false, false});
  regions.push_back(
      {tables.Record("name")->offset, sizeof(NameHeader) + sizeof(NameRecord) * 32, false, false});
  const FontTableRecord cmap = *tables.Record("cmap");
  regions.push_back({cmap.offset, sizeof(CmapHeader) + sizeof(EncodingRecord) * 5, false, true});
  // The (3, 10) map's header and first groups: the last subtable.
  const std::uint32_t lastSubtable =
      GetBe32(&file[cmap.offset + sizeof(CmapHeader) + sizeof(EncodingRecord) * 4 + 4]);
  regions.push_back(
      {cmap.offset + lastSubtable, sizeof(CmapFormat12Header) + sizeof(SequentialMapGroup) * 4, false, true});

  std::vector<SizedFont> fonts(1);
  fonts.push_back(Sized(Edition::Unicode, 14));
  unsigned refused = 0, taken = 0;
  for (const Region& region : regions) {
    for (std::size_t at = region.offset; at < region.offset + region.length && at < file.size(); ++at) {
      const std::uint8_t kept = file[at];
      for (const std::uint8_t value :
           {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(kept + 1)}) {
        if (value == kept) continue;
        file[at] = value;
        try {
          fonts[0] = RecogniseSizedFont("x.ttf", file);
          ++taken;
        } catch (const CFileException& refusal) {
          EXPECT_NE(refusal.GetErrorMessage().find("x.ttf"), std::string::npos) << "byte " << at;
          ++refused;
          continue;
        }
        if (region.characters) {
          CharactersMissingFromFirst(fonts[0], fonts[1]);
          CharactersMissingFromFirst(fonts[1], fonts[0]);
        }
        if (region.merged) {
          EXPECT_EQ(FontTables(MergeSizedFonts(fonts)).Piece<EblcHeader>("EBLC").numSizes, 4u)
              << "byte " << at;
        }
      }
      file[at] = kept;
    }
  }
  // Both happen: a byte such as a checksum or a bearing changes nothing
  // that is checked.
  EXPECT_GT(refused, 100u);
  EXPECT_GT(taken, 100u);
}

TEST(MergeConflictsTest, OneEditionAndEachSizeOnce) {
  struct Case {
    std::vector<std::pair<Edition, unsigned>> fonts;
    std::vector<std::string> conflicts;
  };
  const Case cases[] = {
      {{{Edition::Unicode, 12}, {Edition::Unicode, 14}, {Edition::Unicode, 16}}, {}},
      {{{Edition::Outline, 16}, {Edition::Outline, 8}}, {}},
      {{{Edition::Unicode, 12}, {Edition::Default, 14}},
       {"z14.ttf is the default edition, u12.ttf the Unicode edition: merge fonts of one edition"}},
      {{{Edition::Outline, 12}, {Edition::Unicode, 14}, {Edition::Outline, 16}},
       {"u14.ttf is the Unicode edition, o12.ttf the outline edition: merge fonts of one edition"}},
      {{{Edition::Default, 12}, {Edition::Default, 14}, {Edition::Default, 12}},
       {"z12.ttf is of 12 dots, as z12.ttf is: merge fonts of different sizes"}},
      {{{Edition::Default, 12}, {Edition::Unicode, 14}, {Edition::Default, 14}},
       {"u14.ttf is the Unicode edition, z12.ttf the default edition: merge fonts of one edition",
        "z14.ttf is of 14 dots, as u14.ttf is: merge fonts of different sizes"}},
  };
  for (const Case& c : cases) {
    std::vector<SizedFont> fonts;
    std::string named;
    for (auto [edition, pixels] : c.fonts) {
      fonts.push_back(Sized(edition, pixels));
      named += FileName(edition, pixels) + " ";
    }
    SCOPED_TRACE(named);
    std::vector<std::string> conflicts;
    for (const CFileException& conflict : MergeConflicts(fonts)) {
      EXPECT_EQ(conflict.m_what, CFileException::What::input);
      conflicts.push_back(conflict.GetErrorMessage());
    }
    EXPECT_EQ(conflicts, c.conflicts);
    if (!c.conflicts.empty()) {
      EXPECT_THROW(MergeSizedFonts(fonts), CFileException);
    }
  }
  EXPECT_THROW(MergeSizedFonts(SizedFonts(Edition::Default, {12})), std::invalid_argument);
}

// A Unicode edition of `pixels` whose only glyphs are those of `codes`.
SizedFont FontOfCodes(unsigned pixels, const std::vector<std::uint16_t>& codes) {
  CTtfBuilder builder;
  builder.Prepare(DescribeEdition(Edition::Unicode, MakeFontSize(pixels)));
  for (const std::uint16_t code : codes) builder.AddGlyph(code, PatternRows(code, pixels).data());
  return RecogniseSizedFont(std::to_string(pixels) + ".ttf", builder.Serialise());
}

TEST(FontMergeTest, CountsTheCharactersThatOnlyALaterFontMaps) {
  struct Case {
    std::vector<std::uint16_t> first;
    std::vector<std::uint16_t> other;
    std::size_t missing;
  };
  // Shift_JIS 0x41 to 0x45 are A to E; 0x8341 is ア, far from them.
  const Case cases[] = {
      {{0x41}, {0x41}, 0},
      {{0x41, 0x42, 0x43}, {0x42, 0x43, 0x44, 0x45}, 2},
      {{0x42, 0x43, 0x44}, {0x41, 0x42, 0x43, 0x44, 0x45}, 2},
      {{0x41, 0x43, 0x45}, {0x41, 0x42, 0x43, 0x44, 0x45, 0x8341}, 3},
      {{0x41, 0x42, 0x43, 0x44, 0x45, 0x8341}, {0x41, 0x43, 0x45}, 0},
      {{}, {0x41, 0x8341}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first.size() << " against " << c.other.size());
    EXPECT_EQ(CharactersMissingFromFirst(FontOfCodes(12, c.first), FontOfCodes(14, c.other)), c.missing);
  }
  EXPECT_EQ(CharactersMissingFromFirst(Sized(Edition::Default, 12), Sized(Edition::Default, 14)), 0u);
}

// The tables that merge makes for the set; every other is the first font's.
const std::vector<std::string> MadeForTheSet = {"head", "name", "EBLC", "EBSC", "EBDT"};

TEST(FontMergeTest, EveryOtherTableIsTheFirstFontsInItsOrder) {
  for (const Edition edition : {Edition::Default, Edition::Unicode, Edition::Outline}) {
    SCOPED_TRACE(EditionName(edition));
    const std::vector<SizedFont> fonts = SizedFonts(edition, {14, 12, 16});
    const FontTables merged(MergeSizedFonts(fonts));
    const FontTables first(fonts.front().file);
    std::vector<std::pair<std::uint32_t, std::string>> mergedOrder, firstOrder;
    for (const FontTableRecord& record : merged.Records())
      mergedOrder.emplace_back(record.offset, record.tag);
    for (const FontTableRecord& record : first.Records()) firstOrder.emplace_back(record.offset, record.tag);
    std::sort(mergedOrder.begin(), mergedOrder.end());
    std::sort(firstOrder.begin(), firstOrder.end());
    std::vector<std::string> mergedTags, firstTags;
    for (const auto& entry : mergedOrder) mergedTags.push_back(entry.second);
    for (const auto& entry : firstOrder) firstTags.push_back(entry.second);
    EXPECT_EQ(mergedTags, firstTags);
    for (const std::string& tag : firstTags) {
      if (std::find(MadeForTheSet.begin(), MadeForTheSet.end(), tag) != MadeForTheSet.end()) continue;
      EXPECT_TRUE(merged.Table(tag) == first.Table(tag)) << tag;
    }
    // The directory's checksums, head's taken without its adjustment, and
    // the whole file's.
    for (const FontTableRecord& record : merged.Records()) {
      std::vector<std::uint8_t> table = merged.Table(record.tag);
      if (record.tag == "head") PutBe32(&table[offsetof(HeadTable, checkSumAdjustment)], 0);
      EXPECT_EQ(record.checksum, TableChecksum(table)) << record.tag;
    }
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < merged.File().size(); at += 4) sum += GetBe32(&merged.File()[at]);
    EXPECT_EQ(sum, 0xB1B0AFBAu);
  }
}

TEST(FontMergeTest, HeadIsTheFirstFontsWithTheSmallestStrikeAsItsLowestSize) {
  const std::vector<SizedFont> fonts = SizedFonts(Edition::Outline, {14, 16, 10});
  const FontTables merged(MergeSizedFonts(fonts));
  HeadTable expected = FontTables(fonts.front().file).Piece<HeadTable>("head");
  expected.lowestRecPPEM = 10;
  HeadTable head = merged.Piece<HeadTable>("head");
  head.checkSumAdjustment = expected.checkSumAdjustment;
  EXPECT_EQ(Hex(Bytes(head)), Hex(Bytes(expected)));
}

TEST(FontMergeTest, EveryStrikeAscendingPointsAtItsOwnFontsImages) {
  const std::vector<SizedFont> fonts = SizedFonts(Edition::Unicode, {14, 12, 16});
  const FontTables merged(MergeSizedFonts(fonts));
  const EblcHeader header = merged.Piece<EblcHeader>("EBLC");
  ASSERT_EQ(header.numSizes, 6u);
  EXPECT_EQ(merged.Table("EBLC").size(),
            sizeof(EblcHeader) + 6 * (sizeof(BitmapSizeTable) + sizeof(StrikeIndexBlock)));
  const std::vector<std::uint8_t> images = merged.Table("EBDT");
  EXPECT_EQ(Hex({images.begin(), images.begin() + 4}), "00 02 00 00");
  std::size_t imageBytes = sizeof(EbdtHeader);
  for (const SizedFont& font : fonts) imageBytes += font.Images().size();
  EXPECT_EQ(images.size(), imageBytes);

  const unsigned ppems[] = {12, 13, 14, 15, 16, 17};
  for (unsigned strike = 0; strike < 6; ++strike) {
    SCOPED_TRACE(testing::Message() << ppems[strike] << " ppem");
    BitmapSizeTable sizeTable =
        merged.Piece<BitmapSizeTable>("EBLC", sizeof(EblcHeader) + sizeof(BitmapSizeTable) * strike);
    EXPECT_EQ(sizeTable.ppemY, ppems[strike]);
    const std::size_t blockAt = sizeTable.indexSubTableArrayOffset;
    EXPECT_EQ(blockAt, sizeof(EblcHeader) + 6 * sizeof(BitmapSizeTable) + sizeof(StrikeIndexBlock) * strike);
    StrikeIndexBlock block = merged.Piece<StrikeIndexBlock>("EBLC", blockAt);

    // The strike of that ppem in the font of its size, as it was.
    const unsigned pixels = ppems[strike] & ~1u;
    const SizedFont& source = *std::find_if(fonts.begin(), fonts.end(),
                                            [&](const SizedFont& font) { return font.pixels == pixels; });
    const FontTables sourceTables(source.file);
    const unsigned sourceStrike = ppems[strike] - pixels;
    BitmapSizeTable sourceSizeTable = sourceTables.Piece<BitmapSizeTable>(
        "EBLC", sizeof(EblcHeader) + sizeof(BitmapSizeTable) * sourceStrike);
    StrikeIndexBlock sourceBlock =
        sourceTables.Piece<StrikeIndexBlock>("EBLC", sourceSizeTable.indexSubTableArrayOffset);
    const std::vector<std::uint8_t> sourceImages = sourceTables.Table("EBDT");

    // The same strike but where its index lies.
    sizeTable.indexSubTableArrayOffset = sourceSizeTable.indexSubTableArrayOffset;
    EXPECT_EQ(Hex(Bytes(sizeTable)), Hex(Bytes(sourceSizeTable)));
    const std::pair<IndexSubTableFormat2*, IndexSubTableFormat2*> subTables[] = {
        {&block.singleByteSubTable, &sourceBlock.singleByteSubTable},
        {&block.doubleByteSubTable, &sourceBlock.doubleByteSubTable}};
    const std::pair<IndexSubTableArrayEntry, IndexSubTableArrayEntry> ranges[] = {
        {block.indexSubTableArray[0], sourceBlock.indexSubTableArray[0]},
        {block.indexSubTableArray[1], sourceBlock.indexSubTableArray[1]}};
    for (unsigned range = 0; range < 2; ++range) {
      auto [mergedSubTable, sourceSubTable] = subTables[range];
      const std::size_t glyphs =
          ranges[range].first.lastGlyphIndex - ranges[range].first.firstGlyphIndex + 1u;
      const std::size_t length = std::size_t{mergedSubTable->imageSize} * glyphs;
      const std::size_t at = mergedSubTable->imageDataOffset, sourceAt = sourceSubTable->imageDataOffset;
      ASSERT_LE(at + length, images.size());
      EXPECT_TRUE(
          std::equal(images.begin() + at, images.begin() + at + length, sourceImages.begin() + sourceAt))
          << "range " << range;
      mergedSubTable->imageDataOffset = sourceSubTable->imageDataOffset;
    }
    EXPECT_EQ(Hex(Bytes(block)), Hex(Bytes(sourceBlock)));
  }
}

// The scaled ascender rounded half up, in whole numbers.
int ScaledAscender(int ascender, int ppem, int sourcePpem) {
  return (2 * ascender * ppem + sourcePpem) / (2 * sourcePpem);
}

TEST(FontMergeTest, EachScaledSizeNoStrikeHasComesFromTheNearestImagesBelow) {
  struct Case {
    std::vector<unsigned> sizes;
    // ppem and the strike it is scaled from
    std::vector<std::pair<unsigned, unsigned>> scales;
  };
  const Case cases[] = {
      {{12, 14, 16},
       {{11, 12},
        {19, 16},
        {21, 16},
        {24, 16},
        {27, 16},
        {29, 16},
        {32, 16},
        {35, 16},
        {36, 16},
        {37, 16},
        {48, 16},
        {64, 16},
        {80, 16},
        {96, 16}}},
      // None below 11: the smallest strike.
      {{16, 14},
       {{11, 14},
        {19, 16},
        {21, 16},
        {24, 16},
        {27, 16},
        {29, 16},
        {32, 16},
        {35, 16},
        {36, 16},
        {37, 16},
        {48, 16},
        {64, 16},
        {80, 16},
        {96, 16}}},
      // 11 is the 10-dot font's second strike; 13 no scaled size at all.
      {{10, 12},
       {{14, 12},
        {15, 12},
        {16, 12},
        {19, 12},
        {21, 12},
        {24, 12},
        {27, 12},
        {29, 12},
        {32, 12},
        {35, 12},
        {36, 12},
        {37, 12},
        {48, 12},
        {64, 12},
        {80, 12},
        {96, 12}}},
      {{8, 24, 32},
       {{11, 8},
        {14, 8},
        {15, 8},
        {16, 8},
        {19, 8},
        {21, 8},
        {27, 24},
        {29, 24},
        {35, 32},
        {36, 32},
        {37, 32},
        {48, 32},
        {64, 32},
        {80, 32},
        {96, 32}}},
  };
  for (const Case& c : cases) {
    const std::vector<SizedFont> fonts = SizedFonts(Edition::Default, c.sizes);
    SCOPED_TRACE(testing::Message() << c.sizes.size() << " sizes from " << c.sizes.front());
    const FontTables merged(MergeSizedFonts(fonts));
    const EbscHeader header = merged.Piece<EbscHeader>("EBSC");
    EXPECT_EQ(header.majorVersion, 2);
    ASSERT_EQ(header.numSizes, c.scales.size());
    EXPECT_EQ(merged.Table("EBSC").size(), sizeof(EbscHeader) + sizeof(BitmapScale) * c.scales.size());
    for (std::size_t index = 0; index < c.scales.size(); ++index) {
      const auto [ppem, sourcePpem] = c.scales[index];
      SCOPED_TRACE(testing::Message() << ppem << " ppem");
      const BitmapScale scale =
          merged.Piece<BitmapScale>("EBSC", sizeof(EbscHeader) + sizeof(BitmapScale) * index);
      EXPECT_EQ(scale.ppemX, ppem);
      EXPECT_EQ(scale.ppemY, ppem);
      EXPECT_EQ(scale.substitutePpemX, sourcePpem);
      EXPECT_EQ(scale.substitutePpemY, sourcePpem);
      const SizedFont& source = *std::find_if(
          fonts.begin(), fonts.end(), [&](const SizedFont& font) { return font.pixels == sourcePpem; });
      const int ascender = source.eblc.bitmapSizeTables[0].hori.ascender;
      const int expected = ScaledAscender(ascender, static_cast<int>(ppem), static_cast<int>(sourcePpem));
      EXPECT_EQ(scale.hori.ascender, expected);
      EXPECT_EQ(scale.hori.descender, expected - static_cast<int>(ppem));
      EXPECT_EQ(scale.hori.widthMax, ppem);
      EXPECT_EQ(scale.vert.maxBeforeBL, -static_cast<int>(ppem));
    }
  }
}

// FreeType, a real reader, with one face of the bytes.
class CFreeTypeFace {
 public:
  explicit CFreeTypeFace(const std::vector<std::uint8_t>& file) : m_file(file) {
    if (FT_Init_FreeType(&m_library) == 0)
      FT_New_Memory_Face(m_library, m_file.data(), static_cast<FT_Long>(m_file.size()), 0, &m_face);
  }
  ~CFreeTypeFace() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  CFreeTypeFace(const CFreeTypeFace&) = delete;
  CFreeTypeFace& operator=(const CFreeTypeFace&) = delete;
  FT_Face Face() const { return m_face; }

  // The strike of `ppem`: false when the face has none.
  bool SelectStrike(unsigned ppem) {
    for (int index = 0; index < m_face->num_fixed_sizes; ++index) {
      if (static_cast<unsigned>(m_face->available_sizes[index].y_ppem >> 6) == ppem)
        return FT_Select_Size(m_face, index) == 0;
    }
    return false;
  }

  // What FreeType draws of the glyph: its place, advance and rows of pixels.
  std::string Drawing(unsigned glyph) {
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return "not loaded";
    const FT_GlyphSlot slot = m_face->glyph;
    std::string drawing = std::to_string(slot->bitmap_left) + "," + std::to_string(slot->bitmap_top) + " +" +
                          std::to_string(slot->advance.x) +
                          (slot->format == FT_GLYPH_FORMAT_BITMAP ? " bitmap" : " outline");
    for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
      drawing += '\n';
      for (unsigned x = 0; x < slot->bitmap.width; ++x)
        drawing += (slot->bitmap.buffer[y * slot->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
    }
    return drawing;
  }

 private:
  std::vector<std::uint8_t> m_file;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

TEST(FontMergeTest, FreeTypeDrawsEveryGlyphOfEveryStrikeAsTheFontOfItsSize) {
  struct Case {
    Edition edition;
    std::vector<unsigned> sizes;
  };
  const Case cases[] = {
      {Edition::Default, {16, 12}},
      {Edition::Unicode, {12, 14, 16}},
      {Edition::Outline, {14, 12, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EditionName(c.edition));
    const std::vector<SizedFont> fonts = SizedFonts(c.edition, c.sizes);
    CFreeTypeFace merged(MergeSizedFonts(fonts));
    ASSERT_NE(merged.Face(), nullptr);
    EXPECT_STREQ(merged.Face()->family_name, "Zelmio");
    EXPECT_EQ(merged.Face()->num_fixed_sizes, static_cast<FT_Int>(2 * c.sizes.size()));
    for (const SizedFont& font : fonts) {
      CFreeTypeFace own(font.file);
      ASSERT_NE(own.Face(), nullptr);
      for (const unsigned ppem : {font.pixels, font.pixels + 1}) {
        SCOPED_TRACE(testing::Message() << ppem << " ppem");
        ASSERT_TRUE(merged.SelectStrike(ppem));
        ASSERT_TRUE(own.SelectStrike(ppem));
        unsigned differing = 0, inked = 0;
        // Glyph 0 lies in no strike: the outline edition draws it from the
        // first font's outlines.
        for (unsigned glyph = 1; glyph < static_cast<unsigned>(own.Face()->num_glyphs); ++glyph) {
          const std::string drawn = merged.Drawing(glyph), expected = own.Drawing(glyph);
          inked += expected.find('#') != std::string::npos;
          if (drawn != expected && differing++ < 3)
            ADD_FAILURE() << "glyph " << glyph << ":\n" << drawn << "\nnot\n" << expected;
          if (glyph == 100 && drawn.find(" bitmap") == std::string::npos)
            ADD_FAILURE() << "not the strike: " << drawn;
        }
        EXPECT_EQ(differing, 0u);
        // Pictures that prove something: most glyphs have ink.
        EXPECT_GT(inked, 10000u);
      }
    }
  }
}

}  // namespace
