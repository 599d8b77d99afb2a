// GSUB of the Unicode edition: one ccmp lookup of ligatures, by which a
// character that Unicode writes as a base and a mark reaches its own glyph.
// ccmp is the feature shapers apply first and always, for every script.
#pragma once

#include <cstdint>
#include <span>

#include "OpenType.h"
#include "TableBytes.h"

struct LigatureRule {
  std::uint16_t components[2];  // glyph ids, in text order
  std::uint16_t ligatureGlyph;
};

// Rules with distinct component sequences, in any order.
TableBuffer SerialiseGsub(std::span<const LigatureRule> rules);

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

// The scripts whose text holds the ligatures' characters (kana, and the IPA
// letters of JIS X0213), and DFLT for everything else, the tone letters too.
constexpr unsigned GsubScriptCount = 3;

struct ScriptList {
  BeUint16 scriptCount;
  ScriptRecord scriptRecords[GsubScriptCount];
};
static_assert(sizeof(ScriptList) == 2 + 3 * 6);

struct ScriptTable {
  BeOffset16 defaultLangSysOffset;  // from the Script table
  BeUint16 langSysCount;
};
static_assert(sizeof(ScriptTable) == 4);

struct LangSys {
  BeOffset16 lookupOrderOffset;
  BeUint16 requiredFeatureIndex;
  BeUint16 featureIndexCount;
  BeUint16 featureIndices[1];
};
static_assert(sizeof(LangSys) == 8);

struct FeatureRecord {
  Tag featureTag;
  BeOffset16 featureOffset;  // from the FeatureList
};
static_assert(sizeof(FeatureRecord) == 6);

struct FeatureList {
  BeUint16 featureCount;
  FeatureRecord featureRecords[1];
};
static_assert(sizeof(FeatureList) == 8);

struct FeatureTable {
  BeOffset16 featureParamsOffset;
  BeUint16 lookupIndexCount;
  BeUint16 lookupListIndices[1];
};
static_assert(sizeof(FeatureTable) == 6);

struct LookupList {
  BeUint16 lookupCount;
  BeOffset16 lookupOffsets[1];  // from the LookupList
};
static_assert(sizeof(LookupList) == 4);

struct LookupTable {
  BeUint16 lookupType;
  BeUint16 lookupFlag;
  BeUint16 subTableCount;
  BeOffset16 subtableOffsets[1];  // from the Lookup table
};
static_assert(sizeof(LookupTable) == 8);

// Everything before the ligature subtable, in file order. Every script uses
// the one default LangSys, which lists the one feature.
struct GsubPrologue {
  GsubHeader header;
  ScriptList scriptList;
  ScriptTable script;
  LangSys langSys;
  FeatureList featureList;
  FeatureTable feature;
  LookupList lookupList;
  LookupTable lookup;
};
static_assert(sizeof(GsubPrologue) == 10 + 20 + 4 + 8 + 8 + 6 + 4 + 8);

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

struct LigatureTable {
  BeUint16 ligatureGlyph;
  BeUint16 componentCount;  // the first component included
  BeUint16 componentGlyphIDs[1];
};
static_assert(sizeof(LigatureTable) == 6);
