/*
 * Starts a program by fork and exec and gathers its two output streams into one ProgramEnd. The
 * constructor makes the pipes or the pseudo-terminal, the new process puts its ends on descriptors
 * 0 to 2, and the parent keeps the reading ends. AwaitError and Finish both draw through ReadSome,
 * so text read while awaiting stays in the final result. Finish reaps the process once, and after
 * that Signal does nothing.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "AsNobody.h"

namespace child_test {

namespace {

// What the new process does before the program takes it over; it never
// returns. `errWrite` is the write end of the error pipe, or -1 for the
// terminal named `terminalName`.
[[noreturn]] void BecomeProgram(char* const* argv, const ProgramSetting& setting, int outWrite, int errWrite,
                                const std::string& terminalName) {
  const int nothing = ::open("/dev/null", O_RDWR);
  if (nothing < 0) ::_exit(126);
  if (!setting.collectOutput) {
    outWrite = errWrite = nothing;
  } else if (setting.errorStream == ErrorStream::Terminal) {
    // A session of its own, whose controlling terminal is the one opened here.
    ::setsid();
    errWrite = ::open(terminalName.c_str(), O_RDWR);
    // Raw mode turns off output processing, which could otherwise make "\r\n" of each "\n".
    termios mode{};
    if (errWrite >= 0 && ::tcgetattr(errWrite, &mode) == 0) {
      ::cfmakeraw(&mode);
      ::tcsetattr(errWrite, TCSANOW, &mode);
    }
  }
  if (errWrite < 0 || (!setting.folder.empty() && ::chdir(setting.folder.c_str()) != 0)) ::_exit(126);
  ::dup2(nothing, 0);
  ::dup2(outWrite, 1);
  ::dup2(errWrite, 2);
  for (const auto& [name, value] : setting.environment) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // This hook runs before the rights are dropped, so it can still do what nobody may not.
  if (setting.inChild && !setting.inChild()) ::_exit(125);
  if (setting.asNobody && !DropToNobody()) ::_exit(125);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& command, const ProgramSetting& setting) {
  // execvp wants writable words, so argv points into this copy, which must not change afterwards.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  std::string terminalName;
  if (setting.collectOutput) {
    // Close-on-exec keeps these descriptors out of the program; the copies made by dup2 lack the
    // flag and survive.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
    m_streams[0] = outPipe[0];
    if (setting.errorStream == ErrorStream::Terminal) {
      m_streams[1] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (m_streams[1] < 0 || ::grantpt(m_streams[1]) != 0 || ::unlockpt(m_streams[1]) != 0 ||
          ::ptsname(m_streams[1]) == nullptr) {
        ::close(outPipe[1]);
        // Leaving early keeps m_pid at -1, so Finish answers at once with status -1; the
        // destructor closes what m_streams holds.
        return;
      }
      terminalName = ::ptsname(m_streams[1]);
    } else {
      if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[1]);
        return;
      }
      m_streams[1] = errPipe[0];
    }
  }

  m_pid = ::fork();
  if (m_pid == 0) BecomeProgram(argv.data(), setting, outPipe[1], errPipe[1], terminalName);
  // While the parent held a write end, its own reads would never see the end of the pipe.
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  if (errPipe[1] >= 0) ::close(errPipe[1]);
}

StartedProgram::~StartedProgram() {
  if (!m_finished && m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    Finish();
  }
  for (int& stream : m_streams) {
    if (stream >= 0) ::close(stream);
  }
}

void StartedProgram::Signal(int signalNumber) const {
  if (m_pid > 0 && !m_finished) ::kill(m_pid, signalNumber);
}

bool StartedProgram::ReadSome(int timeoutMilliseconds) {
  // poll skips negative descriptors, so a stream that has ended can keep its place here.
  pollfd streams[2] = {{m_streams[0], POLLIN, 0}, {m_streams[1], POLLIN, 0}};
  if (streams[0].fd < 0 && streams[1].fd < 0) return false;
  if (::poll(streams, 2, timeoutMilliseconds) < 0) return errno == EINTR;
  std::string* texts[2] = {&m_end.out, &m_end.err};
  for (int i = 0; i < 2; ++i) {
    // A closed writer may show as a hang-up without POLLIN, so any event leads to a read, which
    // tells data from the end.
    if (streams[i].fd < 0 || streams[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      texts[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // The end of a pipe, or EIO once the terminal's last writer has gone.
      ::close(m_streams[i]);
      m_streams[i] = -1;
    }
  }
  return m_streams[0] >= 0 || m_streams[1] >= 0;
}

bool StartedProgram::AwaitError(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (m_end.err.find(text) == std::string::npos) {
    // The time left is worked out anew each round, so steady output cannot stretch the wait past
    // the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) break;
  }
  return m_end.err.find(text) != std::string::npos;
}

ProgramEnd StartedProgram::Finish() {
  if (m_finished || m_pid <= 0) return m_end;
  // Both streams are drained before waitpid, because a program blocked on a full pipe would never
  // exit.
  while (ReadSome(-1)) {
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(m_pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == m_pid) {
    if (WIFEXITED(status)) m_end.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) m_end.signal = WTERMSIG(status);
  }
  m_finished = true;
  return m_end;
}

ProgramEnd RunProgram(const std::vector<std::string>& command, const ProgramSetting& setting) {
  return StartedProgram(command, setting).Finish();
}

}  // namespace child_test
