// pellorin-cli convert: the dialog's Convert button from a shell.
//
// The status texts that the dialog shows in its status line go to standard
// error: the file and completion texts as lines, the per-glyph text only on a
// terminal, as one line redrawn in place. The failures that the dialog shows
// as message boxes are error lines, at the same moments. A summary of what
// each input gave goes to standard output.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "CommandLine.h"
#include "Commands.h"
#include "app/convert/BdfInputCheck.h"
#include "app/convert/ConversionDriver.h"
#include "app/webfont/Woff2Font.h"
#include "bdf/GlyphStore.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/FileException.h"
#include "res/Resource.h"
#include "ttf/TtfBuilder.h"

const char ConvertUsage[] =
    "usage: pellorin-cli convert [--roman F] [--katakana F] [--plane1 F] [--plane2 F]\n"
    "                            [-o|--output F] [--unicode|--outline] [--size N] [-q|--quiet]\n"
    "                            [--strict]\n";

namespace {

// The defaults are the driver's, as the dialog shows them.
std::string ConvertHelp() {
  const ConversionFiles defaults;
  return "\n"
         "Builds a Shift_JIS X0213 bitmap TrueType font from four 12-dot BDF files\n"
         "(or of another size, with --size).\n"
         "\n"
         "  --roman F       JIS X0201 Roman, codes 0x20-0x7E    (default " +
         defaults.romanBdf +
         ")\n"
         "  --katakana F    JIS X0201 Katakana, codes 0xA0-0xDF (default " +
         defaults.katakanaBdf +
         ")\n"
         "  --plane1 F      JIS X0213 plane 1                   (default " +
         defaults.plane1Bdf +
         ")\n"
         "  --plane2 F      JIS X0213 plane 2                   (default " +
         defaults.plane2Bdf +
         ")\n"
         "  -o, --output F  the font to write                   (default " +
         defaults.ttfFile +
         ")\n"
         "  --unicode       add Unicode character maps, so that Linux programs\n"
         "                  (fontconfig, Pango, Qt, HarfBuzz) use the font at 12 px\n"
         "  --outline       the --unicode font with outlines traced from the bitmaps\n"
         "                  beside them: for Chromium, PDF, Windows and macOS, and every\n"
         "                  multiple of 12 px; with -o NAME.woff2, a web font\n"
         "  --size N        inputs of N dots (an even number from 8 to 32): half-width\n"
         "                  N/2 x N, full-width N x N; the default names follow the size\n"
         "                  (N=16: 8x16rk.bdf, k16-1.bdf, k16-2.bdf, zelmio16.ttf)\n"
         "  -q, --quiet     show errors only, and no summary\n"
         "  --strict        make no font when an input cannot be opened or does not\n"
         "                  look like the font its option names\n"
         "\n"
         "Each input is checked: a file that is not a BDF font, has another\n"
         "character set or pixel size, or gives no glyph, is warned about.\n"
         "\n"
         "Exit status: 0 done; 1 an input could not be opened (the font is still\n"
         "written without its glyphs, unless --strict) or read (no font), or with\n"
         "--strict an input was warned about (no font); 2 the font could not be\n"
         "written; 64 a bad command line, or the font would replace one of its inputs.\n";
}

struct ConvertOptions {
  ConversionFiles files;
  bool quiet = false;
  bool strict = false;
  bool unicode = false;
  bool outline = false;
  bool webFont = false;  // WOFF2, for an output name that ends in .woff2
};

// Values above any character, so getopt_long can return them for the options
// that have no short form.
enum LongOnlyOption {
  OptionRoman = 0x100,
  OptionKatakana,
  OptionPlane1,
  OptionPlane2,
  OptionUnicode,
  OptionOutline,
  OptionSize,
  OptionStrict
};

const option ConvertLongOptions[] = {
    {"roman", required_argument, nullptr, OptionRoman},
    {"katakana", required_argument, nullptr, OptionKatakana},
    {"plane1", required_argument, nullptr, OptionPlane1},
    {"plane2", required_argument, nullptr, OptionPlane2},
    {"output", required_argument, nullptr, 'o'},
    {"unicode", no_argument, nullptr, OptionUnicode},
    {"outline", no_argument, nullptr, OptionOutline},
    {"size", required_argument, nullptr, OptionSize},
    {"quiet", no_argument, nullptr, 'q'},
    {"strict", no_argument, nullptr, OptionStrict},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

ParseResult BadCommandLine(const std::string& problem) {
  return ::BadCommandLine("convert", ConvertUsage, problem);
}

ParseResult ParseConvertOptions(int argc, char** argv, ConvertOptions& options) {
  BeginOptionParse();
  // The names given, over the defaults of the size, which may come after them.
  std::optional<std::string> named[5];
  std::string* const fields[5] = {&options.files.romanBdf, &options.files.katakanaBdf,
                                  &options.files.plane1Bdf, &options.files.plane2Bdf, &options.files.ttfFile};
  unsigned pixels = options.files.pixels;
  for (;;) {
    int choice = getopt_long(argc, argv, ":o:qh", ConvertLongOptions, nullptr);
    if (choice == -1) break;
    if (optarg && *optarg == '\0') return BadCommandLine(EmptyValueProblem(choice, ConvertLongOptions));
    switch (choice) {
      case OptionRoman:
        named[0] = optarg;
        break;
      case OptionKatakana:
        named[1] = optarg;
        break;
      case OptionPlane1:
        named[2] = optarg;
        break;
      case OptionPlane2:
        named[3] = optarg;
        break;
      case 'o':
        named[4] = optarg;
        break;
      case OptionSize: {
        const std::string_view text(optarg);
        long value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !IsFontPixelSize(value))
          return BadCommandLine("--size takes an even number of dots from " + std::to_string(MinFontPixels) +
                                " to " + std::to_string(MaxFontPixels) + ", not '" + optarg + "'");
        pixels = static_cast<unsigned>(value);
        break;
      }
      case OptionUnicode:
        options.unicode = true;
        break;
      case OptionOutline:
        options.outline = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case OptionStrict:
        options.strict = true;
        break;
      case 'h':
        return ParseResult::Help;
      default:
        return BadCommandLine(OptionProblem(choice, argv, "a file name"));
    }
  }
  if (optind < argc) return BadCommandLine(std::string("unexpected argument '") + argv[optind] + "'");
  const Edition unset = options.files.edition;
  options.files = DefaultFilesFor(pixels);
  options.files.edition = unset;
  for (unsigned index = 0; index < 5; ++index)
    if (named[index]) *fields[index] = *named[index];
  options.webFont = NamesWebFont(options.files.ttfFile);
  // A web font is drawn from outlines alone: a bitmap edition would draw nothing.
  if (options.webFont && !options.outline) {
    return BadCommandLine("a WOFF2 web font needs outlines: convert with --outline");
  }
  // The outline edition is the Unicode edition with outlines: --unicode
  // beside it asks for nothing else. Its web font leaves the strikes out.
  options.files.edition = options.webFont   ? Edition::Web
                          : options.outline ? Edition::Outline
                          : options.unicode ? Edition::Unicode
                                            : Edition::Default;
  return ParseResult::Run;
}

// Standard error as the dialog's status line and message boxes.
class ConsoleStatus {
 public:
  ConsoleStatus(bool quiet, bool terminal) : m_quiet(quiet), m_terminal(terminal) {}

  // Which texts are shown: decided before the driver formats them.
  bool Wants(unsigned stringId) {
    if (m_quiet) return false;
    switch (stringId) {
      case IDS_ADDING_GLYPH:
        return m_terminal && ProgressDue();
      case IDS_READING_FILE:
      case IDS_CONVERSION_DONE:
        return true;
      default:
        // The failure text that ends a run without a font: its error line
        // has already said it.
        return false;
    }
  }

  void Show(unsigned stringId, const std::string& text) {
    if (stringId == IDS_ADDING_GLYPH) {
      // One call, so the unbuffered stream writes the line in one piece.
      std::fprintf(stderr, "\r%s\033[K", text.c_str());
      m_progressShown = true;
    } else {
      EndProgress();
      std::fprintf(stderr, "%s\n", text.c_str());
    }
  }

  // A failure at the moment the dialog shows its message box; the fallback
  // text is the one the dialog's framework gives a file error that ends the
  // command.
  void ShowFailure(const CFileException& failure, unsigned nIDFallback = 0) {
    EndProgress();
    ReportFailure(failure, nIDFallback);
  }

  // A warning about an input: "pellorin-cli: FILE: warning: WHAT (REASON)".
  void ShowWarning(const AfxMessage& message) {
    EndProgress();
    std::fprintf(stderr, "pellorin-cli: %s\n", AfxMessageLine(message).c_str());
  }

  // Clears the progress line, so that what follows starts on a clean line.
  void EndProgress() {
    if (!m_progressShown) return;
    std::fputs("\r\033[K", stderr);
    m_progressShown = false;
    m_nextDraw = {};
  }

 private:
  // A plane file hands over thousands of glyphs in a few milliseconds; drawing
  // each would cost more than converting it, so the line is redrawn only as
  // often as the eye can follow.
  static constexpr std::chrono::milliseconds DrawInterval{50};

  bool ProgressDue() {
    auto now = std::chrono::steady_clock::now();
    if (now < m_nextDraw) return false;
    m_nextDraw = now + DrawInterval;
    return true;
  }

  bool m_quiet;
  bool m_terminal;
  bool m_progressShown = false;
  std::chrono::steady_clock::time_point m_nextDraw{};
};

// A file name as a shell takes it back.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._/+-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The one line after a successful run on a terminal that tells how the font
// reaches this system's programs (string 9 speaks of the Control Panel).
std::string InstallHint(const ConversionFiles& files, bool webFont) {
  if (webFont) {
    return "to use it on a web page: @font-face { font-family: \"Zelmio-12\"; src: url(\"" + files.ttfFile +
           "\") format(\"woff2\"); }";
  }
  if (files.edition != Edition::Default)
    return "to use it here: pellorin-cli install " + ShellWord(files.ttfFile);
  return "to use it here: convert with --unicode, then pellorin-cli install " + ShellWord(files.ttfFile);
}

// The checks of the inputs: warnings, or with --strict failures of an input
// that keep the font from being written.
class InputChecks {
 public:
  InputChecks(const ConversionFiles& files, ConsoleStatus& console, CExitStatus& exitStatus, bool strict)
      : m_files(files), m_console(console), m_exitStatus(exitStatus), m_strict(strict) {}

  // A file that could not be opened has had its error line already.
  void PassDone(const PassResult& result) {
    if (!result.opened) return;
    const std::string& fileName = m_files.*RoleInfo(result.role).file;
    // The bytes the reader read: a pipe cannot be read again.
    const BdfHeader header = ParseBdfHeader(result.head);
    std::vector<InputProblem> problems = CheckBdfHeader(result.role, header, m_files.pixels);
    // A file that is no BDF font gives no glyph: saying so once is enough.
    if (header.startFont) {
      for (InputProblem& problem : CheckPassResult(result)) problems.push_back(std::move(problem));
    }
    for (const InputProblem& problem : problems) Report(fileName, problem);
  }

  // With --strict, an input that could not be opened counts as a problem too.
  bool MayWrite(const ConversionOutcome& outcome) const {
    return !m_strict || (m_problems == 0 && outcome.filesNotOpened == 0);
  }

 private:
  void Report(const std::string& fileName, const InputProblem& problem) {
    // The Roman and Katakana passes often read one file: its header is
    // reported once.
    if (!m_reported.insert(fileName + '\n' + problem.what).second) return;
    ++m_problems;
    if (!m_strict) {
      m_console.ShowWarning(AfxMessage("warning: " + problem.what, fileName, problem.reason));
      return;
    }
    const CFileException failure(CFileException::What::input, "error: " + problem.what, fileName,
                                 problem.reason);
    m_console.ShowFailure(failure);
    m_exitStatus.Add(failure);
  }

  const ConversionFiles& m_files;
  ConsoleStatus& m_console;
  CExitStatus& m_exitStatus;
  bool m_strict;
  unsigned m_problems = 0;
  std::set<std::string> m_reported;
};

// What each input gave and what became of the font, for standard output;
// for standard error when the font goes to standard output, however named.
void PrintSummary(const ConvertOptions& options, const ConversionOutcome& outcome) {
  std::FILE* const out = IsStandardOutput(options.files.ttfFile) ? stderr : stdout;
  for (const PassResult& pass : outcome.passes) {
    const InputRoleInfo& role = RoleInfo(pass.role);
    std::string line = std::string(role.name) + ": " + AfxDisplayFileName(options.files.*role.file) + ": ";
    if (!pass.opened) {
      line += "not opened";
    } else {
      line += std::to_string(pass.glyphsTaken) + (pass.glyphsTaken == 1 ? " glyph" : " glyphs");
      unsigned outside = pass.glyphsTaken - pass.glyphsPlaced;
      if (outside != 0) line += " (" + std::to_string(outside) + " with a code the font does not have)";
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  std::string font = "font: " + AfxDisplayFileName(options.files.ttfFile) + ": ";
  struct stat written {};
  if (outcome.fontWritten && ::stat(options.files.ttfFile.c_str(), &written) == 0) {
    font += "written, " + std::to_string(written.st_size) + " bytes";
  } else if (outcome.writeWithheld) {
    font += "not written (--strict)";
  } else {
    font += "not written";
  }
  std::fprintf(out, "%s\n", font.c_str());
  std::fflush(out);
}

}  // namespace

int RunConvert(int argc, char** argv) {
  ConvertOptions options;
  switch (ParseConvertOptions(argc, argv, options)) {
    case ParseResult::Help:
      std::fputs(ConvertUsage, stdout);
      std::fputs(ConvertHelp().c_str(), stdout);
      return ExitSuccess;
    case ParseResult::Bad:
      return ExitUsage;
    case ParseResult::Run:
      break;
  }

  const bool terminal = isatty(STDERR_FILENO) == 1;
  ConsoleStatus console(options.quiet, terminal);
  CExitStatus exitStatus;

  InputChecks checks(options.files, console, exitStatus, options.strict);
  ConversionHooks hooks{
      .passDone = [&checks](const PassResult& result) { checks.PassDone(result); },
      .mayWrite = [&checks](const ConversionOutcome& outcome) { return checks.MayWrite(outcome); },
      .failed =
          [&](const CFileException& failure) {
            console.ShowFailure(failure);
            exitStatus.Add(failure);
          },
      .encodeFile = nullptr,
  };

  if (options.webFont) {
    hooks.encodeFile = [&](std::span<const std::uint8_t> font,
                           std::string* whyNot) -> std::optional<std::vector<std::uint8_t>> {
      // Inputs that gave no glyph leave nothing for a browser to draw.
      if (!HasOutlines(font)) {
        *whyNot = "no glyph has ink, so a web font of it would draw nothing";
        return std::nullopt;
      }
      // Brotli at its highest quality takes seconds: say so, on a terminal.
      if (terminal && !options.quiet) {
        console.EndProgress();
        std::fputs("compressing the web font (WOFF2, Brotli at its highest quality)...\n", stderr);
      }
      std::optional<std::vector<std::uint8_t>> woff2 = MakeWoff2(font, whyNot);
      if (!woff2 && whyNot->empty()) *whyNot = "the WOFF2 encoder refuses the font";
      return woff2;
    };
  }

  CGlyphStore store(options.files.pixels);
  CTtfBuilder builder;
  ConversionOutcome outcome;
  try {
    outcome = RunConversion(
        options.files, store, builder,
        [&console](unsigned stringId, const std::string& text) { console.Show(stringId, text); },
        [&console](unsigned stringId) { return console.Wants(stringId); }, hooks);
  } catch (const CFileException& failure) {
    // A read failure inside an input ends the run, as it ends the dialog's
    // command.
    console.ShowFailure(failure, AFX_IDP_FAILED_IO_ERROR_READ);
    exitStatus.Add(failure);
    return exitStatus.Value();
  }
  console.EndProgress();
  // Nothing was read: there is nothing to sum up.
  if (outcome.outputIsAnInput) return exitStatus.Value();
  if (!options.quiet) PrintSummary(options, outcome);

  // A font withheld by --strict was withheld for its inputs' failures, each
  // counted as it was reported; whatever withholds it, it is never done.
  if (outcome.writeWithheld) exitStatus.Add(CFileException::What::input);
  if (exitStatus.Value() == ExitSuccess && terminal && !options.quiet)
    std::fprintf(stderr, "%s\n", InstallHint(options.files, options.webFont).c_str());
  return exitStatus.Value();
}
