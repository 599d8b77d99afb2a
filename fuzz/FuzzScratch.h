// A private folder for one fuzzing process, removed when the process ends.
// The code under test shows no message box: its failures come back to the
// target, so standard error stays free for the sanitizers' reports.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/support/ScratchDir.h"

struct FuzzScratch {
  // Its files are written with plain stream calls, so that the fault
  // counters of CFile see nothing of the harness.
  ScratchDir folder;
};

// One scratch folder per process: libFuzzer calls the target from one thread
// and exits through exit(), which runs this destructor.
inline const ScratchDir& Scratch() {
  static FuzzScratch scratch;
  return scratch.folder;
}

// Stops the run with a message that names the broken property; libFuzzer
// saves the input that led here.
[[noreturn]] inline void FuzzFailure(const char* property) {
  std::fprintf(stderr, "fuzz property violated: %s\n", property);
  std::abort();
}
