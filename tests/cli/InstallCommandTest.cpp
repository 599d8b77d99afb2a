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
#include "RenamedFont.h"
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

// Files one a line, in the order of their names.
std::string Lines(std::set<std::string> files) {
  std::string lines;
  for (const std::string& file : files) lines += file + "\n";
  return lines;
}

// Fonts as their users make them, by the built pellorin-cli: Debian's efont
// fonts of 12 and 16 pixels split into the converter's inputs; the 16-dot
// font in each edition; and the 12-dot and 16-dot fonts merged, in the
// Unicode and in the default edition. Made once, in a folder of their own;
// `failure` says which step failed.
struct MadeFonts {
  std::string folder;
  std::string failure;
};

const MadeFonts& Made() {
  static const ScratchDir scratch;
  static const MadeFonts made = [] {
    MadeFonts fonts{scratch.Path().string(), ""};
    struct Step {
      const char* folder;
      std::vector<std::string> arguments;
    };
    const Step steps[] = {
        {"12", {"split", "/usr/share/fonts/X11/misc/b12.pcf.gz"}},
        {"12", {"convert", "-q", "-o", "../zelmio12.ttf"}},
        {"12", {"convert", "-q", "--unicode", "-o", "../zelmio12-unicode.ttf"}},
        {"16", {"split", "/usr/share/fonts/X11/misc/b16.pcf.gz"}},
        {"16", {"convert", "-q", "--size", "16", "-o", "../zelmio16.ttf"}},
        {"16", {"convert", "-q", "--size", "16", "--unicode", "-o", "../zelmio16-unicode.ttf"}},
        {"16", {"convert", "-q", "--size", "16", "--outline", "-o", "../zelmio16-outline.ttf"}},
        {".", {"merge", "zelmio12-unicode.ttf", "zelmio16-unicode.ttf", "-o", "zelmio-unicode.ttf"}},
        {".", {"merge", "zelmio16.ttf", "zelmio12.ttf", "-o", "zelmio.ttf"}},
    };
    for (const Step& step : steps) {
      const fs::path folder = scratch.Path() / step.folder;
      fs::create_directories(folder);
      const ProgramEnd end = cli_test::RunCli(step.arguments, folder.string());
      if (end.exitStatus != 0) {
        fonts.failure = step.arguments[0] + " in " + step.folder + " failed: " + end.err;
        break;
      }
    }
    return fonts;
  }();
  return made;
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

  // A font of Made() beside the default one, under its own name; the test
  // fails when it could not be made (efont is one of the packages the tests
  // need).
  std::string UseMade(const std::string& name) {
    EXPECT_EQ(Made().failure, "");
    std::error_code failure;
    fs::copy_file(Made().folder + "/" + name, m_work + "/" + name, fs::copy_options::overwrite_existing,
                  failure);
    EXPECT_FALSE(failure) << name << ": " << failure.message();
    return name;
  }

  ProgramEnd Cli(const std::vector<std::string>& arguments, bool asNobody = false) {
    return cli_test::RunCli(
        arguments, ProgramSetting{.folder = m_work, .environment = m_environment, .asNobody = asNobody});
  }

  // The files of the faces of these families that fontconfig lists, one a
  // line, in the order of their names (fontconfig's own order is none).
  std::string ListedFiles(const std::vector<std::string>& families = {"Zelmio-12"}) {
    std::set<std::string> files;
    for (const std::string& family : families) {
      // fc-list reads a pattern, in which '-' begins the size.
      std::string pattern;
      for (char c : family) pattern += c == '-' ? std::string("\\-") : std::string(1, c);
      ProgramEnd list =
          child_test::RunProgram({"fc-list", "--format", "%{file}\\n", pattern},
                                 ProgramSetting{.folder = m_work, .environment = m_environment});
      EXPECT_EQ(list.exitStatus, 0) << list.err;
      for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1) {
        files.insert(list.out.substr(at, end - at));
      }
    }
    return Lines(files);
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

// Every font that convert and merge make, as they make it, is installed,
// and fontconfig offers it under its own family: the one drop-in accepts
// them all.
TEST_F(InstallCommandTest, EveryFontThatConvertAndMergeMakeIsOfferedUnderItsFamily) {
  const std::string noUnicodeMap =
      " has no Unicode character map: most programs will not use it; convert with --unicode\n";
  struct Case {
    std::string font;
    std::string family;
    bool mapsUnicode;
  };
  const Case cases[] = {
      {"zelmio16.ttf", "Zelmio-16", false},
      {"zelmio16-unicode.ttf", "Zelmio-16", true},
      {"zelmio16-outline.ttf", "Zelmio-16", true},
      {"zelmio-unicode.ttf", "Zelmio", true},
      {"zelmio.ttf", "Zelmio", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    PlaceInstalled(false, false);
    UseMade(c.font);
    const std::string installed = FontsFolder() + "/" + c.font;
    ProgramEnd install = Cli({"install", c.font});
    ASSERT_EQ(install.exitStatus, 0) << install.err;
    EXPECT_EQ(install.out, "installed " + installed + "\naccepted by " + DropIn() + "\n");
    EXPECT_EQ(install.err, c.mapsUnicode ? "" : "pellorin-cli: warning: " + c.font + noUnicodeMap);
    EXPECT_TRUE(SameFile(installed, m_work + "/" + c.font));
    EXPECT_EQ(DropInThere(), FontConfigDropIn());
    EXPECT_EQ(ListedFiles({c.family}), installed + "\n");

    ProgramEnd remove = Cli({"install", "--remove", c.font});
    ASSERT_EQ(remove.exitStatus, 0) << remove.err;
    EXPECT_EQ(remove.out, "removed " + installed + "\nremoved " + DropIn() + "\n");
    EXPECT_EQ(ListedFiles({c.family}), "");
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

// A file that is no font of pellorin's is refused, and so is one of ours
// renamed: a family of ours bears it, but not with the unique identifier of
// that font; missing files, folders and the command line's problems are in
// the one table of ExitStatusTest.
TEST_F(InstallCommandTest, ForeignFilesAreRefusedAndNothingIsCopied) {
  m_scratch.Write("work/notes.ttf", "not a font at all\n");
  // A TrueType font that another project made.
  const std::string foreign = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  ASSERT_TRUE(fs::exists(foreign)) << "fonts-ipafont-gothic is not installed";
  struct Renamed {
    std::string font;
    std::string from;
    std::vector<std::pair<std::string, std::string>> replacements;
    std::string family;  // as fontconfig reads it
  };
  const Renamed renamed[] = {
      // A size that convert does not make, named as the rules would name it.
      {"zelmio13.ttf", "zelmio16.ttf", {{"Zelmio-16", "Zelmio-13"}, {"16dot", "13dot"}}, "Zelmio-13"},
      // Another's unique identifier, under the family of ours.
      {"other16.ttf",
       "zelmio16.ttf",
       {{"Zelmio:16dot:ShiftJIS-X0213", "Zelmio:16dot:ShiftJIS-X0208"}},
       "Zelmio-16"},
      {"other.ttf", "zelmio.ttf", {{"Zelmio:ShiftJIS-X0213", "Zelmio:ShiftJIS-X0208"}}, "Zelmio"},
      // The family of one font of ours with the identifier of another.
      {"mixed16.ttf", "zelmio16.ttf", {{"Zelmio:16dot", "Zelmio:12dot"}}, "Zelmio-16"},
  };
  std::vector<std::string> fonts = {"notes.ttf", foreign};
  for (const Renamed& r : renamed) {
    cli_test::WriteRenamedFont(m_work + "/" + UseMade(r.from), m_work + "/" + r.font, r.replacements);
    ProgramEnd scan = child_test::RunProgram({"fc-scan", "--format", "%{family}", r.font},
                                             ProgramSetting{.folder = m_work, .environment = m_environment});
    EXPECT_EQ(scan.out, r.family) << r.font << ": " << scan.err;
    fonts.push_back(r.font);
  }
  for (const std::string& font : fonts) {
    SCOPED_TRACE(font);
    ProgramEnd install = Cli({"install", font});
    EXPECT_EQ(install.exitStatus, 1);
    EXPECT_EQ(install.err, "pellorin-cli: " + font +
                               " is not a font made by pellorin (a Zelmio bitmap TrueType file that convert "
                               "or merge writes)\n");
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

// The drop-in accepts every family of ours, so that fonts of several sizes
// installed side by side, each by install, share it until the last goes:
// removing the first asks fontconfig for the other's family too.
TEST_F(InstallCommandTest, FontsOfSeveralSizesInstalledSideBySideShareTheDropIn) {
  UseMade("zelmio16.ttf");
  UseMade("zelmio-unicode.ttf");
  const std::vector<std::string> families = {"Zelmio-12", "Zelmio-16", "Zelmio"};
  struct Case {
    std::string first, last;  // installed and removed in this order
  };
  const Case cases[] = {
      {"zelmio12.ttf", "zelmio16.ttf"},
      {"zelmio16.ttf", "zelmio-unicode.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " then " + c.last);
    PlaceInstalled(false, false);
    const std::string first = FontsFolder() + "/" + c.first;
    const std::string last = FontsFolder() + "/" + c.last;
    // The second install finds the drop-in its own, and writes it again.
    for (const std::string& installed : {first, last}) {
      ProgramEnd install = Cli({"install", fs::path(installed).filename().string()});
      ASSERT_EQ(install.exitStatus, 0) << install.err;
      EXPECT_EQ(install.out, "installed " + installed + "\naccepted by " + DropIn() + "\n");
    }
    EXPECT_EQ(DropInThere(), FontConfigDropIn());
    ASSERT_EQ(ListedFiles(families), Lines({first, last}));

    ProgramEnd removeFirst = Cli({"install", "--remove", c.first});
    ASSERT_EQ(removeFirst.exitStatus, 0) << removeFirst.err;
    EXPECT_EQ(removeFirst.out, "removed " + first + "\nkept " + DropIn() + ": fontconfig still offers " +
                                   last + " through it\n");
    EXPECT_EQ(removeFirst.err, "");
    EXPECT_EQ(DropInThere(), FontConfigDropIn());
    EXPECT_EQ(ListedFiles(families), last + "\n");

    ProgramEnd removeLast = Cli({"install", "--remove", c.last});
    ASSERT_EQ(removeLast.exitStatus, 0) << removeLast.err;
    EXPECT_EQ(removeLast.out, "removed " + last + "\nremoved " + DropIn() + "\n");
    EXPECT_EQ(DropInThere(), "nothing");
    EXPECT_EQ(ListedFiles(families), "");
  }
}

// The drop-in that install wrote when it took the 12-dot font alone is
// install's own: install replaces it by the one that accepts every size,
// and --remove takes it away with the last face of ours, or keeps it while
// another is offered through it.
TEST_F(InstallCommandTest, TheTwelveDotOnlyDropInOfEarlierInstallsIsInstallsOwn) {
  UseMade("zelmio16-unicode.ttf");
  WriteUnicodeFont(m_work + "/unicode.ttf");
  const std::string installed16 = FontsFolder() + "/zelmio16-unicode.ttf";
  const std::string installedUnicode = FontsFolder() + "/unicode.ttf";
  struct Case {
    const char* what;
    std::vector<std::string> installedBefore;  // beside the drop-in
    std::vector<std::string> arguments;
    std::string out;
    std::string dropInAfter;
    std::string listedAfter;  // of Zelmio-12 and Zelmio-16
  };
  const Case cases[] = {
      {"install of a 16-dot font, which it does not accept",
       {},
       {"install", "zelmio16-unicode.ttf"},
       "installed " + installed16 + "\naccepted by " + DropIn() + "\n",
       FontConfigDropIn(),
       installed16 + "\n"},
      {"--remove of the last font",
       {"zelmio12.ttf"},
       {"install", "--remove"},
       "removed " + InstalledFont() + "\nremoved " + DropIn() + "\n",
       "nothing",
       ""},
      {"--remove of one of two fonts",
       {"zelmio12.ttf", "unicode.ttf"},
       {"install", "--remove"},
       "removed " + InstalledFont() + "\nkept " + DropIn() + ": fontconfig still offers " + installedUnicode +
           " through it\n",
       cli_test::TwelveDotOnlyDropIn,
       installedUnicode + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceInstalled(false, false);
    WriteWholeFile(DropIn(), cli_test::TwelveDotOnlyDropIn);
    for (const std::string& font : c.installedBefore)
      fs::copy_file(m_work + "/" + font, FontsFolder() + "/" + font);
    ProgramEnd run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(DropInThere(), c.dropInAfter);
    EXPECT_EQ(ListedFiles({"Zelmio-12", "Zelmio-16"}), c.listedAfter);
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
