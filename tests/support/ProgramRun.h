// Runs a program as a process of its own, the way a shell does: in a given
// working folder, with variables of the environment set or taken away, its
// standard error on a pipe or on a terminal, as the user nobody when the
// tests run as root; and collects how it ended and what it wrote. The one
// way the tests, whatever they start, start a program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace child_test {

// Where the program's standard error goes: a pipe, or a terminal (a
// pseudo-terminal in raw mode, so that the bytes arrive as written).
enum class ErrorStream { Pipe, Terminal };

struct ProgramSetting {
  std::string folder = {};  // the working folder; empty: this process's own
  // A value sets the variable, an empty optional takes it away.
  std::map<std::string, std::optional<std::string>> environment = {};
  ErrorStream errorStream = ErrorStream::Pipe;
  // Without output, both streams go to /dev/null: for a program that is
  // killed at a random moment, whose output nobody reads.
  bool collectOutput = true;
  // Runs in the new process after the environment is set, just before the
  // program starts: to lower a limit or open a descriptor for it alone. A
  // false answer ends that process with 125 instead.
  std::function<bool()> inChild = {};
  // Root passes every permission check; nobody does not. Any other user
  // stays who they are and is held back by the permission bits themselves.
  bool asNobody = false;
};

struct ProgramEnd {
  int exitStatus = -1;  // -1 when it did not end normally (or never started)
  int signal = 0;       // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// A program that has been started. Its streams are read as they come, so
// that neither can fill up and stall it; one that is still running when
// this goes is killed.
class StartedProgram {
 public:
  // The first word is the program: a path, or a name looked up in PATH.
  // A program that cannot start ends with 127, a working folder or stream
  // that cannot be set up with 126.
  StartedProgram(const std::vector<std::string>& command, const ProgramSetting& setting);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t Pid() const { return m_pid; }
  void Signal(int signalNumber) const;

  // Reads until standard error holds `text`, the program closes its
  // streams, or `timeout` has passed; true when the text showed.
  bool AwaitError(std::string_view text, std::chrono::milliseconds timeout);

  // Reads both streams to their end and waits for the program.
  ProgramEnd Finish();

 private:
  // One round of reading; false once both streams have ended.
  bool ReadSome(int timeoutMilliseconds);

  pid_t m_pid = -1;
  int m_streams[2] = {-1, -1};  // standard output, standard error
  ProgramEnd m_end;
  bool m_finished = false;
};

// Starts the program and waits for its end.
ProgramEnd RunProgram(const std::vector<std::string>& command, const ProgramSetting& setting = {});

}  // namespace child_test
