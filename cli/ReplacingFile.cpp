#include "ReplacingFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

CReplacingFile::CReplacingFile(std::string targetName) : m_targetName(std::move(targetName)) {}

CReplacingFile::~CReplacingFile() {
  if (m_committed || m_temporaryName.empty()) return;
  try {
    m_file.Close();
  } catch (const CFileException&) {
  }
  try {
    CFile::Remove(m_temporaryName);
  } catch (const CFileException&) {
    // Nothing more can be done from a destructor.
  }
}

bool CReplacingFile::Open(std::string* error) {
  // The name must be new (the file is created exclusively, never through a
  // link), so a run beside another one, or a leftover of a killed run, is
  // never overwritten.
  int osError = 0;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = m_targetName + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (m_file.Open(name, CFile::modeWrite | CFile::modeCreateNew, &osError)) {
      m_temporaryName = name;
      return true;
    }
    if (osError != EEXIST) break;
  }
  if (error) *error = "cannot create " + m_targetName + ": " + std::strerror(osError);
  return false;
}

void CReplacingFile::Write(const void* buffer, unsigned count) {
  m_file.Write(buffer, count);
}

void CReplacingFile::Commit() {
  m_file.Close();
  CFile::Rename(m_temporaryName, m_targetName);
  m_committed = true;
}
