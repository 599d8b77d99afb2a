// What an interrupted write leaves behind: nothing.
//
// While a file is being written, every signal that would end the program
// (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, a timer's, a CPU limit's, SIGUSR1 and
// SIGUSR2, the real-time ones) first removes the temporary files that are
// still registered, then ends the program as the signal would have. The names are copied into fixed storage
// before the write begins, so the handler only walks that storage and calls unlink(). A file-size limit or a
// reader that went away makes the write fail instead of killing the program: SIGXFSZ and SIGPIPE are ignored
// meanwhile.
#pragma once

#include <signal.h>

#include <string>

class CInterruptCleanup {
 public:
  // A write begins and ends: the first Enter sets the signal dispositions,
  // the last Leave puts back those it changed. A disposition that is not the
  // default (a signal the caller ignores or handles) is left alone.
  static void Enter();
  static void Leave();

  // Keeps `path` for removal on a terminating signal. Answers the slot, or
  // -1 when every slot is taken (the name is then only removed normally).
  static int Register(const std::string& path);
  static void Unregister(int slot);

  // How many names are kept now; for tests.
  static int RegisteredCount();
};

// Holds the terminating signals back for its lifetime: a commit that renames
// several files runs to its end (or its roll back) before a Ctrl-C acts.
class CInterruptBlock {
 public:
  CInterruptBlock();
  ~CInterruptBlock();
  CInterruptBlock(const CInterruptBlock&) = delete;
  CInterruptBlock& operator=(const CInterruptBlock&) = delete;

 private:
  sigset_t m_previous;
};
