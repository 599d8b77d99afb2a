// pellorin-cli install into a scratch home, seen through fontconfig's own
// fc-list with a private configuration that, like Debian's, rejects
// bitmap-only faces unless a rule accepts them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "app/charset/SjisVerticalForms.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace {

namespace fs = std::filesystem;

using child_test::ProgramEnd;
using child_test::ProgramSetting;

std::string WriteDefaultFont(const std::string& path) {
  CTtfBuilder builder;
  builder.Prepare();
  EXPECT_TRUE(builder.WriteFile(path));
  return path;
}

bool SameFile(const std::string& a, const std::string& b) {
  return ReadFileText(a) == ReadFileText(b);
}

class InstallCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Readable by nobody, for the cases that run as nobody.
    fs::permissions(m_scratch.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(m_home);
    fs::create_directories(m_work);
    m_config =
        m_scratch.Write("fonts.conf",
                        "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                        "  <dir prefix=\"xdg\">fonts</dir>\n"
                        "  <cachedir>" +
                            m_scratch / "cache" +
                            "</cachedir>\n"
                            "  <include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>\n"
                            "  <selectfont><rejectfont><pattern>\n"
                            "    <patelt name=\"scalable\"><bool>false</bool></patelt>\n"
                            "  </pattern></rejectfont></selectfont>\n"
                            "</fontconfig>\n");
    m_font = WriteDefaultFont(m_work + "/zelmio12.ttf");
    m_environment = {{"HOME", m_home},
                     {"XDG_DATA_HOME", std::nullopt},
                     {"XDG_CONFIG_HOME", std::nullopt},
                     {"FONTCONFIG_FILE", m_config}};
  }

  ProgramEnd Cli(const std::vector<std::string>& arguments, bool asNobody = false) {
    return cli_test::RunCli(
        arguments, ProgramSetting{.folder = m_work, .environment = m_environment, .asNobody = asNobody});
  }

  // The files of the faces named Zelmio-12 that fontconfig lists.
  std::string ListedFiles() {
    ProgramEnd list = child_test::RunProgram({"fc-list", "--format", "%{file}\\n", "Zelmio\\-12"},
                                             ProgramSetting{.folder = m_work, .environment = m_environment});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    return list.out;
  }

  std::string InstalledFont() const { return m_home + "/.local/share/fonts/zelmio12.ttf"; }
  std::string DropIn() const { return m_home + "/.config/fontconfig/conf.d/70-zelmio-12.conf"; }

  ScratchDir m_scratch;
  std::string m_home = m_scratch / "home";
  std::string m_work = m_scratch / "work";
  std::string m_config;
  std::string m_font;
  std::map<std::string, std::optional<std::string>> m_environment;
};

TEST_F(InstallCommandTest, FontconfigListsTheFaceAfterInstallAndNoLongerAfterRemove) {
  EXPECT_EQ(ListedFiles(), "");

  ProgramEnd install = Cli({"install"});
  ASSERT_EQ(install.exitStatus, 0) << install.err;
  EXPECT_EQ(install.out, "installed " + InstalledFont() + "\naccepted by " + DropIn() + "\n");
  // The default font has only its Shift_JIS maps.
  EXPECT_EQ(
      install.err,
      "pellorin-cli: warning: zelmio12.ttf has no Unicode character map: most programs will not use it; "
      "convert with --unicode\n");
  EXPECT_TRUE(SameFile(InstalledFont(), m_font));
  EXPECT_NE(ReadFileText(DropIn()).find("<acceptfont>"), std::string::npos);
  EXPECT_EQ(ListedFiles(), InstalledFont() + "\n");
  // fc-cache refreshed the folder, into the private configuration's cache.
  EXPECT_FALSE(fs::is_empty(m_scratch / "cache"));

  ProgramEnd remove = Cli({"install", "--remove"});
  ASSERT_EQ(remove.exitStatus, 0) << remove.err;
  EXPECT_EQ(remove.out, "removed " + InstalledFont() + " and " + DropIn() + "\n");
  EXPECT_FALSE(fs::exists(InstalledFont()));
  EXPECT_FALSE(fs::exists(DropIn()));
  EXPECT_EQ(ListedFiles(), "");

  ProgramEnd again = Cli({"install", "--remove"});
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(again.out.rfind("nothing to remove", 0), 0u) << again.out;
}

// Both editions that map Unicode are ours: the outline edition as well,
// whose outlines make fontconfig call it scalable.
TEST_F(InstallCommandTest, TheUnicodeAndOutlineEditionsInstallWithoutTheWarning) {
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}};
  const std::span<const VerticalForm> forms = SjisX0213VerticalForms();
  for (const auto& [name, edition] : {std::pair{"unicode.ttf", UnicodeEdition(characters, forms)},
                                      std::pair{"outline.ttf", OutlineEdition(characters, forms)}}) {
    SCOPED_TRACE(name);
    CTtfBuilder builder;
    builder.Prepare(edition);
    const std::uint8_t rows[24] = {0xFF, 0xFF};
    ASSERT_TRUE(builder.AddGlyph(0x41, rows));
    ASSERT_TRUE(builder.WriteFile(m_work + "/" + name));
    ProgramEnd install = Cli({"install", name});
    ASSERT_EQ(install.exitStatus, 0) << install.err;
    EXPECT_EQ(install.err, "");
    EXPECT_EQ(ListedFiles(), m_home + "/.local/share/fonts/" + name + "\n");
    ProgramEnd remove = Cli({"install", "--remove", name});
    ASSERT_EQ(remove.exitStatus, 0) << remove.err;
    EXPECT_EQ(ListedFiles(), "");
    EXPECT_FALSE(fs::exists(m_home + "/.local/share/fonts/" + name));
  }
}

TEST_F(InstallCommandTest, TheDropInIsWhatLetsFontconfigOfferTheBitmapFace) {
  ASSERT_EQ(Cli({"install"}).exitStatus, 0);
  ASSERT_EQ(ListedFiles(), InstalledFont() + "\n");
  fs::remove(DropIn());
  EXPECT_EQ(ListedFiles(), "");
}

TEST_F(InstallCommandTest, XdgFoldersAreWhereFontconfigLooks) {
  m_environment["XDG_DATA_HOME"] = m_scratch / "data";
  m_environment["XDG_CONFIG_HOME"] = m_scratch / "config";
  ProgramEnd install = Cli({"install", "zelmio12.ttf"});
  ASSERT_EQ(install.exitStatus, 0) << install.err;
  EXPECT_TRUE(SameFile(m_scratch / "data/fonts/zelmio12.ttf", m_font));
  EXPECT_TRUE(fs::exists(m_scratch / "config/fontconfig/conf.d/70-zelmio-12.conf"));
  EXPECT_EQ(ListedFiles(), m_scratch / "data/fonts/zelmio12.ttf" + "\n");
  ASSERT_EQ(Cli({"install", "--remove"}).exitStatus, 0);
  EXPECT_FALSE(fs::exists(m_scratch / "data/fonts/zelmio12.ttf"));
  EXPECT_EQ(ListedFiles(), "");
}

// fontconfig reads an empty or relative value from the current folder, the
// XDG rules ignore it: no folder would be the one fontconfig searches.
TEST_F(InstallCommandTest, EmptyOrRelativeXdgFoldersAreRefused) {
  struct Case {
    const char* variable;
    std::string value;
  };
  const Case cases[] = {{"XDG_DATA_HOME", "data"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "config"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variable << "='" << c.value << "'");
    m_environment["XDG_DATA_HOME"] = std::nullopt;
    m_environment["XDG_CONFIG_HOME"] = std::nullopt;
    m_environment[c.variable] = c.value;
    ProgramEnd install = Cli({"install"});
    EXPECT_EQ(install.exitStatus, 2);
    EXPECT_EQ(install.err, std::string("pellorin-cli: ") + c.variable + " is '" + c.value +
                               "', not an absolute folder: set it to one, or unset it\n");
    EXPECT_TRUE(fs::is_empty(m_home));
    EXPECT_EQ(FolderEntries(m_work), std::set<std::string>{"zelmio12.ttf"});
  }
}

TEST_F(InstallCommandTest, AnExistingFileIsReplacedByRenameNeverWrittenInto) {
  const std::string fonts = m_home + "/.local/share/fonts";
  fs::create_directories(fonts);
  // The installed name is a second link to a file of other bytes, an
  // earlier font of ours (a foreign file there is refused): writing into it
  // would change that file too.
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}};
  CTtfBuilder builder;
  builder.Prepare(UnicodeEdition(characters, SjisX0213VerticalForms()));
  const std::string other = m_scratch / "other.ttf";
  ASSERT_TRUE(builder.WriteFile(other));
  const std::string otherBytes = ReadFileText(other);
  ASSERT_NE(otherBytes, ReadFileText(m_font));
  fs::create_hard_link(other, InstalledFont());

  ProgramEnd install = Cli({"install"});
  ASSERT_EQ(install.exitStatus, 0) << install.err;
  EXPECT_TRUE(ReadFileText(other) == otherBytes);
  EXPECT_TRUE(SameFile(InstalledFont(), m_font));
  EXPECT_EQ(fs::hard_link_count(other), 1u);
  // Nothing else is left in the folder (no temporary file).
  EXPECT_EQ(FolderEntries(fonts), std::set<std::string>{"zelmio12.ttf"});

  // Installing the installed file over itself keeps it whole.
  ProgramEnd again = Cli({"install", InstalledFont()});
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_TRUE(SameFile(InstalledFont(), m_font));
}

// A file that is no font of pellorin's is refused; missing files, folders
// and the command line's problems are in the one table of ExitStatusTest.
TEST_F(InstallCommandTest, ForeignFilesAreRefusedAndNothingIsCopied) {
  m_scratch.Write("work/notes.ttf", "not a font at all\n");
  // A TrueType font that another project made.
  const std::string foreign = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  ASSERT_TRUE(fs::exists(foreign)) << "fonts-ipafont-gothic is not installed";
  struct Case {
    std::string font;
    std::string error;
  };
  const Case cases[] = {
      {"notes.ttf",
       "pellorin-cli: notes.ttf is not a font made by pellorin (a Zelmio-12 bitmap TrueType file)\n"},
      {foreign,
       "pellorin-cli: " + foreign + " is not a font made by pellorin (a Zelmio-12 bitmap TrueType file)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    ProgramEnd install = Cli({"install", c.font});
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_EQ(install.err, c.error);
    EXPECT_EQ(install.out, "");
    EXPECT_TRUE(fs::is_empty(m_home)) << "something was written";
  }
}

// What is not a regular file, or is far larger than any font of ours, is
// refused before FreeType opens it (a FIFO would hold the open for good).
TEST_F(InstallCommandTest, OnlyRegularFilesOfAFontsSizeAreTaken) {
  ASSERT_EQ(::mkfifo((m_work + "/fifo.ttf").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", m_work + "/null.ttf");
  // Our font at its start, and then a gigabyte of nothing (a sparse file).
  fs::copy_file(m_font, m_work + "/huge.ttf");
  fs::resize_file(m_work + "/huge.ttf", std::uintmax_t{1} << 30);
  struct Case {
    std::string font;
    std::string error;
  };
  const Case cases[] = {
      {"fifo.ttf", "pellorin-cli: cannot read fifo.ttf: it is not a regular file\n"},
      {"null.ttf", "pellorin-cli: cannot read null.ttf: it is not a regular file\n"},
      {"huge.ttf", "pellorin-cli: huge.ttf is not a font made by pellorin (over 64 MiB)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    ProgramEnd install = Cli({"install", c.font});
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_EQ(install.err, c.error);
    EXPECT_EQ(install.out, "");
    EXPECT_TRUE(fs::is_empty(m_home)) << "something was written";
  }
}

// A file of the font's name in the fonts folder that install did not write
// is someone else's: kept, as --remove keeps it, unless --force.
TEST_F(InstallCommandTest, AForeignFileOfTheSameNameIsReplacedOnlyWithForce) {
  const std::string fonts = m_home + "/.local/share/fonts";
  fs::create_directories(fonts);
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {"someone else's file", [&] { m_scratch.Write("home/.local/share/fonts/zelmio12.ttf", "theirs\n"); },
       InstalledFont() + " is not a font made by pellorin (a Zelmio-12 bitmap TrueType file)"},
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", InstalledFont()); },
       "cannot read " + InstalledFont() + ": it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(InstalledFont());
    c.plant();
    ProgramEnd install = Cli({"install"});
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_EQ(install.err,
              "pellorin-cli: not replacing " + InstalledFont() + ": " + c.reason + "; --force replaces it\n");
    EXPECT_EQ(install.out, "");
    EXPECT_FALSE(fs::exists(DropIn()));
    fs::remove(DropIn());
  }
  // Forced, the file goes where any output of ours goes: in its place.
  fs::remove(InstalledFont());
  m_scratch.Write("home/.local/share/fonts/zelmio12.ttf", "theirs\n");
  ProgramEnd forced = Cli({"install", "--force"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_TRUE(SameFile(InstalledFont(), m_font));
}

TEST_F(InstallCommandTest, RemoveLeavesFilesThatInstallDidNotWrite) {
  const std::string fonts = m_home + "/.local/share/fonts";
  fs::create_directories(fonts);
  m_scratch.Write("home/.local/share/fonts/zelmio12.ttf", "someone else's file\n");
  ProgramEnd remove = Cli({"install", "--remove"});
  EXPECT_EQ(remove.exitStatus, 1);
  EXPECT_NE(remove.err.find("not removing " + InstalledFont()), std::string::npos) << remove.err;
  EXPECT_EQ(ReadFileText(InstalledFont()), "someone else's file\n");

  fs::remove(InstalledFont());
  fs::create_directories(m_home + "/.config/fontconfig/conf.d");
  m_scratch.Write("home/.config/fontconfig/conf.d/70-zelmio-12.conf", "<fontconfig/>\n");
  remove = Cli({"install", "--remove"});
  EXPECT_EQ(remove.exitStatus, 1);
  EXPECT_EQ(remove.err,
            "pellorin-cli: not removing " + DropIn() + ": it is not the file that install writes\n");
  EXPECT_EQ(ReadFileText(DropIn()), "<fontconfig/>\n");
}

TEST_F(InstallCommandTest, AHomeThatCannotBeWrittenGivesExitTwoAndWritesNothing) {
  // A home that its user may read but not write, and a font anyone may read.
  fs::permissions(m_home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(m_work, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(m_font, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  ProgramEnd install = Cli({"install"}, /*asNobody=*/true);
  EXPECT_EQ(install.exitStatus, 2) << install.err;
  EXPECT_EQ(install.err, "pellorin-cli: cannot create " + m_home + "/.local: Permission denied\n");
  EXPECT_TRUE(fs::is_empty(m_home));

  // A font that may not be read is an input failure, named as such.
  fs::permissions(m_font, fs::perms::none);
  install = Cli({"install"}, /*asNobody=*/true);
  EXPECT_EQ(install.exitStatus, 1);
  EXPECT_EQ(install.err, "pellorin-cli: cannot read zelmio12.ttf: Permission denied\n");
  fs::permissions(m_home, fs::perms::owner_all);
}

}  // namespace
