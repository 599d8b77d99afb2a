// What the input check reads from a BDF header, and what it makes of it for
// each role.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ConversionFixtures.h"
#include "app/convert/BdfInputCheck.h"
#include "framework/FileException.h"

namespace {

using namespace conversion_test;

// Each text goes through a real file, because ReadBdfHeader takes a file name. The cases fix where
// reading stops: a CHARSET_REGISTRY line after STARTCHAR leaves the registry empty, and STARTFONT
// counts only as a whole word on the first line.
TEST(ReadBdfHeader, TakesTheValuesBeforeTheFirstGlyph) {
  ScratchDir folder;
  const struct {
    const char* name;
    std::string text;
    // Values stand in the order startFont, charsetRegistry, charsetEncoding, pixelSize. The texts
    // are expected without their quotes or trailing blanks.
    BdfHeader header;
  } cases[] = {
      {"quoted properties",
       "STARTFONT 2.1\nSTARTPROPERTIES 3\nPIXEL_SIZE 12\nCHARSET_REGISTRY \"JISX0208.1983\"\n"
       "CHARSET_ENCODING \"0\"\nENDPROPERTIES\nCHARS 0\nENDFONT\n",
       {true, "JISX0208.1983", "0", 12}},
      {"CR LF line ends, tabs, no quotes",
       "STARTFONT 2.1\r\nCHARSET_REGISTRY\tJISX0201.1976 \r\n"
       "CHARSET_ENCODING 0\r\nPIXEL_SIZE\t16\r\nCHARS 0\r\n",
       {true, "JISX0201.1976", "0", 16}},
      {"no properties",
       "STARTFONT 2.1\nFONT -a-b-medium-r-normal--16-160-75-75-c-160-iso10646-1\nCHARS 0\n",
       {true, "", "", 0}},
      {"a value inside a glyph is not the font's",
       "STARTFONT 2.1\nCHARS 1\nSTARTCHAR x\nCHARSET_REGISTRY \"ISO10646\"\nENDCHAR\n",
       {true, "", "", 0}},
      {"a STARTFONT that is not the first line", "COMMENT x\nSTARTFONT 2.1\nCHARS 0\n", {false, "", "", 0}},
      {"a word that only begins with STARTFONT", "STARTFONTS\n", {false, "", "", 0}},
      {"a pixel size that is no number", "STARTFONT 2.1\nPIXEL_SIZE twelve\n", {true, "", "", 0}},
      {"empty", "", {false, "", "", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(folder / "f.bdf", c.text);
    // A fresh header for each case keeps a value of the previous file from passing as one read
    // from this file.
    BdfHeader header;
    // Success means only that the file could be read: the empty file and the one without a leading
    // STARTFONT return true as well, and startFont tells them apart.
    ASSERT_TRUE(ReadBdfHeader(folder / "f.bdf", &header));
    EXPECT_EQ(header.startFont, c.header.startFont);
    EXPECT_EQ(header.charsetRegistry, c.header.charsetRegistry);
    EXPECT_EQ(header.charsetEncoding, c.header.charsetEncoding);
    // Zero stands both for a missing PIXEL_SIZE and for one that is no number, such as "twelve".
    EXPECT_EQ(header.pixelSize, c.header.pixelSize);
  }
  BdfHeader header;
  CFileException failure;
  // Only a file that cannot be opened returns false, and the optional third argument then receives
  // the system error, the full name and the input kind.
  EXPECT_FALSE(ReadBdfHeader(folder / "absent.bdf", &header, &failure));
  EXPECT_EQ(failure.m_lOsError, ENOENT);
  EXPECT_EQ(failure.m_strFileName, folder / "absent.bdf");
  EXPECT_EQ(failure.m_what, CFileException::What::input);
}

// The cases fix the matching rules: letter case does not matter, different years of a standard are
// accepted, and an empty encoding passes when the registry fits. Plane1 takes JISX0208 or JISX0213
// with encoding 1, while Plane2 takes JISX0213 with encoding 2.
TEST(CheckBdfHeader, EachRoleTakesItsCharacterSets) {
  const struct {
    InputRole role;
    const char* registry;
    const char* encoding;
    bool fits;
  } cases[] = {
      {InputRole::Roman, "JISX0201.1976", "0", true},
      {InputRole::Katakana, "jisx0201.1976", "0", true},
      {InputRole::Roman, "JISX0208.1983", "0", false},
      {InputRole::Plane1, "JISX0208.1990", "0", true},
      {InputRole::Plane1, "JISX0213.2004", "1", true},
      {InputRole::Plane1, "JISX0213.2000", "2", false},
      {InputRole::Plane1, "JISX0201.1976", "0", false},
      {InputRole::Plane2, "JISX0213.2000", "2", true},
      {InputRole::Plane2, "JISX0213.2004", "", true},
      {InputRole::Plane2, "JISX0208.1983", "0", false},
      {InputRole::Plane2, "JISX0213.2004", "1", false},
      {InputRole::Plane1, "ISO8859", "1", false},
      {InputRole::Plane1, "", "", true},  // not given: nothing to judge by
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(RoleInfo(c.role).name) + " given " + c.registry + "-" + c.encoding);
    // The header is built in memory, with STARTFONT present and a pixel size of 12 throughout, so
    // the outcomes differ only through role, registry and encoding.
    std::vector<InputProblem> problems = CheckBdfHeader(c.role, {true, c.registry, c.encoding, 12});
    EXPECT_EQ(problems.empty(), c.fits);
  }
  // A Unicode font is pointed to split, whatever its role.
  for (InputRole role : {InputRole::Roman, InputRole::Plane2}) {
    std::vector<InputProblem> problems = CheckBdfHeader(role, {true, "ISO10646", "1", 12});
    // Must be an ASSERT, since the next line indexes the first problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].what.find("use pellorin-cli split"), std::string::npos) << problems[0].what;
  }
}

}  // namespace
