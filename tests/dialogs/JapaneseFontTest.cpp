// The dialog program started where fontconfig knows no Japanese font: it says
// so on standard error, instead of only drawing empty boxes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "DialogTestSupport.h"

namespace {

const std::string NoJapaneseFont = "pellorin: no installed font has Japanese characters";

// Starts `pellorin` with a fontconfig configuration that sees `fontDirs`
// only, collects its standard error until `expected` shows or `seconds`
// pass, then ends the program.
std::string StandardErrorOfDialog(const std::vector<std::string>& fontDirs, const std::string& expected,
                                  int seconds) {
  ScratchDir dir;
  const std::string config = dialog_test::WriteFontConfig(dir, fontDirs);
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(errPipe[1], 2);
    execl(PELLORIN_DIALOG_PROGRAM, PELLORIN_DIALOG_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errPipe[1]);
  std::string err;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (err.find(expected) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd stream{errPipe[0], POLLIN, 0};
    if (poll(&stream, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(errPipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    err.append(buffer, static_cast<std::size_t>(got));
  }
  close(errPipe[0]);
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  return err;
}

TEST(JapaneseFont, ItsAbsenceIsSaidOnStandardError) {
  ScratchDir empty;
  std::string err = StandardErrorOfDialog({empty.Path().string()}, NoJapaneseFont, 20);
  EXPECT_NE(err.find(NoJapaneseFont), std::string::npos) << err;
  EXPECT_NE(err.find("IPA Gothic"), std::string::npos) << err;
}

// With IPA Gothic, which the install rules require, nothing is said. The
// check comes before the dialog is shown; two seconds are ample for it.
TEST(JapaneseFont, WithIpaGothicNothingIsSaid) {
  std::string err = StandardErrorOfDialog({"/usr/share/fonts/opentype/ipafont-gothic"}, NoJapaneseFont, 2);
  EXPECT_EQ(err.find(NoJapaneseFont), std::string::npos) << err;
}

}  // namespace
