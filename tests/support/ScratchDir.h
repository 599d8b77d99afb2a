// A fresh folder for one test, fuzzing process or benchmark, removed with
// everything in it when it ends: the one scratch folder of them all.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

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

  // Writes `bytes` as the file `name` and returns the file's path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    std::string fileName = *this / name;
    WriteWholeFile(fileName, bytes);
    return fileName;
  }

 private:
  std::filesystem::path m_path;
};
