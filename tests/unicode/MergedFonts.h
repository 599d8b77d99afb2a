// The fonts that the merged-font client tests read: Debian's Shinonome
// fonts of 12, 14 and 16 dots, each made into the converter's inputs by
// pcf2bdf and converted by the built pellorin-cli at its size, and merged by
// it into one font of all three, in the default, the Unicode and the outline
// edition. Made once, before any client library starts, with a private
// fontconfig configuration that sees the merged Unicode edition alone.
#pragma once

#include <map>
#include <string>

#include "ttf/FontSize.h"

namespace merged_test {

enum class MergedEdition { Default, Unicode, Outline };

struct MergedFonts {
  // Why there are none, when Shinonome or pcf2bdf is missing.
  std::string missing;
  // By edition: the font of each size, and the merged font.
  std::map<MergedEdition, std::map<unsigned, std::string>> sized;
  std::map<MergedEdition, std::string> merged;
  std::string fontconfigFile;
};

// The sizes merged, and the first named, whose maps and outlines the merged
// font has: 14, so that what comes from the first font and what from each
// size cannot be mistaken.
inline constexpr unsigned MergedSizes[] = {14, 12, 16};

const MergedFonts& Fonts();

}  // namespace merged_test

// Skips the test, saying why, when the fonts could not be made.
#define SKIP_WITHOUT_MERGED_FONTS()                                                          \
  do {                                                                                       \
    if (!merged_test::Fonts().missing.empty()) GTEST_SKIP() << merged_test::Fonts().missing; \
  } while (false)
