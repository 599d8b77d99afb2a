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
#include "UserFontconfig.h"
#include "app/charset/SjisVerticalForms.h"
#include "app/install/FontInstaller.h"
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

// The Unicode edition, with one glyph: installed without the warning about
// a font that programs will not use.
std::string WriteUnicodeFont(const std::string& path) {
  const UnicodeCharacter characters[] = {{0x41, U'A', 0}};
  CTtfBuilder builder;
  builder.Prepare(UnicodeEdition(characters, SjisX0213VerticalForms()));
  const std::uint8_t rows[24] = {0xFF, 0xFF};
  EXPECT_TRUE(builder.AddGlyph(0x41, rows));
  EXPECT_TRUE(builder.WriteFile(path));
  return path;
}

// What a run printed on standard error, without the lines that fontconfig
// itself prints about a configuration file it cannot parse.
std::string OurLines(const std::string& err) {
  std::string ours;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 11, "Fontconfig ") != 0) ours += err.substr(at, end - at);
    at = end;
  }
  return ours;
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
    m_config = m_scratch.Write("fonts.conf", cli_test::UserFontconfig(m_scratch / "cache"));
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

  // The files of the faces named Zelmio-12 that fontconfig lists, one a
  // line, in the order of their names (fontconfig's own order is none).
  std::string ListedFiles() {
    ProgramEnd list = child_test::RunProgram({"fc-list", "--format", "%{file}\\n", "Zelmio\\-12"},
                                             ProgramSetting{.folder = m_work, .environment = m_environment});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    std::set<std::string> files;
    for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1) {
      files.insert(list.out.substr(at, end - at));
    }
    std::string lines;
    for (const std::string& file : files) lines += file + "\n";
    return lines;
  }

  std::string FontsFolder() const { return m_home + "/.local/share/fonts"; }
  std::string InstalledFont() const { return FontsFolder() + "/zelmio12.ttf"; }
  std::string DropIn() const { return m_home + "/.config/fontconfig/conf.d/70-zelmio-12.conf"; }

  // The font and the drop-in as install leaves them, each only when asked
  // for, in a home that holds nothing else.
  void PlaceInstalled(bool font, bool dropIn) {
    fs::remove_all(m_home);
    fs::create_directories(FontsFolder());
    fs::create_directories(fs::path(DropIn()).parent_path());
    if (font) fs::copy_file(m_font, InstalledFont());
    if (dropIn) WriteWholeFile(DropIn(), FontConfigDropIn());
  }

  // What is at the drop-in's name: where a link points, or what a file holds.
  std::string DropInThere() const {
    if (fs::is_symlink(DropIn())) return "a link to " + fs::read_symlink(DropIn()).string();
    return fs::exists(DropIn()) ? ReadFileText(DropIn()) : "nothing";
  }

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
  EXPECT_EQ(remove.out, "removed " + InstalledFont() + "\nremoved " + DropIn() + "\n");
  EXPECT_FALSE(fs::exists(InstalledFont()));
  EXPECT_FALSE(fs::exists(DropIn()));
  EXPECT_EQ(ListedFiles(), "");

  // The end asked for is there already: said so, and done.
  ProgramEnd again = Cli({"install", "--remove"});
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_EQ(again.out, "nothing to remove: " + InstalledFont() + " is not installed\n");
  EXPECT_EQ(again.err, "");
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
       "pellorin-cli: notes.ttf is not a font made by pellorin (a Zelmio bitmap TrueType file that convert "
       "or merge writes)\n"},
      {foreign,
       "pellorin-cli: " + foreign +
           " is not a font made by pellorin (a Zelmio bitmap TrueType file that convert or merge writes)\n"},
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
// is someone else's: kept, as --remove keeps it, unless --force. A link is
// never written through, even to a font of ours: --force replaces the link.
TEST_F(InstallCommandTest, AForeignFileOrALinkOfTheSameNameIsReplacedOnlyWithForce) {
  const std::string ourFontElsewhere = WriteUnicodeFont(m_scratch / "elsewhere.ttf");
  const std::string elsewhereBytes = ReadFileText(ourFontElsewhere);
  const std::string aLink =
      "it is a symbolic link, which install never writes through; --force replaces the link itself";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {"someone else's file", [&] { WriteWholeFile(InstalledFont(), "theirs\n"); },
       InstalledFont() + " is not a font made by pellorin (a Zelmio bitmap TrueType file that convert or "
                         "merge writes); --force replaces it"},
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", InstalledFont()); }, aLink},
      {"a link to a font of ours elsewhere", [&] { fs::create_symlink(ourFontElsewhere, InstalledFont()); },
       aLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(false, false);
    c.plant();
    ProgramEnd install = Cli({"install"});
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_EQ(install.err, "pellorin-cli: not replacing " + InstalledFont() + ": " + c.reason + "\n");
    EXPECT_EQ(install.out, "");
    EXPECT_FALSE(fs::exists(DropIn()));

    // Forced, the thing at the name is replaced by the font, whatever a link
    // pointed at stays as it was, and fontconfig offers the face.
    ProgramEnd forced = Cli({"install", "--force"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_EQ(forced.out, "installed " + InstalledFont() + "\naccepted by " + DropIn() + "\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(InstalledFont())));
    EXPECT_TRUE(SameFile(InstalledFont(), m_font));
    EXPECT_TRUE(ReadFileText(ourFontElsewhere) == elsewhereBytes);
    EXPECT_EQ(ListedFiles(), InstalledFont() + "\n");
  }
}

TEST_F(InstallCommandTest, RemoveLeavesFilesThatInstallDidNotWrite) {
  const std::string ourFontElsewhere = WriteUnicodeFont(m_scratch / "elsewhere.ttf");
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {"someone else's file", [&] { WriteWholeFile(InstalledFont(), "someone else's file\n"); },
       InstalledFont() +
           " is not a font made by pellorin (a Zelmio bitmap TrueType file that convert or merge writes)"},
      {"a link to a font of ours elsewhere", [&] { fs::create_symlink(ourFontElsewhere, InstalledFont()); },
       "it is a symbolic link, which install never makes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(false, true);
    c.plant();
    const std::string there = fs::is_symlink(InstalledFont()) ? fs::read_symlink(InstalledFont()).string()
                                                              : ReadFileText(InstalledFont());
    ProgramEnd remove = Cli({"install", "--remove"});
    EXPECT_EQ(remove.exitStatus, 1);
    EXPECT_EQ(remove.err, "pellorin-cli: not removing " + InstalledFont() + ": " + c.reason + "\n");
    EXPECT_EQ(remove.out, "");
    EXPECT_EQ(fs::is_symlink(InstalledFont()) ? fs::read_symlink(InstalledFont()).string()
                                              : ReadFileText(InstalledFont()),
              there);
    // Nothing is removed when one thing is refused.
    EXPECT_EQ(DropInThere(), FontConfigDropIn());
  }
}

// The drop-in is one file for all our fonts: it accepts every face of the
// family. Taking it away with one of them would hide the others.
TEST_F(InstallCommandTest, TheDropInStaysWhileFontconfigOffersAnotherFontOfOurs) {
  WriteUnicodeFont(m_work + "/unicode.ttf");
  const std::string installedUnicode = FontsFolder() + "/unicode.ttf";
  struct Case {
    const char* what;
    std::string first, firstInstalled, last, lastInstalled;
  };
  const Case cases[] = {
      {"the default font first", "zelmio12.ttf", InstalledFont(), "unicode.ttf", installedUnicode},
      {"the Unicode edition first", "unicode.ttf", installedUnicode, "zelmio12.ttf", InstalledFont()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(true, true);
    fs::copy_file(m_work + "/unicode.ttf", installedUnicode);
    ASSERT_EQ(ListedFiles(), installedUnicode + "\n" + InstalledFont() + "\n");

    ProgramEnd first = Cli({"install", "--remove", c.first});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, "removed " + c.firstInstalled + "\nkept " + DropIn() + ": fontconfig still offers " +
                             c.lastInstalled + " through it\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(DropInThere(), FontConfigDropIn());
    EXPECT_EQ(ListedFiles(), c.lastInstalled + "\n");

    ProgramEnd last = Cli({"install", "--remove", c.last});
    ASSERT_EQ(last.exitStatus, 0) << last.err;
    EXPECT_EQ(last.out, "removed " + c.lastInstalled + "\nremoved " + DropIn() + "\n");
    EXPECT_EQ(DropInThere(), "nothing");
    EXPECT_EQ(ListedFiles(), "");
  }
}

// --remove names each file that it took away, and only those.
TEST_F(InstallCommandTest, RemoveTellsWhatItRemovedAndNothingElse) {
  struct Case {
    const char* what;
    bool font;
    bool dropIn;
    std::string out;
  };
  const Case cases[] = {
      {"both", true, true, "removed " + InstalledFont() + "\nremoved " + DropIn() + "\n"},
      {"the font alone", true, false, "removed " + InstalledFont() + "\n"},
      {"the drop-in alone", false, true, "removed " + DropIn() + "\n"},
      {"neither", false, false, "nothing to remove: " + InstalledFont() + " is not installed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(c.font, c.dropIn);
    ProgramEnd remove = Cli({"install", "--remove"});
    EXPECT_EQ(remove.exitStatus, 0);
    EXPECT_EQ(remove.out, c.out);
    EXPECT_EQ(remove.err, "");
    EXPECT_FALSE(fs::exists(InstalledFont()));
    EXPECT_EQ(DropInThere(), "nothing");
  }
}

// A drop-in that is not the file install writes is the user's, edited or
// put there as a link: install and --remove keep it and say so in one line.
// The install is done when fontconfig offers the face all the same.
TEST_F(InstallCommandTest, ADropInTheUserChangedIsKeptAndSaidSo) {
  const std::string unicode = WriteUnicodeFont(m_work + "/unicode.ttf");
  const std::string installed = FontsFolder() + "/unicode.ttf";
  std::string edited = FontConfigDropIn();
  edited.insert(edited.find("</fontconfig>"), "  <!-- the user's own line -->\n");
  const std::string usersCopy = m_scratch.Write("users-70-zelmio-12.conf", FontConfigDropIn());
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool offered;  // whether fontconfig still offers the face through it
  };
  const Case cases[] = {
      {"our text with a line of the user's", [&] { WriteWholeFile(DropIn(), edited); }, true},
      {"a link to the user's copy of our text", [&] { fs::create_symlink(usersCopy, DropIn()); }, true},
      {"a file of the user's that accepts nothing", [&] { WriteWholeFile(DropIn(), "<fontconfig/>\n"); },
       false},
      {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", DropIn()); }, false},
  };
  const std::string kept =
      "pellorin-cli: warning: kept " + DropIn() + " as it is: it is not the file that install writes\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(false, false);
    c.plant();
    const std::string before = DropInThere();

    ProgramEnd install = Cli({"install", "unicode.ttf"});
    if (c.offered) {
      EXPECT_EQ(install.exitStatus, 0) << install.err;
      EXPECT_EQ(install.out, "installed " + installed + "\n");
      EXPECT_EQ(OurLines(install.err), kept);
      EXPECT_EQ(ListedFiles(), installed + "\n");
    } else {
      // Nothing that programs can use: no "installed", and exit 2. The copy
      // stays for --remove to take away.
      EXPECT_EQ(install.exitStatus, 2);
      EXPECT_EQ(install.out, "");
      EXPECT_EQ(OurLines(install.err), "pellorin-cli: " + installed +
                                           " is in place, but fontconfig does not offer it: " + DropIn() +
                                           ", which install did not write, does not accept it\n");
      EXPECT_EQ(ListedFiles(), "");
      EXPECT_TRUE(SameFile(installed, unicode));
    }
    EXPECT_EQ(DropInThere(), before);

    ProgramEnd remove = Cli({"install", "--remove", "unicode.ttf"});
    EXPECT_EQ(remove.exitStatus, 0) << remove.err;
    EXPECT_EQ(remove.out, "removed " + installed + "\n");
    EXPECT_EQ(OurLines(remove.err), kept);
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_EQ(DropInThere(), before);
    EXPECT_EQ(ReadFileText(usersCopy), FontConfigDropIn());
  }
}

// The copy is done only when fontconfig, configured as the user's programs
// see it, offers the face; otherwise the reason is named and the exit is 2.
TEST_F(InstallCommandTest, InstallIsDoneOnlyWhenFontconfigOffersTheFace) {
  WriteUnicodeFont(m_work + "/unicode.ttf");
  const std::string installed = FontsFolder() + "/unicode.ttf";
  struct Case {
    const char* what;
    cli_test::UserFontconfigLayout layout;
    std::string reason;
  };
  const Case cases[] = {
      {"a configuration without the user's fonts folder",
       {.looksInUserFonts = false},
       "it does not look in " + FontsFolder()},
      {"a configuration that does not read the user's conf.d",
       {.readsUserConfD = false},
       "it does not read " + DropIn()},
      {"a rule that names the face otherwise",
       {.moreRules = "  <match target=\"scan\"><test name=\"family\"><string>Zelmio-12</string></test>\n"
                     "    <edit name=\"family\" mode=\"assign\"><string>Other</string></edit></match>\n"},
       "a rule of its configuration hides it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(false, false);
    WriteWholeFile(m_config, cli_test::UserFontconfig(m_scratch / "cache", c.layout));
    ProgramEnd install = Cli({"install", "unicode.ttf"});
    EXPECT_EQ(install.exitStatus, 2);
    EXPECT_EQ(install.out, "");
    EXPECT_EQ(install.err, "pellorin-cli: " + installed +
                               " is in place, but fontconfig does not offer it: " + c.reason + "\n");
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_EQ(DropInThere(), FontConfigDropIn());
  }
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
