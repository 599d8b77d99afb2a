// Runs the built pellorin-cli as a separate process, the way a shell does,
// and collects its exit status and both output streams.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/AsNobody.h"

#ifndef PELLORIN_CLI
#error "PELLORIN_CLI must name the pellorin-cli executable"
#endif

namespace cli_test {

struct CliResult {
  int exitStatus = -1;  // -1: the process did not end normally
  int endSignal = 0;    // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Where the program's standard error goes: a pipe, or a terminal (a
// pseudo-terminal in raw mode, so that the bytes arrive as written).
enum class ErrorStream { Pipe, Terminal };

// `inChild`, when given, runs in the new process just before the program
// starts: to lower a limit or drop privileges for it alone.
inline CliResult RunCli(const std::vector<std::string>& arguments, const std::string& workingFolder,
                        ErrorStream errorStream = ErrorStream::Pipe,
                        const std::function<void()>& inChild = {}) {
  CliResult result;
  int outPipe[2];
  int errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  int errRead = -1;
  std::string terminalName;
  if (errorStream == ErrorStream::Terminal) {
    errRead = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (errRead < 0 || grantpt(errRead) != 0 || unlockpt(errRead) != 0 || ptsname(errRead) == nullptr) {
      return result;
    }
    terminalName = ptsname(errRead);
  } else {
    if (pipe2(errPipe, O_CLOEXEC) != 0) return result;
    errRead = errPipe[0];
  }

  // A copy that nobody can start too, for the cases that drop to nobody.
  std::vector<std::string> words = {ProgramNobodyCanRun(PELLORIN_CLI)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    int errWrite = errPipe[1];
    if (errorStream == ErrorStream::Terminal) {
      setsid();
      errWrite = open(terminalName.c_str(), O_RDWR);
      termios mode{};
      if (errWrite >= 0 && tcgetattr(errWrite, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(errWrite, TCSANOW, &mode);
      }
    }
    int nothing = open("/dev/null", O_RDONLY);
    if (errWrite < 0 || nothing < 0 || chdir(workingFolder.c_str()) != 0) _exit(126);
    dup2(nothing, 0);
    dup2(outPipe[1], 1);
    dup2(errWrite, 2);
    if (inChild) inChild();
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);

  // Both streams are read as they come, so that neither can fill up and
  // stall the program.
  pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errRead, POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int openStreams = 2;
  while (openStreams > 0 && child > 0) {
    if (poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of a pipe, or EIO once the terminal's last writer has gone.
        close(streams[i].fd);
        streams[i].fd = -1;
        --openStreams;
      }
    }
  }
  for (pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.endSignal = WTERMSIG(status);
  }
  return result;
}

}  // namespace cli_test
