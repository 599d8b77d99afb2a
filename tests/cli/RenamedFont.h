// A font of ours under names that are not ours: texts of its name table
// replaced by others of their length, in the Macintosh bytes and in the
// UTF-16BE copies of the Windows records, the rest of the file as it was
// (no reader checks the tables' checksums).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/FontTables.h"

namespace cli_test {

// Writes `font` renamed to `renamed`; a test failure when a text to replace
// is not in its name table, or its replacement has another length.
inline void WriteRenamedFont(const std::string& font, const std::string& renamed,
                             const std::vector<std::pair<std::string, std::string>>& replacements) {
  const FontTables tables = FontTables::FromFile(font);
  std::vector<std::uint8_t> bytes = tables.File();
  const std::optional<FontTableRecord> name = tables.Record("name");
  ASSERT_TRUE(name) << font << " has no name table";
  const auto begin = bytes.begin() + name->offset;
  const auto end = begin + name->length;
  const auto utf16 = [](const std::string& text) {
    std::vector<std::uint8_t> units;
    for (char c : text) units.insert(units.end(), {0, static_cast<std::uint8_t>(c)});
    return units;
  };
  for (const auto& [from, to] : replacements) {
    ASSERT_EQ(from.size(), to.size()) << from << " -> " << to;
    const std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> forms = {
        {{from.begin(), from.end()}, {to.begin(), to.end()}}, {utf16(from), utf16(to)}};
    for (const auto& [old, replacement] : forms) {
      unsigned found = 0;
      for (auto at = begin; (at = std::search(at, end, old.begin(), old.end())) != end; at += old.size()) {
        std::copy(replacement.begin(), replacement.end(), at);
        ++found;
      }
      EXPECT_GT(found, 0u) << from << " is not in the name table of " << font;
    }
  }
  WriteWholeFile(renamed, bytes);
}

}  // namespace cli_test
