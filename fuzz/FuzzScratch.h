// A private folder for one fuzzing process, removed when the process ends.
// The code under test shows no message box: its failures come back to the
// target, so standard error stays free for the sanitizers' reports.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/File.h"

class FuzzScratch {
 public:
  FuzzScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellorin-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~FuzzScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }

  const std::filesystem::path& Path() const { return m_path; }
  std::string operator/(std::string_view name) const { return (m_path / name).string(); }

  // Replaces the content of `name` with `bytes`; written with the POSIX calls
  // so that the fault counters of CFile see nothing of the harness.
  std::string Write(std::string_view name, std::string_view bytes) const {
    std::string fileName = *this / name;
    FILE* out = std::fopen(fileName.c_str(), "wb");
    if (!out) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
    if (std::fclose(out) != 0) std::abort();
    return fileName;
  }

  void Remove(std::string_view name) const {
    std::error_code ignored;
    std::filesystem::remove(m_path / name, ignored);
  }

 private:
  std::filesystem::path m_path;
};

// One scratch folder per process: libFuzzer calls the target from one thread
// and exits through exit(), which runs this destructor.
inline FuzzScratch& Scratch() {
  static FuzzScratch scratch;
  return scratch;
}

// Stops the run with a message that names the broken property; libFuzzer
// saves the input that led here.
[[noreturn]] inline void FuzzFailure(const char* property) {
  std::fprintf(stderr, "fuzz property violated: %s\n", property);
  std::abort();
}
