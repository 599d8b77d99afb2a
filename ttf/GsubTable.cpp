// GSUB: the header, one script list whose scripts share one LangSys, the
// features ccmp, vert and vrt2, and two lookups: ligature substitution
// (type 4) for ccmp, single substitution (type 1) for vert and vrt2.
#include "GsubTable.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <vector>

#include "TtfBuilder.h"

namespace {

constexpr std::uint16_t SingleSubstitutionLookup = 1;  // lookupType
constexpr std::uint16_t LigatureSubstitution = 4;
// The featureIndex value OpenType reserves for a LangSys without a required feature. 0 would not
// do, as it is the index of ccmp.
constexpr std::uint16_t NoRequiredFeature = 0xFFFF;

// Ascending tags, as the script list must be.
constexpr char ScriptTags[GsubScriptCount][5] = {"DFLT", "hani", "kana", "latn"};

// Ascending tags too, each with the lookup it applies.
struct FeatureRow {
  // Four letters and the terminating zero of the string literal.
  char tag[5];
  std::uint16_t lookupIndex;
};
// These indices are positions in LookupTypes, in the prologue's lookups and in the sizes given to
// Prologue, so all of them must change together with the order in which SerialiseGsub appends the
// subtables.
constexpr unsigned LigatureLookupIndex = 0;
constexpr unsigned VerticalLookupIndex = 1;
constexpr FeatureRow Features[GsubFeatureCount] = {
    {"ccmp", LigatureLookupIndex}, {"vert", VerticalLookupIndex}, {"vrt2", VerticalLookupIndex}};
constexpr std::uint16_t LookupTypes[GsubLookupCount] = {LigatureSubstitution, SingleSubstitutionLookup};

// The distance from the structure an offset counts from to the one it points at. The order is
// tested first because the unsigned difference would wrap, and the range because the cast would
// silently drop the high bits.
template <typename Offset>
Offset OffsetField(std::size_t from, std::size_t to) {
  if (to < from || to - from > 0xFFFF) throw std::length_error("GSUB: an offset exceeds its 16 bits");
  Offset field;
  field = static_cast<std::uint16_t>(to - from);
  return field;
}

// The subtables follow the prologue in lookup order: `subtableSizes` gives
// their sizes.
GsubPrologue Prologue(const std::size_t (&subtableSizes)[GsubLookupCount]) {
  // Positions inside the prologue are fixed by its layout: the script list at 10, the script at
  // 36, the LangSys at 40, the feature list at 52, the features at 72, the lookup list at 90 and
  // the lookups at 96, 112 bytes in all.
  GsubPrologue prologue{};
  constexpr std::size_t ScriptListAt = offsetof(GsubPrologue, scriptList);
  constexpr std::size_t ScriptAt = offsetof(GsubPrologue, script);
  constexpr std::size_t LangSysAt = offsetof(GsubPrologue, langSys);
  constexpr std::size_t FeatureListAt = offsetof(GsubPrologue, featureList);
  constexpr std::size_t FeaturesAt = offsetof(GsubPrologue, features);
  constexpr std::size_t LookupListAt = offsetof(GsubPrologue, lookupList);
  constexpr std::size_t LookupsAt = offsetof(GsubPrologue, lookups);

  prologue.header.majorVersion = 1;
  prologue.header.minorVersion = 0;
  // The header's offsets count from the start of the table, where the prologue itself starts, so
  // the positions serve unchanged. The offsets further down count from their own parent and go
  // through OffsetField.
  prologue.header.scriptListOffset = ScriptListAt;
  prologue.header.featureListOffset = FeatureListAt;
  prologue.header.lookupListOffset = LookupListAt;

  prologue.scriptList.scriptCount = GsubScriptCount;
  // Every record gets the same offset, 36 - 10 = 26, which is how the scripts share one Script
  // table.
  for (unsigned script = 0; script < GsubScriptCount; ++script) {
    ScriptRecord& record = prologue.scriptList.scriptRecords[script];
    record.scriptTag = ScriptTags[script];
    record.scriptOffset = OffsetField<BeOffset16>(ScriptListAt, ScriptAt);
  }
  prologue.script.defaultLangSysOffset = OffsetField<BeOffset16>(ScriptAt, LangSysAt);
  prologue.script.langSysCount = 0;
  prologue.langSys.lookupOrderOffset = 0;
  prologue.langSys.requiredFeatureIndex = NoRequiredFeature;
  prologue.langSys.featureIndexCount = GsubFeatureCount;
  // The LangSys lists features by their index in the feature list, so listing them all is the
  // identity: 0, 1, 2.
  for (unsigned feature = 0; feature < GsubFeatureCount; ++feature) {
    prologue.langSys.featureIndices[feature] = static_cast<std::uint16_t>(feature);
  }

  prologue.featureList.featureCount = GsubFeatureCount;
  for (unsigned feature = 0; feature < GsubFeatureCount; ++feature) {
    FeatureRecord& record = prologue.featureList.featureRecords[feature];
    record.featureTag = Features[feature].tag;
    // Feature tables are 6 bytes each and start 20 bytes after the feature list, giving offsets
    // 20, 26 and 32.
    record.featureOffset =
        OffsetField<BeOffset16>(FeatureListAt, FeaturesAt + sizeof(FeatureTable) * feature);
    FeatureTable& table = prologue.features[feature];
    table.featureParamsOffset = 0;
    table.lookupIndexCount = 1;
    table.lookupListIndices[0] = Features[feature].lookupIndex;
  }

  prologue.lookupList.lookupCount = GsubLookupCount;
  // Position in the whole table of the next subtable. The first one starts where the prologue
  // ends, at 112, and each later one where its predecessor ends.
  std::size_t subtableAt = sizeof(GsubPrologue);
  for (unsigned lookup = 0; lookup < GsubLookupCount; ++lookup) {
    const std::size_t lookupAt = LookupsAt + sizeof(LookupTable) * lookup;
    prologue.lookupList.lookupOffsets[lookup] = OffsetField<BeOffset16>(LookupListAt, lookupAt);
    LookupTable& table = prologue.lookups[lookup];
    table.lookupType = LookupTypes[lookup];
    table.lookupFlag = 0;  // marks are components of the ligatures, never skipped
    table.subTableCount = 1;
    // Counted from this lookup's own table: 112 - 96 = 16 for the ligatures, and 8 plus the
    // ligature subtable's size for the substitutions. A ligature subtable of more than 65527 bytes
    // therefore throws here, even though its inner offsets still fit.
    table.subtableOffsets[0] = OffsetField<BeOffset16>(lookupAt, subtableAt);
    subtableAt += subtableSizes[lookup];
  }
  return prologue;
}

// Serialises the rules in two passes over a map keyed by first component: sizes and offsets first,
// then the contents in the same order. The map keeps pointers into `rules`, which are used only
// within this call.
TableBuffer LigatureSubtable(std::span<const LigatureRule> rules) {
  // The coverage lists the first components in glyph order; each has one
  // ligature set, in the same order.
  std::map<std::uint16_t, std::vector<const LigatureRule*>> ligatureSets;
  for (const LigatureRule& rule : rules) {
    std::vector<const LigatureRule*>& set = ligatureSets[rule.components[0]];
    // The first components are equal within a set, so comparing the second finds a duplicate. With
    // that excluded, no two ligatures of a set match the same text and their order does not
    // matter.
    for (const LigatureRule* other : set) {
      if (other->components[1] == rule.components[1]) {
        throw std::invalid_argument("GSUB: two ligatures of the same components");
      }
    }
    set.push_back(&rule);
  }
  const auto setCount = static_cast<std::uint16_t>(ligatureSets.size());

  TableBuffer table;
  // With two first components, one having two ligatures and the other one, the coverage is at 6 +
  // 4 = 10, the sets start at 10 + 4 + 4 = 18 and 18 + 18 = 36, and the subtable ends at 46.
  const std::size_t coverageAt = sizeof(LigatureSubstFormat1Header) + 2 * std::size_t{setCount};
  const std::size_t firstSetAt = coverageAt + sizeof(CoverageFormat1Header) + 2 * std::size_t{setCount};
  LigatureSubstFormat1Header header{};
  header.substFormat = 1;
  header.coverageOffset = static_cast<std::uint16_t>(coverageAt);
  header.ligatureSetCount = setCount;
  AppendLayout(table, header);
  // Each set: its count, its offsets, then its ligatures.
  std::size_t setAt = firstSetAt;
  for (const auto& [firstGlyph, set] : ligatureSets) {
    AppendBe16(table, static_cast<std::uint16_t>(setAt));
    // A set takes 2 bytes for its count and, for each ligature, 2 for the offset and 6 for the
    // table.
    setAt += 2 + (2 + sizeof(LigatureTable)) * set.size();
  }
  // Tested once, after the loop: setAt is now the end of the subtable, beyond every offset
  // written, so if it fits, none of the casts above lost bits.
  if (setAt > 0xFFFF) throw std::length_error("GSUB: the ligature subtable exceeds its 16-bit offsets");

  CoverageFormat1Header coverage{};
  coverage.coverageFormat = 1;
  coverage.glyphCount = setCount;
  AppendLayout(table, coverage);
  for (const auto& [firstGlyph, set] : ligatureSets) AppendBe16(table, firstGlyph);

  for (const auto& [firstGlyph, set] : ligatureSets) {
    AppendBe16(table, static_cast<std::uint16_t>(set.size()));
    // The ligatures begin after the count and all the offsets: a set of two has them at 6 and 12.
    std::size_t ligatureAt = 2 + 2 * set.size();  // from the LigatureSet
    for (std::size_t index = 0; index < set.size(); ++index, ligatureAt += sizeof(LigatureTable)) {
      AppendBe16(table, static_cast<std::uint16_t>(ligatureAt));
    }
    for (const LigatureRule* rule : set) {
      LigatureTable ligature{};
      ligature.ligatureGlyph = rule->ligatureGlyph;
      // The count includes the first component, but only the second is stored, since the coverage
      // already gives the first.
      ligature.componentCount = 2;
      ligature.componentGlyphIDs[0] = rule->components[1];
      AppendLayout(table, ligature);
    }
  }
  return table;
}

// Format 2, whose substitutes need not follow their glyphs at one distance:
// the substitutes, then the coverage in glyph order.
TableBuffer SingleSubstitutionSubtable(std::span<const SingleSubstitution> substitutions) {
  // Sorted in a copy, as the caller's span is read-only and may be in any order. Sorting also
  // brings equal glyphs together, so comparing neighbours finds every duplicate.
  std::vector<SingleSubstitution> inGlyphOrder(substitutions.begin(), substitutions.end());
  std::sort(inGlyphOrder.begin(), inGlyphOrder.end(),
            [](const SingleSubstitution& a, const SingleSubstitution& b) { return a.glyph < b.glyph; });
  for (std::size_t index = 1; index < inGlyphOrder.size(); ++index) {
    if (inGlyphOrder[index].glyph == inGlyphOrder[index - 1].glyph)
      throw std::invalid_argument("GSUB: two substitutes for one glyph");
  }
  const std::size_t count = inGlyphOrder.size();
  const std::size_t coverageAt = sizeof(SingleSubstFormat2Header) + 2 * count;
  // The whole subtable takes 10 + 4 * count bytes, so up to 16381 substitutions pass. Testing
  // before anything is written keeps the casts of coverageAt and count below from losing bits.
  if (coverageAt + sizeof(CoverageFormat1Header) + 2 * count > 0xFFFF)
    throw std::length_error("GSUB: the substitution subtable exceeds its 16-bit offsets");

  TableBuffer table;
  SingleSubstFormat2Header header{};
  header.substFormat = 2;
  header.coverageOffset = static_cast<std::uint16_t>(coverageAt);
  header.glyphCount = static_cast<std::uint16_t>(count);
  AppendLayout(table, header);
  // Substitutes and coverage are written from the same sorted vector, because a glyph's position
  // in the coverage selects its substitute.
  for (const SingleSubstitution& substitution : inGlyphOrder) AppendBe16(table, substitution.substitute);
  CoverageFormat1Header coverage{};
  coverage.coverageFormat = 1;
  coverage.glyphCount = static_cast<std::uint16_t>(count);
  AppendLayout(table, coverage);
  for (const SingleSubstitution& substitution : inGlyphOrder) AppendBe16(table, substitution.glyph);
  return table;
}

}  // namespace

// The subtables are built first because the prologue needs their sizes for its offsets, although
// it precedes them in the table. Invalid or oversized input throws out of here, and no partial
// table is returned.
TableBuffer SerialiseGsub(std::span<const LigatureRule> ligatures,
                          std::span<const SingleSubstitution> verticalForms) {
  const TableBuffer ligatureSubtable = LigatureSubtable(ligatures);
  const TableBuffer substitutionSubtable = SingleSubstitutionSubtable(verticalForms);
  TableBuffer table;
  AppendLayout(table, Prologue({ligatureSubtable.size(), substitutionSubtable.size()}));
  // Appended in lookup order, ligatures before substitutions, as the offsets in the prologue
  // assume.
  table.insert(table.end(), ligatureSubtable.begin(), ligatureSubtable.end());
  table.insert(table.end(), substitutionSubtable.begin(), substitutionSubtable.end());
  return table;
}

// The ligatures of the characters that Unicode writes as two code points,
// and the vertical forms of the characters that have one.
void CTtfBuilder::LayOutGsub(PlacedGlyphTables& placed) const {
  // The ligature rules must already be in placed.unicodeGlyphs when this runs; the result replaces
  // placed.gsub.
  placed.gsub = SerialiseGsub(placed.unicodeGlyphs.ligatures, VerticalSubstitutions());
}
