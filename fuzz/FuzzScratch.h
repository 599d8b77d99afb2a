// The scratch folder of one fuzzing process, removed when the process ends,
// and the message-box presenter that drops every box: a fuzzing run has no
// user to show them to, and standard error must stay readable for the
// sanitizers' reports.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "framework/AfxCore.h"
#include "tests/support/ScratchDir.h"

struct FuzzScratch {
  FuzzScratch() {
    AfxSetMessageBoxPresenter([](const std::string&, const std::string&) {});
  }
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
