/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction.
 */
#include "ScratchDir.h"

#include <stdlib.h>

#include <stdexcept>

namespace {

std::filesystem::path MadeFolder(const std::filesystem::path& parent) {
  // mkdtemp overwrites the six X's in place with the name it chose.
  std::string pattern = (parent / "pellorin-scratch-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a scratch folder in " + parent.string());
  return pattern;
}

}  // namespace

ScratchDir::ScratchDir() : ScratchDir(std::filesystem::temp_directory_path()) {}

ScratchDir::ScratchDir(const std::filesystem::path& parent) : m_path(MadeFolder(parent)) {}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}
