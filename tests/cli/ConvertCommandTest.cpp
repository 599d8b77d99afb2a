// pellorin-cli convert and the program's own options, run as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../app/ConversionFixtures.h"
#include "CliProcess.h"
#include "app/convert/ConversionDriver.h"
#include "tests/support/Files.h"

namespace {

using namespace conversion_test;
using cli_test::CliResult;
using cli_test::ErrorStream;
using cli_test::RunCli;

const std::string ReadingDefaults =
    "6x12rk.bdf を読み込み中...\n"
    "6x12rk.bdf を読み込み中...\n"
    "k12-1.bdf を読み込み中...\n"
    "k12-2.bdf を読み込み中...\n";
const std::string DoneDefault =
    "変換終了：「zelmio12.ttf」をコントロールパネルのフォントに追加して下さい。\n";
// The error lines of the cases below: file, string-table text, reason.
std::string OpenFailedLine(const std::string& file) {
  return "pellorin-cli: " + file + ": BDFファイルのオープンに失敗しました。 (No such file or directory)\n";
}
const std::string CreateFailedLine =
    "pellorin-cli: no-such-folder/out.ttf: TTFファイルの作成に失敗しました。 (No such file or directory)\n";
// Reading a process's own memory from address 0 fails with EIO after the
// file has opened: a real read error inside a BDF load.
const std::string UnreadableFile = "/proc/self/mem";
const std::string UnreadableLine =
    "pellorin-cli: /proc/self/mem: ファイルの読み込み中にエラーが発生しました。 (Input/output error)\n";
// The summary on standard output after the fixture's files were converted
// with the default names.
const std::string SummaryDefault =
    "JIS X0201 Roman: 6x12rk.bdf: 1 glyph\n"
    "JIS X0201 Katakana: 6x12rk.bdf: 1 glyph\n"
    "JIS X0213 plane 1: k12-1.bdf: 1 glyph\n"
    "JIS X0213 plane 2: k12-2.bdf: 1 glyph\n"
    "font: zelmio12.ttf: written, 299124 bytes\n";

class ConvertCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteWholeFile(m_folder / "6x12rk.bdf", InputText(InputRole::Roman, {m_roman, m_katakana}));
    WriteWholeFile(m_folder / "k12-1.bdf", InputText(InputRole::Plane1, {m_plane1}));
    WriteWholeFile(m_folder / "k12-2.bdf", InputText(InputRole::Plane2, {m_plane2}));
  }

  CliResult Convert(const std::vector<std::string>& arguments, ErrorStream errorStream = ErrorStream::Pipe) {
    return RunCli(arguments, m_folder.Path().string(), errorStream);
  }

  // Whether `font` holds the fixture's glyphs of the files named.
  void ExpectFontWithGlyphs(const std::string& font, bool plane2Present) {
    RenderedFont rendered(m_folder / font);
    ASSERT_EQ(rendered.error(), "");
    EXPECT_EQ(Picture(rendered.Render(0x41, 6)), Picture(ExpectedCell(m_roman, 6)));
    EXPECT_EQ(Picture(rendered.Render(0xB1, 6)), Picture(ExpectedCell(m_katakana, 6)));
    EXPECT_EQ(Picture(rendered.Render(0x889F, 12)), Picture(ExpectedCell(m_plane1, 12)));
    EXPECT_EQ(Picture(rendered.Render(0xF040, 12)),
              Picture(plane2Present ? ExpectedCell(m_plane2, 12) : BlankCell(12)));
  }

  ScratchDir m_folder;
  bdf_fixture::Glyph m_roman = PatternGlyph(0x41, 6, 1);
  bdf_fixture::Glyph m_katakana = PatternGlyph(0xB1, 6, 2);
  bdf_fixture::Glyph m_plane1 = PatternGlyph(0x3021, 12, 3);
  bdf_fixture::Glyph m_plane2 = PatternGlyph(0x2121, 12, 4);
};

// The exit statuses and error lines of convert are in the one table of
// ExitStatusTest; here, what the fonts of two of its cases hold.
TEST_F(ConvertCommandTest, AnInputThatCannotBeOpenedLeavesOnlyItsCellsBlank) {
  ASSERT_EQ(Convert({"convert", "-q"}).exitStatus, 0);
  ExpectFontWithGlyphs("zelmio12.ttf", true);
  std::filesystem::remove(m_folder / "zelmio12.ttf");
  ASSERT_EQ(Convert({"convert", "-q", "--plane2", "absent.bdf"}).exitStatus, 1);
  ExpectFontWithGlyphs("zelmio12.ttf", false);
}

TEST_F(ConvertCommandTest, StatusLinesWithoutATerminal) {
  CliResult result = Convert({"convert"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, ReadingDefaults + DoneDefault);
  EXPECT_EQ(result.out, SummaryDefault);
}

TEST_F(ConvertCommandTest, OptionsNameTheFiles) {
  std::filesystem::rename(m_folder / "6x12rk.bdf", m_folder / "r.bdf");
  std::filesystem::rename(m_folder / "k12-1.bdf", m_folder / "p1.bdf");
  std::filesystem::rename(m_folder / "k12-2.bdf", m_folder / "p2.bdf");
  CliResult result = Convert({"convert", "--roman=r.bdf", "--katakana", "r.bdf", "--plane1=p1.bdf",
                              "--plane2", "p2.bdf", "--output=o.ttf"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err,
            "r.bdf を読み込み中...\nr.bdf を読み込み中...\np1.bdf を読み込み中...\np2.bdf を読み込み中...\n"
            "変換終了：「o.ttf」をコントロールパネルのフォントに追加して下さい。\n");
  ExpectFontWithGlyphs("o.ttf", true);
}

TEST_F(ConvertCommandTest, QuietLeavesOnlyErrorLines) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {"all well", {"convert", "-q"}, ""},
      {"an input that cannot be opened",
       {"convert", "--quiet", "--katakana", "absent.bdf"},
       OpenFailedLine("absent.bdf")},
      {"an input that cannot be read", {"convert", "-q", "--roman", UnreadableFile}, UnreadableLine},
      {"a font that cannot be created", {"convert", "-q", "-o", "no-such-folder/out.ttf"}, CreateFailedLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliResult result = Convert(c.arguments);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "") << "no summary";
  }
}

// The usage lines of a command's help: everything before its first blank line.
std::string UsageLines(const std::string& help) {
  return help.substr(0, help.find("\n\n") + 1);
}

// The program's usage lists every subcommand's own usage lines, in order,
// under one "usage: ", then its own options.
TEST_F(ConvertCommandTest, ProgramUsageIsTheSubcommandsUsages) {
  std::string expected;
  for (const char* command : {"convert", "preview", "split", "install", "merge"}) {
    SCOPED_TRACE(command);
    std::string lines = UsageLines(RunCli({command, "--help"}, m_folder.Path().string()).out);
    ASSERT_EQ(lines.rfind(std::string("usage: pellorin-cli ") + command, 0), 0u) << lines;
    if (!expected.empty()) lines.replace(0, 7, 7, ' ');
    expected += lines;
  }
  expected += "       pellorin-cli --help | --version\n";
  EXPECT_EQ(UsageLines(Convert({"--help"}).out), expected);
  const CliResult bare = Convert({});
  EXPECT_EQ(bare.exitStatus, 64);
  EXPECT_EQ(bare.err, expected);
}

// The help texts name the driver's default files, as the dialog shows them.
TEST_F(ConvertCommandTest, HelpTextsNameTheDriversDefaultFiles) {
  const ConversionFiles defaults;
  struct Case {
    const char* command;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"convert",
       {"JIS X0201 Roman, codes 0x20-0x7E    (default " + defaults.romanBdf + ")",
        "JIS X0201 Katakana, codes 0xA0-0xDF (default " + defaults.katakanaBdf + ")",
        "JIS X0213 plane 1                   (default " + defaults.plane1Bdf + ")",
        "JIS X0213 plane 2                   (default " + defaults.plane2Bdf + ")",
        "the font to write                   (default " + defaults.ttfFile + ")"}},
      {"preview", {"with FONT (default " + defaults.ttfFile + ")"}},
      {"split", {"Makes " + defaults.romanBdf + ", " + defaults.plane1Bdf + " and " + defaults.plane2Bdf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string help = RunCli({c.command, "--help"}, m_folder.Path().string()).out;
    for (const std::string& piece : c.pieces) EXPECT_NE(help.find(piece), std::string::npos) << piece;
  }
}

// On a terminal the glyph texts share one line, redrawn in place and now and
// then only; taken out, they leave exactly the lines shown without one.
TEST_F(ConvertCommandTest, ProgressOnATerminalIsOneLineRedrawnInPlace) {
  std::vector<bdf_fixture::Glyph> plane1;
  for (unsigned row = 0x21; row <= 0x7E; ++row) {
    for (unsigned cell = 0x21; cell <= 0x7E; ++cell)
      plane1.push_back(PatternGlyph(row << 8 | cell, 12, row * cell));
  }
  WriteWholeFile(m_folder / "k12-1.bdf", InputText(InputRole::Plane1, plane1));
  const std::size_t glyphsHandedOver = 2 + plane1.size() + 1;

  CliResult result = Convert({"convert"}, ErrorStream::Terminal);
  EXPECT_EQ(result.exitStatus, 0) << result.err;

  const std::string progressStart = "\rBDF (ShiftJIS：0x";
  const std::string clearToEnd = "\033[K";
  std::string lines = result.err;
  std::size_t draws = 0;
  for (std::size_t at; (at = lines.find('\r')) != std::string::npos;) {
    std::size_t end = lines.find(clearToEnd, at);
    ASSERT_NE(end, std::string::npos) << "a carriage return without clear-to-end";
    std::string segment = lines.substr(at, end - at);
    if (segment.size() > 1) {
      ++draws;
      EXPECT_EQ(segment.rfind(progressStart, 0), 0u) << segment;
      EXPECT_EQ(segment.find('\n'), std::string::npos) << segment;
    }
    lines.erase(at, end + clearToEnd.size() - at);
    // A drawn line is redrawn or cleared before anything else is written.
    if (segment.size() > 1) {
      EXPECT_EQ(lines.substr(at, 1), "\r") << "text written after " << segment;
    }
  }
  // After the completion text, the one line that tells how to install.
  EXPECT_EQ(lines, ReadingDefaults + DoneDefault +
                       "to use it here: convert with --unicode, then pellorin-cli install zelmio12.ttf\n");
  EXPECT_GE(draws, 1u);
  EXPECT_LT(draws * 20, glyphsHandedOver) << draws << " draws";
}

// `text` with its `piece` replaced.
std::string Replaced(std::string text, const std::string& piece, const std::string& replacement) {
  const std::size_t at = text.find(piece);
  EXPECT_NE(at, std::string::npos) << "no " << piece << " in the fixture";
  return at == std::string::npos ? text : text.replace(at, piece.size(), replacement);
}

struct WarningCase {
  const char* name;
  const char* option;  // the input the file is given as
  std::string fileText;
  std::string problem;  // what the line says after "warning: " or "error: "
};

class ConvertInputCheckTest : public ConvertCommandTest {
 protected:
  std::vector<WarningCase> Cases() {
    return {
        {"no STARTFONT line", "--plane1", "root:x:0:0:root:/root:/bin/sh\n",
         "not a BDF font (it does not begin with STARTFONT)"},
        {"a Unicode font as plane 1", "--plane1", bdf_fixture::Text({m_plane1}, {"ISO10646", "1"}),
         "a Unicode font, not JIS X0208 or JIS X0213 plane 1: use pellorin-cli split "
         "(CHARSET_REGISTRY \"ISO10646\")"},
        {"a Latin font as Roman", "--roman", bdf_fixture::Text({m_roman}, {"ISO8859", "1"}),
         "not a JIS X0201 font (CHARSET_REGISTRY \"ISO8859\", CHARSET_ENCODING \"1\")"},
        {"plane 1 of JIS X0213 as plane 2", "--plane2", bdf_fixture::Text({m_plane2}, {"JISX0213.2004", "1"}),
         "not a JIS X0213 plane 2 font (CHARSET_REGISTRY \"JISX0213.2004\", CHARSET_ENCODING \"1\")"},
        {"a 16-pixel font", "--plane1",
         Replaced(InputText(InputRole::Plane1, {m_plane1}), "PIXEL_SIZE 12\n", "PIXEL_SIZE 16\n"),
         "not a 12-pixel font (PIXEL_SIZE 16)"},
        {"a Roman file without Roman glyphs", "--roman", InputText(InputRole::Roman, {m_katakana}),
         "no glyph taken for JIS X0201 Roman (codes 0x20 to 0x7E)"},
        {"a plane file without glyphs", "--plane2", InputText(InputRole::Plane2, {}),
         "no glyph taken for JIS X0213 plane 2 (it has no glyph)"},
    };
  }
};

// Each kind of warning once, on its own, as one line naming the file; the
// font is the one the same glyphs give without the check.
TEST_F(ConvertInputCheckTest, EachWarningIsOneLineAndChangesNothing) {
  for (const WarningCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(m_folder / "input.bdf", c.fileText);
    CliResult warned = Convert({"convert", "-q", c.option, "input.bdf", "-o", "warned.ttf"});
    EXPECT_EQ(warned.exitStatus, 0);
    EXPECT_EQ(warned.err, "pellorin-cli: input.bdf: warning: " + c.problem + "\n");

    // The same glyphs without the header that was warned about.
    std::string bare = c.fileText;
    std::size_t properties = bare.find("STARTPROPERTIES");
    if (properties != std::string::npos) bare.erase(properties, bare.find("CHARS ") - properties);
    WriteWholeFile(m_folder / "bare.bdf", bare);
    CliResult plain = Convert({"convert", "-q", c.option, "bare.bdf", "-o", "plain.ttf"});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(ReadFileText(m_folder / "warned.ttf"), ReadFileText(m_folder / "plain.ttf"));
  }
}

// With --size the inputs are checked against that size: a 12-pixel file is
// the one warned about then, and a file of the size is not.
TEST_F(ConvertInputCheckTest, PixelSizesAreCheckedAgainstTheSizeAsked) {
  struct SizeCase {
    std::vector<std::string> size;
    const char* pixelSize;
    std::string warning;
  };
  const SizeCase cases[] = {
      {{"--size", "16"},
       "PIXEL_SIZE 12\n",
       "pellorin-cli: input.bdf: warning: not a 16-pixel font (PIXEL_SIZE 12)\n"},
      {{"--size", "16"}, "PIXEL_SIZE 16\n", ""},
      {{"--size", "12"}, "PIXEL_SIZE 12\n", ""},
      {{}, "PIXEL_SIZE 10\n", "pellorin-cli: input.bdf: warning: not a 12-pixel font (PIXEL_SIZE 10)\n"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.pixelSize) + (c.size.empty() ? "" : " --size " + c.size[1]));
    WriteWholeFile(m_folder / "input.bdf",
                   Replaced(InputText(InputRole::Plane1, {m_plane1}), "PIXEL_SIZE 12\n", c.pixelSize));
    std::vector<std::string> command = {"convert", "-q", "--plane1", "input.bdf", "-o", "sized.ttf"};
    command.insert(command.end(), c.size.begin(), c.size.end());
    CliResult result = Convert(command);
    // The other inputs of another size are absent, and 12 rows are no glyph
    // of 16: only the line about the size counts here.
    std::string aboutInput;
    for (std::size_t at = 0, end; at < result.err.size(); at = end + 1) {
      end = result.err.find('\n', at);
      const std::string line = result.err.substr(at, end - at + 1);
      if (line.find("pixel font") != std::string::npos) aboutInput += line;
    }
    EXPECT_EQ(aboutInput, c.warning);
  }
}

TEST_F(ConvertInputCheckTest, FittingHeadersGiveNoWarning) {
  // The Roman and Katakana file says JIS X0201 with its PIXEL_SIZE 12; the
  // others say it in lower case with CR LF line ends, and as the JIS X0213
  // of 2000.
  WriteWholeFile(m_folder / "6x12rk.bdf", InputText(InputRole::Roman, {m_roman, m_katakana}));
  WriteWholeFile(m_folder / "k12-1.bdf",
                 Replaced(bdf_fixture::Text({m_plane1}, {"jisx0208.1990", "0"}),
                          "CHARSET_REGISTRY \"jisx0208.1990\"\nCHARSET_ENCODING \"0\"\n",
                          "CHARSET_REGISTRY \"jisx0208.1990\"\r\nCHARSET_ENCODING \"0\"\r\n"));
  WriteWholeFile(m_folder / "k12-2.bdf", bdf_fixture::Text({m_plane2}, {"JISX0213.2000", "2"}));
  CliResult result = Convert({"convert", "-q", "--strict"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  ExpectFontWithGlyphs("zelmio12.ttf", true);
}

// With --strict every warning, and an input that cannot be opened, is an
// error: exit status 1, and the font that was there stays as it was, with
// nothing left beside it.
TEST_F(ConvertInputCheckTest, StrictLeavesAnExistingFontUntouched) {
  std::vector<WarningCase> cases = Cases();
  cases.push_back({"an input that cannot be opened", "--plane2", "", ""});
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(m_folder / "zelmio12.ttf", "the font the user already has");
    std::filesystem::remove(m_folder / "input.bdf");
    if (!c.fileText.empty() || !c.problem.empty()) WriteWholeFile(m_folder / "input.bdf", c.fileText);
    const std::set<std::string> before = FolderEntries(m_folder.Path());

    CliResult result = Convert({"convert", "--strict", c.option, "input.bdf"});
    EXPECT_EQ(result.exitStatus, 1);
    std::string line =
        c.problem.empty()
            ? "pellorin-cli: input.bdf: BDFファイルのオープンに失敗しました。 (No such file or directory)\n"
            : "pellorin-cli: input.bdf: error: " + c.problem + "\n";
    EXPECT_NE(result.err.find(line), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("変換終了"), std::string::npos) << "no font is announced";
    EXPECT_TRUE(result.out.ends_with("font: zelmio12.ttf: not written (--strict)\n")) << result.out;
    EXPECT_EQ(ReadFileText(m_folder / "zelmio12.ttf"), "the font the user already has");
    EXPECT_EQ(FolderEntries(m_folder.Path()), before);
  }
}

// Names that are not UTF-8, or hold control characters, are shown escaped,
// never as raw bytes on the terminal; status and error lines alike.
// Inputs that cannot seek, as a shell hands them over: the font is the
// files' own, and the header check looks at the bytes the reader read
// (a second open of a pipe would find it empty).
TEST_F(ConvertInputCheckTest, PipesAndFifosAreReadAsFiles) {
  ASSERT_EQ(Convert({"convert", "-q", "-o", "files.ttf"}).exitStatus, 0);
  WriteWholeFile(m_folder / "unicode.bdf", bdf_fixture::Text({m_plane1}, {"ISO10646", "1"}));
  struct PipeCase {
    const char* how;
    std::string script;  // "$0" is pellorin-cli
    std::string err;
  };
  const PipeCase cases[] = {
      {"Roman and Katakana from one pipe on standard input",
       "cat 6x12rk.bdf | \"$0\" convert -q --strict --roman /dev/stdin --katakana /dev/stdin -o piped.ttf",
       ""},
      {"process substitution", "\"$0\" convert -q --strict --plane1 <(cat k12-1.bdf) -o piped.ttf", ""},
      {"a FIFO",
       "mkfifo p2 && { cat k12-2.bdf > p2 & } && \"$0\" convert -q --strict --plane2 p2 -o piped.ttf", ""},
      {"a header checked through a pipe",
       "cat unicode.bdf | \"$0\" convert -q --plane1 /dev/stdin -o piped.ttf",
       "pellorin-cli: /dev/stdin: warning: a Unicode font, not JIS X0208 or JIS X0213 plane 1: use "
       "pellorin-cli split (CHARSET_REGISTRY \"ISO10646\")\n"},
  };
  for (const PipeCase& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(m_folder / "p2");
    std::filesystem::remove(m_folder / "piped.ttf");
    const CliResult result = child_test::RunProgram({"bash", "-c", c.script, cli_test::CliCommand({})[0]},
                                                    {.folder = m_folder.Path().string()});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(ReadFileText(m_folder / "piped.ttf") == ReadFileText(m_folder / "files.ttf"));
  }
}

TEST_F(ConvertCommandTest, NamesThatAreNotUtf8AreShownEscaped) {
  CliResult result = Convert({"convert", "--plane2", "bad\xFF\x1B[2Jname.bdf"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("bad\\xff\\x1b[2Jname.bdf を読み込み中...\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("pellorin-cli: bad\\xff\\x1b[2Jname.bdf: BDFファイルのオープンに失敗しました。"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find('\x1B'), std::string::npos);
  EXPECT_EQ(result.err.find('\xFF'), std::string::npos);
  EXPECT_NE(result.out.find("JIS X0213 plane 2: bad\\xff\\x1b[2Jname.bdf: not opened\n"), std::string::npos);
}

}  // namespace
