// xterm, given the font as the README's recipe names it, draws a line of
// Latin and Japanese text with the Unicode edition's own bitmaps in cells of
// their width: a half-width character in one 6-pixel cell, a full-width one
// in two, so that Latin text is not spread out. xterm runs on a virtual X
// server (Xvfb), whose screen is read from the frame buffer file that Xvfb
// keeps in the XWD format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RasterCompare.h"
#include "UnicodeFonts.h"
#include "tests/support/Utf8.h"

namespace unicode_test {
namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 64;
// Time for Xvfb to start, and for xterm to start and draw.
constexpr auto StartTimeout = std::chrono::seconds(10);

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The font pattern of the README's xterm recipe: what stands between the
// quotes of its `xterm -fa '...'`.
std::string ReadmeXtermPattern() {
  std::ifstream readme(PELLORIN_README);
  const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  const std::string opening = "xterm -fa '";
  const std::size_t start = text.find(opening);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find('\'', start + opening.size());
  return end == std::string::npos ? "" : text.substr(start + opening.size(), end - start - opening.size());
}

// A program started in the background with its output in a file, ended with
// SIGTERM when the test is done with it.
class BackgroundProgram {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // `environment` is put over this process's own; `keepOpenFd` is a
  // descriptor that the program inherits. The child only rearranges its
  // descriptors before the program starts: everything else is made here.
  BackgroundProgram(std::vector<std::string> words, const Environment& environment,
                    const std::string& outputFile, int keepOpenFd = -1)
      : m_outputFile(outputFile) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings;
    for (const auto& [name, value] : environment) settings.push_back(name + "=" + value);
    for (char** inherited = environ; *inherited; ++inherited) {
      const std::string setting = *inherited;
      const std::string name = setting.substr(0, setting.find('='));
      bool replaced = false;
      for (const auto& given : environment) replaced = replaced || given.first == name;
      if (!replaced) settings.push_back(setting);
    }
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
      ::dup2(nothing, STDIN_FILENO);
      if (keepOpenFd >= 0) ::fcntl(keepOpenFd, F_SETFD, 0);
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(output);
    ::close(nothing);
  }
  ~BackgroundProgram() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Started() const { return m_pid > 0; }
  // What it has printed, for a failure message.
  std::string Output() const { return ReadFileText(m_outputFile); }

 private:
  pid_t m_pid = -1;
  std::string m_outputFile;
};

// Xvfb with one screen of 24-bit colour on a white root window and no mouse
// pointer (which would be ink); its frame buffer is the file Xvfb_screen0 in
// `dir`.
class VirtualScreen {
 public:
  explicit VirtualScreen(const ScratchDir& dir) : m_frameBuffer(dir / "Xvfb_screen0") {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    m_server = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                 std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) + "x24",
                                 "-fbdir", dir.Path().string(), "-nolisten", "tcp", "-wr", "-nocursor"},
        BackgroundProgram::Environment{}, dir / "xvfb.log", ready[1]);
    ::close(ready[1]);
    // Xvfb writes its display number when it takes connections.
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&waiting, 1, 100) <= 0) continue;
      char buffer[16];
      const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ready[0]);
    if (number.find('\n') != std::string::npos) m_display = ":" + number.substr(0, number.find('\n'));
  }

  // ":N" once the server runs; empty when it did not start.
  const std::string& Display() const { return m_display; }
  std::string ServerOutput() const { return m_server ? m_server->Output() : ""; }

  // The screen as ink (every colour channel dark) on paper; empty when the
  // frame buffer is not the 32-bit ZPixmap it is asked to be.
  InkPicture Read() const {
    const std::string file = ReadFileText(m_frameBuffer);
    InkPicture picture;
    // XWD's header: 25 big-endian 32-bit fields, the window name, then one
    // 12-byte entry per colour, then the pixels.
    constexpr std::size_t HeaderFields = 25;
    if (file.size() < HeaderFields * 4) return picture;
    auto field = [&](std::size_t index) {
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(file[index * 4 + i]);
      return value;
    };
    enum { HeaderSize = 0, PixmapFormat = 2, Width = 4, Height = 5, ByteOrder = 7, BitsPerPixel = 11 };
    enum { BytesPerLine = 12, ColourCount = 19 };
    constexpr std::uint32_t ZPixmap = 2;
    constexpr std::uint32_t LeastSignificantFirst = 0;
    if (field(PixmapFormat) != ZPixmap || field(BitsPerPixel) != 32 ||
        field(ByteOrder) != LeastSignificantFirst)
      return picture;
    const std::size_t pixels = field(HeaderSize) + std::size_t{field(ColourCount)} * 12;
    const std::size_t bytesPerLine = field(BytesPerLine);
    const int width = static_cast<int>(field(Width));
    const int height = static_cast<int>(field(Height));
    if (file.size() < pixels + bytesPerLine * height) return picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Blue, green, red, unused: the least significant byte first.
        const char* pixel = file.data() + pixels + y * bytesPerLine + x * 4;
        bool dark = true;
        for (int channel = 0; channel < 3; ++channel)
          dark = dark && static_cast<std::uint8_t>(pixel[channel]) < 0x80;
        picture.ink.push_back(dark);
      }
    }
    return picture;
  }

 private:
  std::string m_frameBuffer;
  std::unique_ptr<BackgroundProgram> m_server;
  std::string m_display;
};

TEST(XtermClientTest, TheReadmesRecipeDrawsTheBitmapsInCellsOfTheirWidth) {
  // scripts/install-deps installs both, so their absence is a fault of the
  // set-up, not a reason to pass quietly.
  ASSERT_TRUE(OnPath("Xvfb")) << "Xvfb is not installed (Debian package xvfb)";
  ASSERT_TRUE(OnPath("xterm")) << "xterm is not installed (Debian package xterm)";
  const std::string pattern = ReadmeXtermPattern();
  ASSERT_NE(pattern, "") << "no `xterm -fa '...'` in " << PELLORIN_README;

  // Half-width Latin and katakana, full-width kanji and kana, and spaces
  // between them: each in the cell of its own width.
  const std::u32string codePoints = U"Zelmio-12 ABC 日本語 ｶﾀｶﾅ カタカナ";
  std::string text;
  for (char32_t codePoint : codePoints) text += test_support::Utf8(codePoint);
  const InkPicture expected = Trimmed(ExpectedLine(ShinonomeGlyphsOf(codePoints)));
  ASSERT_GT(expected.width, 0);

  ScratchDir dir;
  VirtualScreen screen(dir);
  ASSERT_NE(screen.Display(), "") << "Xvfb did not start:\n" << screen.ServerOutput();
  // No window border (it would be ink around the text) and no cursor; the
  // user's own X resources stay out of it.
  BackgroundProgram xterm(
      {"xterm", "-fa", pattern, "-bw", "0", "-geometry", "50x2+0+0", "-ut", "-e", "sh", "-c",
       "printf '\\033[?25l%s' \"$1\"; exec sleep 60", "sh", text},
      {{"DISPLAY", screen.Display()}, {"HOME", dir.Path().string()}, {"LC_ALL", "C.UTF-8"}},
      dir / "xterm.log");
  ASSERT_TRUE(xterm.Started());

  // xterm draws when it is ready; until then, or if it draws wrongly, the
  // last picture seen is what the failure shows.
  InkPicture drawn;
  const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    drawn = Trimmed(screen.Read());
  } while (Text(drawn) != Text(expected) && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(Text(drawn), Text(expected)) << "xterm -fa '" << pattern << "' printed:\n" << xterm.Output();
}

}  // namespace
}  // namespace unicode_test
