// pellorin-cli's one table of exit statuses, run as a process over every
// subcommand and the program itself: 0 done, 1 an input could not be used, 2
// an output could not be written, 64 a bad command line (or an output that
// is one of the inputs); of several, 64 wins over 2 and 2 over 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../app/ConversionFixtures.h"
#include "CliProcess.h"
#include "RenamedFont.h"
#include "UserFontconfig.h"
#include "app/install/FontInstaller.h"
#include "cli/ExitStatus.h"
#include "res/Version.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/KnownGlyphFont.h"
#include "tests/support/ScratchDir.h"
#include "ttf/TtfBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace conversion_test;
using cli_test::CliResult;
using cli_test::RunCli;
using What = CFileException::What;

// The table itself: each kind of failure has its status, and of several the
// highest-ranked wins, whatever their order.
TEST(ExitStatusTable, EachKindItsStatusAndTheWorstWins) {
  // The expected values are plain numbers here, while the rows of the big table use names such as
  // ExitUsage. These three checks therefore hold the values a shell really sees.
  EXPECT_EQ(ExitStatusOf(What::input), 1);
  EXPECT_EQ(ExitStatusOf(What::output), 2);
  EXPECT_EQ(ExitStatusOf(What::request), 64);
  // The failures go into the collector in the order of `met`. That is why input with output
  // appears both ways round, with 2 expected each time.
  struct Case {
    std::vector<What> met;
    int status;
  };
  // The rows with request ahead of something else are the telling ones. For request then input, a
  // collector that kept the last failure would answer 1, and for input, request, output it would
  // answer 2. Both must stay at 64. The row with no failure at all must give 0.
  const Case cases[] = {
      {{}, 0},
      {{What::input}, 1},
      {{What::input, What::input}, 1},
      {{What::output}, 2},
      {{What::input, What::output}, 2},
      {{What::output, What::input}, 2},
      {{What::request}, 64},
      {{What::input, What::request, What::output}, 64},
      {{What::request, What::input}, 64},
  };
  for (const Case& c : cases) {
    // A fresh collector for each row, because Add builds on what was met before. A shared one
    // would carry the 2 of an earlier row into the rows after it.
    CExitStatus status;
    for (What what : c.met) status.Add(what);
    EXPECT_EQ(status.Value(), c.status) << c.met.size() << " failures";
  }
}

// What one stream of the program must hold: `start` at its start, then each
// piece in this order; with `whole`, nothing but `start`.
struct StreamText {
  // Compared from the first byte of the stream. An empty start matches any stream unless `whole`
  // is set, and Holds relies on that.
  std::string start;
  // Looked for one after the other, each from the end of the one before, so their order matters
  // and text between them is free. They are not looked at when `whole` is set.
  std::vector<std::string> pieces;
  bool whole = false;
};

// An empty start with `whole` set means that the stream must not hold a single byte. Holds with no
// pieces would accept any text instead, so it cannot stand in for this.
StreamText Empty() {
  return {"", {}, true};
}
// For texts known to the last character, line end included. Any extra line the program writes
// makes the case fail, so a new warning shows up in these cases first.
StreamText Whole(std::string text) {
  return {std::move(text), {}, true};
}
// Leaves `whole` false, so whatever follows the start is free. The cases that write below /proc/1
// need this: their expected text stops at the opening parenthesis, and the system's reason after
// it is not pinned.
StreamText Begins(std::string start, std::vector<std::string> pieces = {}) {
  return {std::move(start), std::move(pieces)};
}
// For a stream whose first lines do not matter to the case. convert without -q, for one, writes
// its reading lines to standard error before the error line that the case is about.
StreamText Holds(std::vector<std::string> pieces) {
  return {"", std::move(pieces)};
}

// A bad command line names its command and the problem, then the usage.
StreamText BadCommandLine(const std::string& command, const std::string& problem) {
  // The usage is looked for after the problem, so the order of the two is checked as well. For
  // convert with -x the stream must begin "pellorin-cli convert: unknown option '-x'" and hold
  // "usage: pellorin-cli convert" further on. The rest of the problem's line is free, so give as
  // much of the message as the case has to tell apart.
  return Begins("pellorin-cli " + command + ": " + problem, {"usage: pellorin-cli " + command});
}

// Answers an empty string for a match and otherwise a phrase for the first thing that differs. The
// test compares the answer with "", so a failure prints which stream is wrong and which piece it
// lacks, where a bool would only say false.
std::string Mismatch(const std::string& stream, const StreamText& expected, const std::string& actual) {
  if (expected.whole) return actual == expected.start ? "" : stream + " is not the whole text expected; ";
  // compare cuts its length to what `actual` has, so an output shorter than the expected start
  // counts as different and does not throw.
  if (actual.compare(0, expected.start.size(), expected.start) != 0) return stream + " starts otherwise; ";
  // The search for pieces begins behind the start, so a piece cannot be found inside it. With the
  // start "usage: pellorin-cli convert", 27 characters long, the piece "pellorin-cli split" is
  // looked for from offset 27 on.
  std::size_t at = expected.start.size();
  for (const std::string& piece : expected.pieces) {
    at = actual.find(piece, at);
    if (at == std::string::npos) return stream + " lacks \"" + piece + "\"; ";
    // Stepping past the piece keeps the next search from finding the same text again. A piece
    // listed twice must therefore appear twice.
    at += piece.size();
  }
  return "";
}

// Every file (not folder) under `folder`, by its path from there.
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> files;
  // Symbolic links to folders are not entered by this iterator. A link to a file or to /dev/null
  // is not a folder, so it is listed under its own name like a file, and the cases that place
  // links depend on that.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The relative path is worked out from the text alone, without asking the file system, so a
    // link keeps its own name and is not turned into its target. Being relative, the result can be
    // compared with names such as "out/k12-1.bdf" whatever the scratch folder is called.
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

// Where install puts known.ttf when HOME is the scratch folder's home and XDG_DATA_HOME is unset.
// The path has no leading slash on purpose: joining a folder with an absolute path would drop the
// folder and reach outside the scratch folder.
const char InstalledFont[] = "home/.local/share/fonts/known.ttf";
// The matching place for the fontconfig rule, with XDG_CONFIG_HOME unset. The name stays the same
// for a font of any size, as the case that installs u14.ttf expects it too.
const char InstalledDropIn[] = "home/.config/fontconfig/conf.d/70-zelmio-12.conf";

// One run of the program and what it must leave behind. Rows are filled by position, so a row that
// needs a late field writes {} for the optional ones before it: a setUp comes after an empty
// `written` and an empty `environment`. A new field belongs at the end, with a default, or the
// rows after it shift.
struct ExitCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitStatus;
  // Standard error comes before standard output. Both have the same type, so a row with the two
  // swapped still compiles and only fails when it runs.
  StreamText err;
  StreamText out;
  // The files the run leaves that were not there before: for a failure,
  // none, but the font that install copied before fontconfig was asked.
  std::set<std::string> written = {};
  // Changes to the environment of the run, beyond those every run has ("@/"
  // in a value is the scratch folder).
  std::map<std::string, std::optional<std::string>> environment = {};
  // Prepares the folder beyond what every case has.
  std::function<void(const fs::path& folder)> setUp = {};
  // Root is not held back by a folder's permission bits, so the cases that expect "Permission
  // denied" would see the removal succeed if they ran as root.
  bool asNobody = false;  // run as an ordinary user (nobody when the tests run as root)
};

const std::string ConvertUsage = "usage: pellorin-cli convert [--roman F]";
// The version text is a string literal that the preprocessor puts in and the compiler joins with
// its neighbours, so this expectation follows the version header and needs no change when the
// version does.
const std::string Version = "pellorin-cli " PELLORIN_VERSION_TEXT "\n";
// The size is the same when plane 2 is missing, as the case with absent.bdf shows: cells without a
// glyph are left blank and still take their room. A change in the layout of the font changes this
// number.
const std::string FontWritten = "font: zelmio12.ttf: written, 299124 bytes\n";
// The reason in parentheses is the system's text for ENOENT, and the file is named as it was on
// the command line, without a folder in front.
std::string OpenFailed(const std::string& file) {
  return "pellorin-cli: " + file + ": BDFファイルのオープンに失敗しました。 (No such file or directory)\n";
}

// One cache for the fontconfig of every case, outside the cases' folders
// (so that the system's fonts are scanned once), and open to nobody too.
const fs::path& FontconfigCache() {
  // Made on the first call and kept until the test program ends, so the cases share it although
  // each has a scratch folder of its own. Since it lies outside those folders, the cache files
  // that fontconfig writes never turn up among the files a case is said to have written.
  static const ScratchDir cache;
  // A static only so that the chmod runs once, and after the folder above exists, as local statics
  // are set up in the order the code reaches them. Without the open mode, a case that runs as
  // nobody could not write its cache here.
  static const bool open = ::chmod(cache.Path().c_str(), 0777) == 0;
  (void)open;
  return cache.Path();
}

// The files as install leaves them, the drop-in's text given.
void PlaceInstalled(const fs::path& folder, const std::string& dropIn) {
  // Needs known.ttf in the folder already, and nothing yet at the installed font's name: copy_file
  // throws when its source is missing or its target exists. The test writes known.ttf before it
  // calls a case's setUp, which meets the first need.
  fs::create_directories((folder / InstalledFont).parent_path());
  fs::copy_file(folder / "known.ttf", folder / InstalledFont);
  fs::create_directories((folder / InstalledDropIn).parent_path());
  // The caller chooses the text, and the cases differ in just that: our own text, our text with a
  // user's line in it, or the 12-dot-only text of earlier installs. The first and the last go with
  // the font on --remove, the edited one stays.
  WriteWholeFile(folder / InstalledDropIn, dropIn);
}

// The font that install put in place, in a fonts folder that its user may
// no longer change.
void InstalledFontInLockedFolder(const fs::path& folder) {
  // Removing a file takes write permission on its folder, not on the file. With the folder at 0555
  // and the font at 0644, nobody can still read the font, so it can be recognised as ours, but
  // cannot delete it. The case then meets the permission error and not a refusal.
  const fs::path font = folder / InstalledFont;
  fs::create_directories(font.parent_path());
  fs::copy_file(folder / "known.ttf", font);
  ::chmod(font.c_str(), 0644);
  // Climbs from the fonts folder through share and .local to home and stops at the scratch folder,
  // which Prepare has opened already. It makes the path passable for nobody whatever the umask
  // was. The lock must come after it, because the climb also sets the fonts folder itself to 0755.
  for (fs::path at = font.parent_path(); at != folder; at = at.parent_path()) ::chmod(at.c_str(), 0755);
  ::chmod(font.parent_path().c_str(), 0555);
}

// Both files of install in place, the drop-in in a folder that its user may
// no longer change: the font can go, the drop-in cannot.
void InstalledDropInInLockedFolder(const fs::path& folder) {
  // The two folders get opposite modes so that the removal succeeds halfway: the font's folder can
  // be written by anyone, the drop-in's folder cannot. The case expects "removed" for the font on
  // standard output, the error for the drop-in on standard error, and exit status 2.
  PlaceInstalled(folder, FontConfigDropIn());
  for (const char* file : {InstalledFont, InstalledDropIn}) {
    ::chmod((folder / file).c_str(), 0644);
    // The same climb for both files, so home is set twice, which does no harm. Each climb starts
    // at the file's own folder and gives it 0755, so the final modes 0777 and 0555 can only be set
    // once the loop is done.
    for (fs::path at = (folder / file).parent_path(); at != folder; at = at.parent_path()) {
      ::chmod(at.c_str(), 0755);
    }
  }
  ::chmod((folder / InstalledFont).parent_path().c_str(), 0777);
  ::chmod((folder / InstalledDropIn).parent_path().c_str(), 0555);
}

// Our drop-in's text with a line of the user's: it still accepts the face.
std::string EditedDropIn() {
  // Starts from the text that install writes today, so the copy keeps accepting the face when that
  // text changes. Only the comparison with install's own text fails, and that is what makes
  // install and --remove keep the file.
  std::string text = FontConfigDropIn();
  // A comment placed just before the closing tag leaves the XML well formed and its rules as they
  // were. If the closing tag were ever not found, insert would get npos and throw, so the case
  // cannot go on with an unedited text.
  return text.insert(text.find("</fontconfig>"), "  <!-- the user's own line -->\n");
}

// Fonts of 14 dots beside known.ttf, of 12, for merge: the default edition
// and the Unicode edition.
void FontsOfFourteenDots(const fs::path& folder) {
  // z14.ttf differs from known.ttf in size alone, so the two can be merged. u14.ttf differs in
  // edition as well, which the case of two editions needs. The install cases use u14.ttf because
  // it has a Unicode character map, so standard error holds the stale cache warning and nothing
  // else.
  for (auto [edition, name] :
       {std::pair{Edition::Default, "z14.ttf"}, std::pair{Edition::Unicode, "u14.ttf"}}) {
    CTtfBuilder builder;
    // No glyph is handed to the builder between Prepare and WriteFile. The cases look at the
    // sizes, the edition and the names of these fonts, not at what they draw.
    builder.Prepare(DescribeEdition(edition, MakeFontSize(14)));
    // A failed ASSERT leaves this function only, not the test that called it. The failure is
    // recorded, and the case still runs without the font. ASSERT also needs the function to return
    // void.
    ASSERT_TRUE(builder.WriteFile(folder / name));
  }
}

// The fonts of 14 dots, and known.ttf and z14.ttf merged into zelmio.ttf.
void MergedFont(const fs::path& folder) {
  FontsOfFourteenDots(folder);
  // The font comes from the real merge command, so the install case using it also shows that
  // install accepts what merge writes. The file names are relative and are resolved in the scratch
  // folder, the working folder of the run. As this happens in setUp, zelmio.ttf is already there
  // when the files are first listed.
  const CliResult merged = RunCli({"merge", "known.ttf", "z14.ttf", "-o", "zelmio.ttf"}, folder.string());
  ASSERT_EQ(merged.exitStatus, 0) << merged.err;
}

// A 16-dot font whose family is ours, Zelmio-16, and whose unique
// identifier is not: other16.ttf.
void FontOfAnothersNamedZelmio16(const fs::path& folder) {
  // Begins with a genuine font of ours and changes one name in it. Size, tables and family stay
  // right, so a check that went by the family would accept the font, and the refusal the case
  // expects has to come from the unique identifier.
  CTtfBuilder builder;
  builder.Prepare(DescribeEdition(Edition::Default, MakeFontSize(16)));
  ASSERT_TRUE(builder.WriteFile(folder / "z16.ttf"));
  cli_test::WriteRenamedFont(folder / "z16.ttf", folder / "other16.ttf",
                             {{"Zelmio:16dot:ShiftJIS-X0213", "Others:16dot:ShiftJIS-X0213"}});
}

const std::string MergeUsage = "usage: pellorin-cli merge FONT FONT...";

// In a case's texts, where the scratch folder's path goes.
constexpr char Here[] = "@/";

// Takes the text by value, because the table of cases is shared and must keep its markers for the
// next folder. With the folder /tmp/s, "@/home/x" becomes "/tmp/s/home/x".
std::string InFolder(std::string text, const fs::path& folder) {
  // Searches from the beginning again after each replacement until no marker is left, so a text
  // may hold several. It ends only because the folder's own path does not contain the marker.
  for (std::size_t at; (at = text.find(Here)) != std::string::npos;)
    text.replace(at, std::string(Here).size(), folder.string() + "/");
  return text;
}

// Fills in a copy of the expectation, its start and its pieces alike, and leaves `whole` as it is.
// A field with text added to StreamText has to be filled in here too, or its marker would be
// compared as it stands.
StreamText InFolder(StreamText text, const fs::path& folder) {
  text.start = InFolder(text.start, folder);
  for (std::string& piece : text.pieces) piece = InFolder(piece, folder);
  return text;
}

// The std::string in the sum is needed: two character arrays cannot be added. The value still
// holds the marker, so it has to pass through InFolder before it is compared with real output.
const std::string InstalledHere = Here + std::string(InstalledFont);
const std::string DropInHere = Here + std::string(InstalledDropIn);
// The runs have a PATH without any program in it, so fc-cache is not found and the warning is the
// same on each machine. Cases that pin the whole of standard error count on that.
const std::string StaleCache =
    "pellorin-cli: warning: cannot run fc-cache: No such file or directory; programs see the change after "
    "the "
    "next cache refresh\n";
// Built from DropInHere and therefore placed below it: constants at namespace scope in one file
// are set up from top to bottom, and a use further up would read a string not yet made.
const std::string KeptDropIn =
    "pellorin-cli: warning: kept " + DropInHere + " as it is: it is not the file that install writes\n";

// The rows are built on the first call, when a test is already running, so the strings above that
// they copy are set up by then. Each row runs in a fresh folder, so rows can be added, moved or
// removed without touching others. `written` tells only of new files: a file that a run changes or
// deletes has to be covered by the expected output.
const std::vector<ExitCase>& Cases() {
  static const std::vector<ExitCase> cases = {
      // The program itself.
      {"no command", {}, ExitUsage, Begins("usage: pellorin-cli convert"), Empty()},
      {"--help",
       {"--help"},
       ExitSuccess,
       Empty(),
       Begins("usage: pellorin-cli convert", {"pellorin-cli split"})},
      {"-h", {"-h"}, ExitSuccess, Empty(), Begins("usage: pellorin-cli convert", {"pellorin-cli split"})},
      {"--version", {"--version"}, ExitSuccess, Empty(), Whole(Version)},
      {"an unknown command",
       {"convrt"},
       ExitUsage,
       Begins("pellorin-cli: unknown command 'convrt'\nusage: "),
       Empty()},
      {"an unknown option of the program",
       {"--bogus"},
       ExitUsage,
       Begins("pellorin-cli: unknown command '--bogus'\nusage: "),
       Empty()},

      // convert
      {"convert: done",
       {"convert"},
       ExitSuccess,
       Holds({"変換終了"}),
       Holds({FontWritten}),
       {"zelmio12.ttf"}},
      {"convert --help", {"convert", "--help"}, ExitSuccess, Empty(), Begins(ConvertUsage, {"--katakana F"})},
      {"convert -h", {"convert", "-h"}, ExitSuccess, Empty(), Begins(ConvertUsage, {"--katakana F"})},
      {"convert: an empty --roman",
       {"convert", "--roman", ""},
       ExitUsage,
       BadCommandLine("convert", "option '--roman' needs a file name, not an empty one"),
       Empty()},
      {"convert: an empty --katakana",
       {"convert", "--katakana="},
       ExitUsage,
       BadCommandLine("convert", "option '--katakana' needs a file name, not an empty one"),
       Empty()},
      {"convert: an empty --plane1",
       {"convert", "--plane1="},
       ExitUsage,
       BadCommandLine("convert", "option '--plane1' needs a file name, not an empty one"),
       Empty()},
      {"convert: an empty --plane2",
       {"convert", "--plane2", ""},
       ExitUsage,
       BadCommandLine("convert", "option '--plane2' needs a file name, not an empty one"),
       Empty()},
      {"convert: an empty -o",
       {"convert", "-o", ""},
       ExitUsage,
       BadCommandLine("convert", "option '--output' needs a file name, not an empty one"),
       Empty()},
      {"convert: an empty --output",
       {"convert", "--output="},
       ExitUsage,
       BadCommandLine("convert", "option '--output' needs a file name, not an empty one"),
       Empty()},
      {"convert: an unknown option",
       {"convert", "--bogus"},
       ExitUsage,
       BadCommandLine("convert", "unknown option '--bogus'"),
       Empty()},
      {"convert: an unknown short option",
       {"convert", "-x"},
       ExitUsage,
       BadCommandLine("convert", "unknown option '-x'"),
       Empty()},
      {"convert: an option without its file",
       {"convert", "--roman"},
       ExitUsage,
       BadCommandLine("convert", "option '--roman' needs a file name"),
       Empty()},
      {"convert: a stray argument",
       {"convert", "k12-1.bdf"},
       ExitUsage,
       BadCommandLine("convert", "unexpected argument 'k12-1.bdf'"),
       Empty()},
      {"convert: an input that cannot be opened",
       {"convert", "--plane2", "absent.bdf"},
       ExitInputFailed,
       Holds({OpenFailed("absent.bdf")}),
       Holds({"JIS X0213 plane 2: absent.bdf: not opened\n", FontWritten}),
       {"zelmio12.ttf"}},
      // Reading a process's own memory from address 0 fails after the open.
      {"convert: an input that cannot be read",
       {"convert", "--plane1", "/proc/self/mem"},
       ExitInputFailed,
       Holds({"pellorin-cli: /proc/self/mem: ファイルの読み込み中にエラーが発生しました。 (Input/output "
              "error)\n"}),
       Empty()},
      {"convert: an input that never ends",
       {"convert", "--roman", "/dev/zero"},
       ExitInputFailed,
       Holds({"pellorin-cli: /dev/zero: ファイルの読み込み中にエラーが発生しました。 (File too large)\n"}),
       Empty()},
      {"convert: with --strict, an input that cannot be opened",
       {"convert", "--strict", "--plane1", "absent.bdf"},
       ExitInputFailed,
       Holds({OpenFailed("absent.bdf")}),
       Holds({"font: zelmio12.ttf: not written (--strict)\n"})},
      {"convert: a font whose folder is missing",
       {"convert", "-o", "no-such-folder/out.ttf"},
       ExitOutputFailed,
       Holds({"pellorin-cli: no-such-folder/out.ttf: TTFファイルの作成に失敗しました。 (No such file or "
              "directory)\n"}),
       Holds({"font: no-such-folder/out.ttf: not written\n"})},
      {"convert: a font that cannot be written",
       {"convert", "-q", "-o", "/proc/1/x.ttf"},
       ExitOutputFailed,
       Begins("pellorin-cli: /proc/1/x.ttf: TTFファイルの作成に失敗しました。 ("),
       Empty()},
      {"convert: a bitmap edition as a web font",
       {"convert", "--unicode", "-o", "web.woff2"},
       ExitUsage,
       BadCommandLine("convert", "a WOFF2 web font needs outlines: convert with --outline"),
       Empty()},
      {"convert: a web font of inputs without ink",
       {"convert", "-q", "--outline", "--roman", "empty.bdf", "--katakana", "empty.bdf", "--plane1",
        "empty.bdf", "--plane2", "empty.bdf", "-o", "web.woff2"},
       ExitOutputFailed,
       Holds({"warning: no glyph taken for JIS X0213 plane 2 (it has no glyph)\n"
              "pellorin-cli: web.woff2: TTFファイルの書き込みに失敗しました。 (no glyph has ink, so a web "
              "font of it "
              "would draw nothing)\n"}),
       Empty(),
       {},
       {},
       [](const fs::path& folder) {
         // One file with a plane 1 header and no glyph stands for the four inputs. Warnings about
         // the other roles come earlier on standard error and are passed over by Holds, which only
         // wants the last warning with the error line right behind it. No web.woff2 may remain, as
         // `written` is empty.
         WriteWholeFile(folder / "empty.bdf", InputText(InputRole::Plane1, {}));
       }},
      {"convert: the outline edition as a web font",
       {"convert", "-q", "--outline", "-o", "Web.WOFF2"},
       ExitSuccess,
       Empty(),
       Empty(),
       {"Web.WOFF2"}},
      {"convert: an input missing, the font unwritable: the output wins",
       {"convert", "-q", "--plane2", "absent.bdf", "-o", "/proc/1/x.ttf"},
       ExitOutputFailed,
       Begins(OpenFailed("absent.bdf"), {"pellorin-cli: /proc/1/x.ttf: TTFファイルの作成に失敗しました。"}),
       Empty()},
      {"convert: the font is one of the inputs",
       {"convert", "-o", "k12-1.bdf"},
       ExitUsage,
       Whole("pellorin-cli: "
             "出力ファイル「k12-1.bdf」は入力ファイル「k12-1.bdf」と同じファイルです。変換を中止しまし"
             "た。\n"),
       Empty()},
      {"convert: an input missing, the font one of the inputs: nothing is read",
       {"convert", "--plane2", "absent.bdf", "-o", "6x12rk.bdf"},
       ExitUsage,
       Holds({"同じファイルです"}),
       Empty()},

      // preview
      {"preview: done",
       {"preview", "known.ttf", "-o", "out.png", "--text", "A"},
       ExitSuccess,
       Empty(),
       Whole("wrote out.png (28 x 40 pixels)\n"),
       {"out.png"}},
      {"preview --help", {"preview", "--help"}, ExitSuccess, Empty(), Begins("usage: pellorin-cli preview")},
      {"preview -h", {"preview", "-h"}, ExitSuccess, Empty(), Begins("usage: pellorin-cli preview")},
      {"preview: an empty font name",
       {"preview", "", "-o", "out.png"},
       ExitUsage,
       BadCommandLine("preview", "the font's name is empty"),
       Empty()},
      {"preview: an empty -o",
       {"preview", "known.ttf", "-o", ""},
       ExitUsage,
       BadCommandLine("preview", "option '--output' needs a file name, not an empty one"),
       Empty()},
      {"preview: an empty --output",
       {"preview", "known.ttf", "--output="},
       ExitUsage,
       BadCommandLine("preview", "option '--output' needs a file name, not an empty one"),
       Empty()},
      {"preview: scale 0",
       {"preview", "known.ttf", "--scale", "0"},
       ExitUsage,
       BadCommandLine("preview", "the scale must be a whole number from 1 to 16, not '0'"),
       Empty()},
      {"preview: scale 17",
       {"preview", "known.ttf", "--scale", "17"},
       ExitUsage,
       BadCommandLine("preview", "the scale must be a whole number from 1 to 16, not '17'"),
       Empty()},
      {"preview: a scale that is no number",
       {"preview", "known.ttf", "--scale", "2x"},
       ExitUsage,
       BadCommandLine("preview", "the scale must be a whole number from 1 to 16, not '2x'"),
       Empty()},
      {"preview: a scale without its value",
       {"preview", "known.ttf", "--scale"},
       ExitUsage,
       BadCommandLine("preview", "option '--scale' needs a value"),
       Empty()},
      {"preview: an unknown option",
       {"preview", "known.ttf", "--colour"},
       ExitUsage,
       BadCommandLine("preview", "unknown option '--colour'"),
       Empty()},
      {"preview: two fonts",
       {"preview", "known.ttf", "known.ttf"},
       ExitUsage,
       BadCommandLine("preview", "unexpected argument 'known.ttf'"),
       Empty()},
      {"preview: a missing font",
       {"preview", "missing.ttf", "-o", "out.png"},
       ExitInputFailed,
       Whole("pellorin-cli: missing.ttf: the font cannot be used (No such file or directory)\n"),
       Empty()},
      {"preview: the default font missing",
       {"preview", "-o", "out.png"},
       ExitInputFailed,
       Whole("pellorin-cli: zelmio12.ttf: the font cannot be used (No such file or directory)\n"),
       Empty()},
      {"preview: a picture whose folder is missing",
       {"preview", "known.ttf", "-o", "no/such/out.png"},
       ExitOutputFailed,
       Whole("pellorin-cli: no/such/out.png: the picture cannot be created (No such file or directory)\n"),
       Empty()},
      {"preview: a picture that cannot be written",
       {"preview", "known.ttf", "-o", "/proc/1/x.png"},
       ExitOutputFailed,
       Begins("pellorin-cli: /proc/1/x.png: the picture cannot be created ("),
       Empty()},
      {"preview: the picture is the font",
       {"preview", "known.ttf", "-o", "./known.ttf"},
       ExitUsage,
       Whole("pellorin-cli: the picture ./known.ttf is the same file as the font known.ttf\n"),
       Empty()},

      // split
      {"split: done",
       {"split", "source.bdf", "--dir", "out"},
       ExitSuccess,
       Empty(),
       Begins("out/6x12rk.bdf: "),
       {"out/6x12rk.bdf", "out/k12-1.bdf", "out/k12-2.bdf"}},
      {"split --help", {"split", "--help"}, ExitSuccess, Empty(), Begins("usage: pellorin-cli split FONT")},
      {"split -h", {"split", "-h"}, ExitSuccess, Empty(), Begins("usage: pellorin-cli split FONT")},
      {"split: an empty font name",
       {"split", ""},
       ExitUsage,
       BadCommandLine("split", "the name of the font to split is empty"),
       Empty()},
      {"split: an empty --dir",
       {"split", "source.bdf", "--dir="},
       ExitUsage,
       BadCommandLine("split", "option '--dir' needs a folder"),
       Empty()},
      {"split: an empty folder after --dir",
       {"split", "source.bdf", "--dir", ""},
       ExitUsage,
       BadCommandLine("split", "option '--dir' needs a folder"),
       Empty()},
      {"split: no font named",
       {"split", "--dir", "out"},
       ExitUsage,
       BadCommandLine("split", "the Unicode font to split is missing"),
       Empty()},
      {"split: two fonts",
       {"split", "source.bdf", "source.bdf"},
       ExitUsage,
       BadCommandLine("split", "unexpected argument 'source.bdf'"),
       Empty()},
      {"split: an unknown option",
       {"split", "source.bdf", "--plane", "1"},
       ExitUsage,
       BadCommandLine("split", "unknown option '--plane'"),
       Empty()},
      {"split: --dir without its folder",
       {"split", "source.bdf", "--dir"},
       ExitUsage,
       BadCommandLine("split", "option '--dir' needs a folder"),
       Empty()},
      {"split: a missing font",
       {"split", "absent.bdf", "--dir", "out"},
       ExitInputFailed,
       Whole("pellorin-cli: absent.bdf: the font cannot be read (No such file or directory)\n"),
       Empty()},
      {"split: a folder as the font",
       {"split", "out", "--dir", "out"},
       ExitInputFailed,
       Whole("pellorin-cli: out: the font cannot be read (Is a directory)\n"),
       Empty()},
      {"split: a folder that is missing",
       {"split", "source.bdf", "--dir", "nowhere"},
       ExitOutputFailed,
       Whole(
           "pellorin-cli: nowhere/6x12rk.bdf: the BDF file cannot be created (No such file or directory)\n"),
       Empty()},
      {"split: a folder that cannot be written",
       {"split", "source.bdf", "--dir", "/proc/1"},
       ExitOutputFailed,
       Begins("pellorin-cli: /proc/1/6x12rk.bdf: the BDF file cannot be created ("),
       Empty()},
      {"split: an output is the font",
       {"split", "6x12rk.bdf"},
       ExitUsage,
       Whole("pellorin-cli: the output 6x12rk.bdf is the same file as the font to split, 6x12rk.bdf\n"),
       Empty()},

      // merge
      {"merge: done",
       {"merge", "known.ttf", "z14.ttf", "-o", "zelmio.ttf"},
       ExitSuccess,
       Empty(),
       Begins("zelmio.ttf: the default edition of 12 and 14 dots, strikes at 12, 13, 14 and 15 ppem, "),
       {"zelmio.ttf"},
       {},
       FontsOfFourteenDots},
      {"merge --help", {"merge", "--help"}, ExitSuccess, Empty(), Begins(MergeUsage, {"-o, --output F"})},
      {"merge -h", {"merge", "-h"}, ExitSuccess, Empty(), Begins(MergeUsage)},
      {"merge: no font",
       {"merge", "-o", "zelmio.ttf"},
       ExitUsage,
       BadCommandLine("merge", "merge takes two fonts at least, of different sizes"),
       Empty()},
      {"merge: one font",
       {"merge", "known.ttf", "-o", "zelmio.ttf"},
       ExitUsage,
       BadCommandLine("merge", "merge takes two fonts at least, of different sizes"),
       Empty()},
      {"merge: no output",
       {"merge", "known.ttf", "z14.ttf"},
       ExitUsage,
       BadCommandLine("merge", "the font to write is missing: give -o F"),
       Empty()},
      {"merge: an empty -o",
       {"merge", "known.ttf", "z14.ttf", "-o", ""},
       ExitUsage,
       BadCommandLine("merge", "option '--output' needs a file name, not an empty one"),
       Empty()},
      {"merge: a web font",
       {"merge", "known.ttf", "z14.ttf", "-o", "zelmio.WOFF2"},
       ExitUsage,
       BadCommandLine("merge", "merge writes a TrueType font: a web font would drop every strike it merges"),
       Empty()},
      {"merge: an empty font name",
       {"merge", "known.ttf", "", "-o", "zelmio.ttf"},
       ExitUsage,
       BadCommandLine("merge", "the name of a font to merge is empty"),
       Empty()},
      {"merge: an unknown option",
       {"merge", "known.ttf", "z14.ttf", "--size", "12"},
       ExitUsage,
       BadCommandLine("merge", "unknown option '--size'"),
       Empty()},
      {"merge: the output is one of the fonts",
       {"merge", "known.ttf", "z14.ttf", "-o", "./z14.ttf"},
       ExitUsage,
       Whole("pellorin-cli: the output ./z14.ttf is the same file as the font z14.ttf\n"),
       Empty(),
       {},
       {},
       FontsOfFourteenDots},
      {"merge: a font missing, the output one of the fonts: nothing is read",
       {"merge", "absent.ttf", "known.ttf", "-o", "known.ttf"},
       ExitUsage,
       Whole("pellorin-cli: the output known.ttf is the same file as the font known.ttf\n"),
       Empty()},
      {"merge: a missing font",
       {"merge", "known.ttf", "absent.ttf", "-o", "zelmio.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: absent.ttf: the font cannot be read (No such file or directory)\n"),
       Empty()},
      {"merge: a folder as a font",
       {"merge", "known.ttf", "out", "-o", "zelmio.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: out: the font cannot be read (Is a directory)\n"),
       Empty()},
      {"merge: a file that never ends",
       {"merge", "known.ttf", "/dev/zero", "-o", "zelmio.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: /dev/zero is not a font made by pellorin-cli convert (over 64 MiB)\n"),
       Empty()},
      {"merge: a font we did not make, and another missing: both are said",
       {"merge", "known.ttf", "6x12rk.bdf", "absent.ttf", "-o", "zelmio.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: 6x12rk.bdf is not a font made by pellorin-cli convert: it is no TrueType font\n"
             "pellorin-cli: absent.ttf: the font cannot be read (No such file or directory)\n"),
       Empty()},
      {"merge: two fonts of one size",
       {"merge", "known.ttf", "z14.ttf", "./known.ttf", "-o", "zelmio.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: ./known.ttf is of 12 dots, as known.ttf is: merge fonts of different sizes\n"),
       Empty(),
       {},
       {},
       FontsOfFourteenDots},
      {"merge: two editions",
       {"merge", "known.ttf", "u14.ttf", "-o", "zelmio.ttf"},
       ExitInputFailed,
       Whole(
           "pellorin-cli: u14.ttf is the Unicode edition, known.ttf the default edition: merge fonts of one "
           "edition\n"),
       Empty(),
       {},
       {},
       FontsOfFourteenDots},
      {"merge: a font whose folder is missing",
       {"merge", "known.ttf", "z14.ttf", "-o", "no-such-folder/zelmio.ttf"},
       ExitOutputFailed,
       Whole("pellorin-cli: no-such-folder/zelmio.ttf: TTFファイルの作成に失敗しました。 (No such file or "
             "directory)\n"),
       Empty(),
       {},
       {},
       FontsOfFourteenDots},
      {"merge: a font that cannot be written",
       {"merge", "known.ttf", "z14.ttf", "-o", "/proc/1/x.ttf"},
       ExitOutputFailed,
       Begins("pellorin-cli: /proc/1/x.ttf: TTFファイルの作成に失敗しました。 ("),
       Empty(),
       {},
       {},
       FontsOfFourteenDots},

      // install, into the scratch folder's home; without fc-cache to run,
      // it only warns that the cache is stale.
      // install, into the scratch folder's home, with the private fontconfig
      // of fonts.conf there; without fc-cache to run, it only warns that the
      // cache is stale (fontconfig, asked after, scans the folder itself).
      {"install: done",
       {"install", "known.ttf"},
       ExitSuccess,
       Holds({"has no Unicode character map", "cannot run fc-cache"}),
       Begins("installed "),
       {InstalledFont, InstalledDropIn}},
      {"install: a font of 14 dots",
       {"install", "u14.ttf"},
       ExitSuccess,
       Whole(StaleCache),
       Whole("installed @/home/.local/share/fonts/u14.ttf\naccepted by " + DropInHere + "\n"),
       {"home/.local/share/fonts/u14.ttf", InstalledDropIn},
       {},
       FontsOfFourteenDots},
      {"install: a merged font",
       {"install", "zelmio.ttf"},
       ExitSuccess,
       Holds({"zelmio.ttf has no Unicode character map", StaleCache}),
       Whole("installed @/home/.local/share/fonts/zelmio.ttf\naccepted by " + DropInHere + "\n"),
       {"home/.local/share/fonts/zelmio.ttf", InstalledDropIn},
       {},
       MergedFont},
      // The earlier drop-in accepts Zelmio-12 alone: u14.ttf is offered
      // only when install has replaced it, and no warning says it was kept.
      {"install: over the 12-dot-only drop-in of earlier installs",
       {"install", "u14.ttf"},
       ExitSuccess,
       Whole(StaleCache),
       Whole("installed @/home/.local/share/fonts/u14.ttf\naccepted by " + DropInHere + "\n"),
       {"home/.local/share/fonts/u14.ttf"},
       {},
       [](const fs::path& folder) {
         // The row takes a single function, so the fonts are made from inside this one. u14.ttf
         // has to be there before the program runs, as it is the font to install.
         FontsOfFourteenDots(folder);
         fs::create_directories((folder / InstalledDropIn).parent_path());
         // The drop-in is in place before the files are first listed, so `written` names the font
         // alone although install replaces the drop-in. That it was replaced shows in the output:
         // the "accepted by" line is there and the warning about a kept file is not.
         WriteWholeFile(folder / InstalledDropIn, cli_test::TwelveDotOnlyDropIn);
       }},
      {"install: a font named Zelmio-16 that we did not make",
       {"install", "other16.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: other16.ttf is not a font made by pellorin (a Zelmio bitmap TrueType file that "
             "convert or merge writes)\n"),
       Empty(),
       {},
       {},
       FontOfAnothersNamedZelmio16},
      {"install --help",
       {"install", "--help"},
       ExitSuccess,
       Empty(),
       Begins("usage: pellorin-cli install [FONT] [--remove]\n")},
      {"install -h", {"install", "-h"}, ExitSuccess, Empty(), Begins("usage: pellorin-cli install [FONT]")},
      {"install: an empty font name",
       {"install", ""},
       ExitUsage,
       BadCommandLine("install", "the font's name is empty"),
       Empty()},
      {"install --remove: an empty font name",
       {"install", "--remove", ""},
       ExitUsage,
       BadCommandLine("install", "the font's name is empty"),
       Empty()},
      {"install: an empty font name and no home: the command line wins",
       {"install", "", "--remove"},
       ExitUsage,
       BadCommandLine("install", "the font's name is empty"),
       Empty(),
       {},
       {{"HOME", std::nullopt}}},
      {"install: an unknown option",
       {"install", "--bogus"},
       ExitUsage,
       BadCommandLine("install", "unknown option '--bogus'"),
       Empty()},
      {"install: two fonts",
       {"install", "a.ttf", "b.ttf"},
       ExitUsage,
       BadCommandLine("install", "unexpected argument 'b.ttf'"),
       Empty()},
      {"install: a missing font",
       {"install", "missing.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: cannot read missing.ttf: No such file or directory\n"),
       Empty()},
      {"install: the default font missing",
       {"install"},
       ExitInputFailed,
       Whole("pellorin-cli: cannot read zelmio12.ttf: No such file or directory\n"),
       Empty()},
      {"install: a folder as the font",
       {"install", "out"},
       ExitInputFailed,
       Whole("pellorin-cli: cannot read out: it is a folder\n"),
       Empty()},
      {"install: no home to put the font in",
       {"install", "known.ttf"},
       ExitOutputFailed,
       Whole("pellorin-cli: cannot tell where this user's fonts go: HOME is not set\n"),
       Empty(),
       {},
       {{"HOME", std::nullopt}}},
      {"install: a fonts folder that cannot be written",
       {"install", "known.ttf"},
       ExitOutputFailed,
       Begins("pellorin-cli: cannot create /proc/1/fonts: "),
       Empty(),
       {},
       {{"XDG_DATA_HOME", "/proc/1"}}},
      {"install: a link at the font's name",
       {"install", "known.ttf"},
       ExitInputFailed,
       Whole(
           "pellorin-cli: not replacing " + InstalledHere +
           ": it is a symbolic link, which install never writes through; --force replaces the link itself\n"),
       Empty(),
       {},
       {},
       [](const fs::path& folder) {
         // home is empty after Prepare, and creating a link does not create the folders above it.
         fs::create_directories((folder / InstalledFont).parent_path());
         // The link leads to the very font being installed, so its target is a good font of ours.
         // The case expects a refusal with exit status 1, which must then come from the name being
         // a link and not from what lies behind it.
         fs::create_symlink(folder / "known.ttf", folder / InstalledFont);
       }},
      {"install: --force replaces the link at the font's name",
       {"install", "known.ttf", "--force"},
       ExitSuccess,
       Holds({"has no Unicode character map"}),
       Begins("installed " + InstalledHere + "\naccepted by "),
       {InstalledDropIn},
       {},
       [](const fs::path& folder) {
         fs::create_directories((folder / InstalledFont).parent_path());
         // Anything written through this link would vanish into /dev/null, and fontconfig would
         // have no font to offer. Success therefore means that a real file took the link's place.
         // The link was listed before the run, so the font's name does not count as new and
         // `written` holds the drop-in only.
         fs::create_symlink("/dev/null", folder / InstalledFont);
       }},
      // The font is copied; fontconfig, asked after, does not offer it.
      {"install: a link to /dev/null at the drop-in's name",
       {"install", "known.ttf"},
       ExitOutputFailed,
       Holds({"pellorin-cli: " + InstalledHere + " is in place, but fontconfig does not offer it: " +
              DropInHere + ", which install did not write, does not accept it\n"}),
       Empty(),
       {InstalledFont},
       {},
       [](const fs::path& folder) {
         fs::create_directories((folder / InstalledDropIn).parent_path());
         // Read through the link, the drop-in is an empty file that accepts nothing, and install
         // does not replace it, as it is not install's own. The font has been copied by the time
         // fontconfig is asked, so it stays behind although the exit status is 2.
         fs::create_symlink("/dev/null", folder / InstalledDropIn);
       }},
      {"install: fontconfig does not look in the fonts folder",
       {"install", "known.ttf"},
       ExitOutputFailed,
       Whole("pellorin-cli: " + InstalledHere +
             " is in place, but fontconfig does not offer it: it does not look in " + Here +
             "home/.local/share/fonts\n"),
       Empty(),
       {InstalledFont, InstalledDropIn},
       {{"FONTCONFIG_FILE", "@/without-user-fonts.conf"}},
       [](const fs::path& folder) {
         // The row's FONTCONFIG_FILE takes the place of the usual fonts.conf and names this file
         // through the marker. Both files of install are in place afterwards, and only the
         // question to fontconfig fails, so the status is 2 with both listed in `written`.
         WriteWholeFile(folder / "without-user-fonts.conf",
                        cli_test::UserFontconfig(FontconfigCache(), {.looksInUserFonts = false}));
       }},
      {"install: a drop-in the user edited, which accepts the face",
       {"install", "known.ttf"},
       ExitSuccess,
       Holds({KeptDropIn}),
       Whole("installed " + InstalledHere + "\n"),
       {InstalledFont},
       {},
       [](const fs::path& folder) {
         fs::create_directories((folder / InstalledDropIn).parent_path());
         // Unlike the link to /dev/null above, this drop-in still accepts the face, so keeping it
         // is a warning and the status is 0. The output ends after the "installed" line, without
         // "accepted by".
         WriteWholeFile(folder / InstalledDropIn, EditedDropIn());
       }},
      {"install --remove: nothing to remove",
       {"install", "--remove", "known.ttf"},
       ExitSuccess,
       Empty(),
       Whole("nothing to remove: " + InstalledHere + " is not installed\n")},
      {"install --remove: the font alone",
       {"install", "--remove", "known.ttf"},
       ExitSuccess,
       Holds({"cannot run fc-cache"}),
       Whole("removed " + InstalledHere + "\n"),
       {},
       {},
       [](const fs::path& folder) {
         // Only the font is put in place, without PlaceInstalled, so that there is no drop-in. The
         // run must then report one removal and say nothing about a second file.
         fs::create_directories((folder / InstalledFont).parent_path());
         fs::copy_file(folder / "known.ttf", folder / InstalledFont);
       }},
      {"install --remove: the 12-dot-only drop-in of earlier installs goes with the font",
       {"install", "--remove", "known.ttf"},
       ExitSuccess,
       Whole(StaleCache),
       Whole("removed " + InstalledHere + "\nremoved " + DropInHere + "\n"),
       {},
       {},
       [](const fs::path& folder) { PlaceInstalled(folder, cli_test::TwelveDotOnlyDropIn); }},
      {"install --remove: a link at the font's name",
       {"install", "--remove", "known.ttf"},
       ExitInputFailed,
       Whole("pellorin-cli: not removing " + InstalledHere +
             ": it is a symbolic link, which install never makes\n"),
       Empty(),
       {},
       {},
       [](const fs::path& folder) {
         PlaceInstalled(folder, FontConfigDropIn());
         // The copied font has to go first, as a link cannot be created at a name that is taken.
         fs::remove(folder / InstalledFont);
         // The target is a genuine font of ours, so a check that followed the link would approve
         // the removal. The case expects the link itself to be the reason for refusing.
         fs::create_symlink(folder / "known.ttf", folder / InstalledFont);
       }},
      {"install --remove: someone else's file at the font's name",
       {"install", "--remove", "known.ttf"},
       ExitInputFailed,
       Whole(
           "pellorin-cli: not removing " + InstalledHere + ": " + InstalledHere +
           " is not a font made by pellorin (a Zelmio bitmap TrueType file that convert or merge writes)\n"),
       Empty(),
       {},
       {},
       [](const fs::path& folder) {
         PlaceInstalled(folder, FontConfigDropIn());
         // Overwrites the installed font with text that is no font, while the drop-in beside it is
         // still exactly ours. Standard output must stay empty, so the drop-in may not be reported
         // as removed either once the font is refused.
         WriteWholeFile(folder / InstalledFont, "theirs\n");
       }},
      {"install --remove: a drop-in the user edited is kept",
       {"install", "--remove", "known.ttf"},
       ExitSuccess,
       Holds({KeptDropIn}),
       Whole("removed " + InstalledHere + "\n"),
       {},
       {},
       [](const fs::path& folder) { PlaceInstalled(folder, EditedDropIn()); }},
      {"install --remove: a drop-in that cannot be removed after the font",
       {"install", "--remove", "known.ttf"},
       ExitOutputFailed,
       Holds({"cannot run fc-cache", "pellorin-cli: " + DropInHere + ": Permission denied\n"}),
       Whole("removed " + InstalledHere + "\n"),
       {},
       {},
       InstalledDropInInLockedFolder,
       true},
      {"install --remove: a font that cannot be removed",
       {"install", "--remove", "known.ttf"},
       ExitOutputFailed,
       Whole("pellorin-cli: " + InstalledHere + ": Permission denied\n"),
       Empty(),
       {},
       {},
       InstalledFontInLockedFolder,
       true},
  };
  return cases;
}

// Holds no state of its own: a single test goes through the whole table, and Prepare is given the
// folder of the case at hand so that nothing passes from one case to the next.
class ExitStatusTest : public ::testing::Test {
 protected:
  // The inputs every case may name, in a folder of its own.
  void Prepare(const fs::path& folder) {
    ::chmod(folder.c_str(), 0755);
    // The files bear the names convert takes by default, so a bare "convert" works here. Roman and
    // Katakana share one file, which is why it holds a glyph from each range, 0x41 and 0xB1.
    WriteWholeFile(folder / "6x12rk.bdf",
                   InputText(InputRole::Roman, {PatternGlyph(0x41, 6, 1), PatternGlyph(0xB1, 6, 2)}));
    WriteWholeFile(folder / "k12-1.bdf", InputText(InputRole::Plane1, {PatternGlyph(0x3021, 12, 3)}));
    WriteWholeFile(folder / "k12-2.bdf", InputText(InputRole::Plane2, {PatternGlyph(0x2121, 12, 4)}));
    fs::copy_file(std::string(PELLORIN_TEST_DATA) + "/split/mixed-12.bdf", folder / "source.bdf");
    // Serves twice: as the target folder for split, and as the folder that several cases name
    // where a font is expected. split does not create its folder, as the case with "nowhere"
    // shows.
    fs::create_directory(folder / "out");
    // Left empty, so that whatever turns up below it after a run was put there by setUp or by
    // install.
    fs::create_directory(folder / "home");
    WriteWholeFile(folder / "fonts.conf", cli_test::UserFontconfig(FontconfigCache()));
  }
};

// For each row: fill a fresh folder, apply the row's setUp, list the files, run the program, then
// compare status, both streams and the new files. The order is fixed, since setUp copies files
// that Prepare and the font writer make, and the list has to include what setUp added.
TEST_F(ExitStatusTest, EverySubcommandByTheOneTable) {
  for (const ExitCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Made inside the loop, so each case gets an empty folder. One folder for the whole table
    // would let the fonts and drop-ins of one install case decide the next.
    ScratchDir folder;
    Prepare(folder.Path());
    // An ASSERT, as hardly a case for preview, merge or install means anything without known.ttf;
    // the test stops here if it fails. It runs before setUp because several setUps copy this font
    // or link to it.
    ASSERT_EQ(WriteKnownGlyphFont(folder, {KnownLetterA}), folder / "known.ttf");
    // Rows without a setUp hold an empty function, and calling that would throw.
    if (c.setUp) c.setUp(folder.Path());
    // Taken as late as possible, after setUp and just before the run, so that the difference found
    // later is the work of the program alone.
    const std::set<std::string> before = FilesUnder(folder.Path());

    // Keeps the run away from the tester's own settings. A value of nullopt takes the variable
    // away: with XDG_DATA_HOME or XDG_CONFIG_HOME left from outside, install could write into a
    // real user's folders. Later entries of the row may replace any of these.
    std::map<std::string, std::optional<std::string>> environment = {
        {"HOME", folder / "home"}, {"XDG_DATA_HOME", std::nullopt},     {"XDG_CONFIG_HOME", std::nullopt},
        {"PATH", "/nonexistent"},  {"FONTCONFIG_FILE", "@/fonts.conf"},
    };
    // Assignment replaces the usual value where there is one, so a row can also take HOME away by
    // giving nullopt. insert would keep the usual value and the row would have no effect.
    for (const auto& [name, value] : c.environment) environment[name] = value;
    for (auto& [name, value] : environment) {
      // Done after the row's own values are merged in, so they may use the marker too:
      // "@/fonts.conf" becomes the file in this case's folder. Variables to be taken away have no
      // text to fill in.
      if (value) value = InFolder(*value, folder.Path());
    }
    const CliResult result = RunCli(c.arguments, cli_test::ProgramSetting{.folder = folder.Path().string(),
                                                                          .environment = environment,
                                                                          .asNobody = c.asNobody});

    // EXPECT and not ASSERT from here on: one case that fails must not hide the rest of the table,
    // and the loop at the end that opens locked folders still has to run.
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(Mismatch("standard error", InFolder(c.err, folder.Path()), result.err), "") << result.err;
    EXPECT_EQ(Mismatch("standard output", InFolder(c.out, folder.Path()), result.out), "") << result.out;
    std::set<std::string> written;
    for (const std::string& file : FilesUnder(folder.Path())) {
      // Keeps only what was not there before. For a plain install of known.ttf that leaves the
      // installed font and the drop-in, while known.ttf, fonts.conf and the BDF files drop out.
      if (!before.count(file)) written.insert(file);
    }
    // Compares in both directions: a file that is missing fails the case, and so does one too
    // many. A failed run that leaves a half-written or temporary file behind is caught here.
    EXPECT_EQ(written, c.written);
    // A folder that a case locked is opened again, so that it can go.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
      // Folders are enough, because deleting a file needs write permission on the folder that
      // holds it and not on the file. This comes after the checks, so it cannot affect what they
      // see.
      if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
    }
  }
}

}  // namespace
