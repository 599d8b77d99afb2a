// How the table makers of this folder write the source file they generate:
// whole, or not at all as far as they can tell (the scripts that run them
// keep the old table until the new one is complete).
#pragma once

#include <cstdio>
#include <string>

inline bool WriteTableFile(const char* path, const std::string& text) {
  std::FILE* output = std::fopen(path, "w");
  if (output == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), output) == text.size();
  return std::fclose(output) == 0 && written;
}
