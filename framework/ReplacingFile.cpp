#include "ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <random>

namespace {

// Hidden, in the target's folder so that the final rename never crosses file
// systems, and unlikely to meet another run's.
std::string TemporaryNameBeside(const std::string& folder, const std::string& name) {
  static constexpr char Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static std::mt19937_64 generator{std::random_device{}()};
  // A target name near the 255-byte limit still leaves room for the
  // temporary's dots and letters.
  constexpr std::size_t NameBytesKept = 200;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
  std::string path = folder + "." + name.substr(0, NameBytesKept) + ".";
  for (int i = 0; i < 6; ++i) path += Alphabet[pick(generator)];
  return path;
}

}  // namespace

CReplacingFile::CReplacingFile(std::string targetName) : m_targetName(std::move(targetName)) {}

CReplacingFile::~CReplacingFile() {
  Discard();
}

bool CReplacingFile::Open(int* osError) {
  const std::size_t slash = m_targetName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : m_targetName.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? m_targetName : m_targetName.substr(slash + 1);
  int error = EISDIR;  // an empty last component names a folder
  if (!name.empty()) {
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
      std::string temporaryName = TemporaryNameBeside(folder, name);
      if (m_file.Open(temporaryName, CFile::modeCreateNew | CFile::modeReadWrite | CFile::shareExclusive,
                      &error)) {
        m_temporaryName = std::move(temporaryName);
        return true;
      }
      if (error != EEXIST) break;
    }
  }
  if (osError) *osError = error;
  return false;
}

bool CReplacingFile::Open(std::string* error) {
  int osError = 0;
  if (Open(&osError)) return true;
  if (error) *error = "cannot create " + m_targetName + ": " + std::strerror(osError);
  return false;
}

void CReplacingFile::Commit() {
  m_file.Sync();
  m_file.Close();
  CFile::Rename(m_temporaryName, m_targetName);
  m_temporaryName.clear();
}

void CReplacingFile::Discard() {
  if (m_temporaryName.empty()) return;
  try {
    m_file.Close();
  } catch (const CFileException&) {
    // The file goes away anyway.
  }
  try {
    CFile::Remove(m_temporaryName);
  } catch (const CFileException&) {
    // Nothing more can be done; the caller reports the failure that led here.
  }
  m_temporaryName.clear();
}
