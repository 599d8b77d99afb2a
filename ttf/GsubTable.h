// GSUB of the Unicode edition: a ccmp lookup of ligatures, by which a
// character that Unicode writes as a base and a mark reaches its own glyph,
// and a lookup of single substitutions from a character's glyph to its
// vertical form, for the vert and vrt2 features. ccmp is the feature shapers
// apply first and always, for every script; vert is the one they apply to
// vertical text, and vrt2 the one that programs turning the other
// characters themselves ask for instead. Lookup 0 comes first, so that a
// ligature, too, may reach its vertical form.
#pragma once

#include <cstdint>
#include <span>

#include "OpenType.h"
#include "TableBytes.h"

struct LigatureRule {
  std::uint16_t components[2];  // glyph ids, in text order
  std::uint16_t ligatureGlyph;
};

struct SingleSubstitution {
  std::uint16_t glyph;
  std::uint16_t substitute;
};

// Ligatures with distinct component sequences and substitutions of distinct
// glyphs, each in any order.
TableBuffer SerialiseGsub(std::span<const LigatureRule> ligatures,
                          std::span<const SingleSubstitution> verticalForms);

struct GsubHeader {
  BeUint16 majorVersion;
  BeUint16 minorVersion;
  BeOffset16 scriptListOffset;
  BeOffset16 featureListOffset;
  BeOffset16 lookupListOffset;
};
static_assert(sizeof(GsubHeader) == 10);

struct ScriptRecord {
  Tag scriptTag;
  BeOffset16 scriptOffset;  // from the ScriptList
};
static_assert(sizeof(ScriptRecord) == 6);

// The scripts whose text holds the ligatures' and the vertical forms'
// characters (kana, kanji, the IPA letters of JIS X0213), and DFLT for
// everything else: the tone letters, and punctuation shaped on its own.
constexpr unsigned GsubScriptCount = 4;

struct ScriptList {
  BeUint16 scriptCount;
  ScriptRecord scriptRecords[GsubScriptCount];
};
static_assert(sizeof(ScriptList) == 2 + 4 * 6);

struct ScriptTable {
  BeOffset16 defaultLangSysOffset;  // from the Script table
  BeUint16 langSysCount;
};
static_assert(sizeof(ScriptTable) == 4);

// ccmp, vert and vrt2, in the order of their tags.
constexpr unsigned GsubFeatureCount = 3;

struct LangSys {
  BeOffset16 lookupOrderOffset;
  BeUint16 requiredFeatureIndex;
  BeUint16 featureIndexCount;
  BeUint16 featureIndices[GsubFeatureCount];
};
static_assert(sizeof(LangSys) == 6 + 2 * 3);

struct FeatureRecord {
  Tag featureTag;
  BeOffset16 featureOffset;  // from the FeatureList
};
static_assert(sizeof(FeatureRecord) == 6);

struct FeatureList {
  BeUint16 featureCount;
  FeatureRecord featureRecords[GsubFeatureCount];
};
static_assert(sizeof(FeatureList) == 2 + 3 * 6);

struct FeatureTable {
  BeOffset16 featureParamsOffset;
  BeUint16 lookupIndexCount;
  BeUint16 lookupListIndices[1];
};
static_assert(sizeof(FeatureTable) == 6);

// The ligatures, then the vertical forms.
constexpr unsigned GsubLookupCount = 2;

struct LookupList {
  BeUint16 lookupCount;
  BeOffset16 lookupOffsets[GsubLookupCount];  // from the LookupList
};
static_assert(sizeof(LookupList) == 2 + 2 * 2);

struct LookupTable {
  BeUint16 lookupType;
  BeUint16 lookupFlag;
  BeUint16 subTableCount;
  BeOffset16 subtableOffsets[1];  // from the Lookup table
};
static_assert(sizeof(LookupTable) == 8);

// Everything before the subtables, in file order. Every script uses the one
// default LangSys, which lists the three features; vert and vrt2 have a
// Feature table each, both naming lookup 1.
struct GsubPrologue {
  GsubHeader header;
  ScriptList scriptList;
  ScriptTable script;
  LangSys langSys;
  FeatureList featureList;
  FeatureTable features[GsubFeatureCount];
  LookupList lookupList;
  LookupTable lookups[GsubLookupCount];
};
static_assert(sizeof(GsubPrologue) == 10 + 26 + 4 + 12 + 20 + 3 * 6 + 6 + 2 * 8);

struct LigatureSubstFormat1Header {
  BeUint16 substFormat;
  BeOffset16 coverageOffset;  // offsets from the subtable
  BeUint16 ligatureSetCount;
};
static_assert(sizeof(LigatureSubstFormat1Header) == 6);

struct CoverageFormat1Header {
  BeUint16 coverageFormat;
  BeUint16 glyphCount;
};
static_assert(sizeof(CoverageFormat1Header) == 4);

// Format 2: a substitute for each glyph of the coverage, in its order.
struct SingleSubstFormat2Header {
  BeUint16 substFormat;
  BeOffset16 coverageOffset;  // from the subtable
  BeUint16 glyphCount;
};
static_assert(sizeof(SingleSubstFormat2Header) == 6);

struct LigatureTable {
  BeUint16 ligatureGlyph;
  BeUint16 componentCount;  // the first component included
  BeUint16 componentGlyphIDs[1];
};
static_assert(sizeof(LigatureTable) == 6);
