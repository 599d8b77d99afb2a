// pellorin-cli merge beyond its exit statuses: what it says when a later
// font maps characters that the first does not, and that what it writes is
// the font of all the sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "app/convert/ConversionDriver.h"
#include "tests/support/FontTables.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace {

using cli_test::CliResult;
using cli_test::RunCli;

// The Unicode edition of `pixels` dots with a glyph for each of `codes`.
void WriteUnicodeFont(const std::string& path, unsigned pixels, const std::vector<std::uint16_t>& codes) {
  CTtfBuilder builder;
  builder.Prepare(DescribeEdition(Edition::Unicode, MakeFontSize(pixels)));
  const std::vector<std::uint8_t> rows(ImageRowBytes(pixels) * pixels, 0xFF);
  for (std::uint16_t code : codes) ASSERT_TRUE(builder.AddGlyph(code, rows.data()));
  ASSERT_TRUE(builder.WriteFile(path));
}

TEST(MergeCommandTest, ALaterFontsCharactersThatTheFirstLacksAreWarnedAbout) {
  ScratchDir folder;
  // A, and at 14 dots B and ア as well.
  WriteUnicodeFont(folder / "u12.ttf", 12, {0x41});
  WriteUnicodeFont(folder / "u14.ttf", 14, {0x41, 0x42, 0x8341});
  WriteUnicodeFont(folder / "u16.ttf", 16, {0x41});
  struct Case {
    std::vector<std::string> fonts;
    std::string err;
  };
  const Case cases[] = {
      {{"u12.ttf", "u14.ttf", "u16.ttf"},
       "pellorin-cli: u14.ttf: warning: 2 characters that the first font, u12.ttf, does not map: the merged "
       "font "
       "maps the first font's only\n"},
      {{"u16.ttf", "u12.ttf"}, ""},
      {{"u14.ttf", "u12.ttf", "u16.ttf"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fonts.front());
    std::vector<std::string> arguments = {"merge"};
    arguments.insert(arguments.end(), c.fonts.begin(), c.fonts.end());
    arguments.insert(arguments.end(), {"-o", "zelmio.ttf"});
    const CliResult result = RunCli(arguments, folder.Path().string());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(MergeCommandTest, WritesTheFontOfEverySizeAndSaysWhatItIs) {
  ScratchDir folder;
  WriteUnicodeFont(folder / "u16.ttf", 16, {0x41});
  WriteUnicodeFont(folder / "u10.ttf", 10, {0x41});
  const CliResult result =
      RunCli({"merge", "u16.ttf", "u10.ttf", "-o", "zelmio.ttf"}, folder.Path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const FontTables merged = FontTables::FromFile(folder / "zelmio.ttf");
  EXPECT_EQ(result.out,
            "zelmio.ttf: the Unicode edition of 10 and 16 dots, strikes at 10, 11, 16 and 17 ppem, " +
                std::to_string(merged.File().size()) + " bytes\n");
  const std::vector<std::uint8_t> eblc = merged.Table("EBLC");
  ASSERT_GE(eblc.size(), 8u);
  EXPECT_EQ(GetBe32(&eblc[4]), 4u);
  // The first font's maps: those of the 16-dot font.
  EXPECT_TRUE(merged.Table("cmap") == FontTables::FromFile(folder / "u16.ttf").Table("cmap"));
}

}  // namespace
