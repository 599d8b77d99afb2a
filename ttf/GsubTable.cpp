// GSUB: the header, one script list whose scripts share one LangSys, one
// ccmp feature, one lookup of type 4 (ligature substitution).
#include "GsubTable.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <vector>

#include "TtfBuilder.h"

namespace {

constexpr std::uint16_t LigatureSubstitution = 4;  // lookupType
constexpr std::uint16_t NoRequiredFeature = 0xFFFF;

// Ascending tags, as the script list must be.
constexpr char ScriptTags[GsubScriptCount][5] = {"DFLT", "kana", "latn"};

template <typename Offset>
Offset OffsetField(std::size_t from, std::size_t to) {
  Offset field;
  field = static_cast<std::uint16_t>(to - from);
  return field;
}

GsubPrologue Prologue() {
  GsubPrologue prologue{};
  constexpr std::size_t ScriptListAt = offsetof(GsubPrologue, scriptList);
  constexpr std::size_t ScriptAt = offsetof(GsubPrologue, script);
  constexpr std::size_t LangSysAt = offsetof(GsubPrologue, langSys);
  constexpr std::size_t FeatureListAt = offsetof(GsubPrologue, featureList);
  constexpr std::size_t FeatureAt = offsetof(GsubPrologue, feature);
  constexpr std::size_t LookupListAt = offsetof(GsubPrologue, lookupList);
  constexpr std::size_t LookupAt = offsetof(GsubPrologue, lookup);
  constexpr std::size_t SubtableAt = sizeof(GsubPrologue);

  prologue.header.majorVersion = 1;
  prologue.header.minorVersion = 0;
  prologue.header.scriptListOffset = ScriptListAt;
  prologue.header.featureListOffset = FeatureListAt;
  prologue.header.lookupListOffset = LookupListAt;

  prologue.scriptList.scriptCount = GsubScriptCount;
  for (unsigned script = 0; script < GsubScriptCount; ++script) {
    ScriptRecord& record = prologue.scriptList.scriptRecords[script];
    record.scriptTag = ScriptTags[script];
    record.scriptOffset = OffsetField<BeOffset16>(ScriptListAt, ScriptAt);
  }
  prologue.script.defaultLangSysOffset = OffsetField<BeOffset16>(ScriptAt, LangSysAt);
  prologue.script.langSysCount = 0;
  prologue.langSys.lookupOrderOffset = 0;
  prologue.langSys.requiredFeatureIndex = NoRequiredFeature;
  prologue.langSys.featureIndexCount = 1;
  prologue.langSys.featureIndices[0] = 0;

  prologue.featureList.featureCount = 1;
  prologue.featureList.featureRecords[0].featureTag = "ccmp";
  prologue.featureList.featureRecords[0].featureOffset = OffsetField<BeOffset16>(FeatureListAt, FeatureAt);
  prologue.feature.featureParamsOffset = 0;
  prologue.feature.lookupIndexCount = 1;
  prologue.feature.lookupListIndices[0] = 0;

  prologue.lookupList.lookupCount = 1;
  prologue.lookupList.lookupOffsets[0] = OffsetField<BeOffset16>(LookupListAt, LookupAt);
  prologue.lookup.lookupType = LigatureSubstitution;
  prologue.lookup.lookupFlag = 0;  // marks are components here, never skipped
  prologue.lookup.subTableCount = 1;
  prologue.lookup.subtableOffsets[0] = OffsetField<BeOffset16>(LookupAt, SubtableAt);
  return prologue;
}

}  // namespace

TableBuffer SerialiseGsub(std::span<const LigatureRule> rules) {
  // The coverage lists the first components in glyph order; each has one
  // ligature set, in the same order.
  std::map<std::uint16_t, std::vector<const LigatureRule*>> ligatureSets;
  for (const LigatureRule& rule : rules) {
    std::vector<const LigatureRule*>& set = ligatureSets[rule.components[0]];
    for (const LigatureRule* other : set) {
      if (other->components[1] == rule.components[1]) {
        throw std::invalid_argument("GSUB: two ligatures of the same components");
      }
    }
    set.push_back(&rule);
  }
  const auto setCount = static_cast<std::uint16_t>(ligatureSets.size());

  TableBuffer table;
  AppendLayout(table, Prologue());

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
    setAt += 2 + (2 + sizeof(LigatureTable)) * set.size();
  }
  if (setAt > 0xFFFF) throw std::length_error("GSUB: the ligature subtable exceeds its 16-bit offsets");

  CoverageFormat1Header coverage{};
  coverage.coverageFormat = 1;
  coverage.glyphCount = setCount;
  AppendLayout(table, coverage);
  for (const auto& [firstGlyph, set] : ligatureSets) AppendBe16(table, firstGlyph);

  for (const auto& [firstGlyph, set] : ligatureSets) {
    AppendBe16(table, static_cast<std::uint16_t>(set.size()));
    std::size_t ligatureAt = 2 + 2 * set.size();  // from the LigatureSet
    for (std::size_t index = 0; index < set.size(); ++index, ligatureAt += sizeof(LigatureTable)) {
      AppendBe16(table, static_cast<std::uint16_t>(ligatureAt));
    }
    for (const LigatureRule* rule : set) {
      LigatureTable ligature{};
      ligature.ligatureGlyph = rule->ligatureGlyph;
      ligature.componentCount = 2;
      ligature.componentGlyphIDs[0] = rule->components[1];
      AppendLayout(table, ligature);
    }
  }
  return table;
}

// The ligatures of the characters that Unicode writes as two code points.
void CTtfBuilder::LayOutGsub(PlacedGlyphTables& placed) const {
  placed.gsub = SerialiseGsub(placed.unicodeGlyphs.ligatures);
}
