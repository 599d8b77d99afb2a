/*
 * Moves whole files between disk and memory and lists folders through the standard streams and
 * directory iterators.
 */
#include "Files.h"

#include <fstream>
#include <stdexcept>

template <typename Bytes>
Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes;
  char buffer[65536];
  // The last, short read fails but still leaves its bytes in gcount: 70000 bytes arrive as 65536,
  // then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  }
  return bytes;
}

// The template's body is visible only here, so each type used elsewhere needs such a line.
template std::string ReadWholeFile<std::string>(const std::string& path);
template std::vector<std::uint8_t> ReadWholeFile<std::vector<std::uint8_t>>(const std::string& path);

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failure that comes only then is still caught below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

int OpenDescriptorCount() {
  int count = 0;
  // The iterator's own descriptor is counted too, so compare two counts.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}
