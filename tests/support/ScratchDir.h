// A fresh folder for one test, fuzzing process or benchmark, removed with
// everything in it when it ends: the one scratch folder of them all; and the
// count of open descriptors, to show that a failure path closed its file.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"

class ScratchDir {
 public:
  // Under the system's temporary folder ($TMPDIR), or under `parent`: a
  // benchmark that syncs what it writes wants a real disk, which the
  // temporary folder need not be.
  ScratchDir();
  explicit ScratchDir(const std::filesystem::path& parent);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::string operator/(std::string_view name) const { return (m_path / name).string(); }
  std::string File(std::string_view name) const { return *this / name; }

  // The names of everything in the directory, hidden files included.
  std::set<std::string> Entries() const { return FolderEntries(m_path); }

  // Writes `bytes` unchanged (no line-end translation) and returns the name.
  std::string Write(std::string_view name, std::string_view bytes) const;

  static std::string Read(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

 private:
  std::filesystem::path m_path;
};

// Plain stream reads and writes of whole files as bytes, so that setting up a
// case or reading a result back is no CFile call of the code under test.
inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}
