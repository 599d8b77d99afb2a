// Files read, written and listed with plain calls of the C++ library, so
// that setting up a case or reading a result back is no call of the code
// under test (and no CFile call that its fault counters would see).
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The whole of a file, read to its end, as bytes or (ReadFileText) as text;
// empty when it cannot be read.
template <typename Bytes = std::vector<std::uint8_t>>
Bytes ReadWholeFile(const std::string& path);

inline std::string ReadFileText(const std::string& path) {
  return ReadWholeFile<std::string>(path);
}

// Replaces what the file holds with `bytes`, unchanged (no line-end
// translation); throws std::runtime_error when it cannot.
void WriteWholeFile(const std::string& path, std::string_view bytes);
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The names of everything in `folder`, hidden files included, in order.
std::set<std::string> FolderEntries(const std::filesystem::path& folder);

// This process's open descriptors: a failure path that leaves its file open
// shows in their count.
int OpenDescriptorCount();
