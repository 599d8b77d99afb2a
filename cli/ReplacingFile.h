// An output file that appears under its name only once it is complete: the
// bytes go to a new file beside the target, and Commit renames that over the
// target. An interrupted or failed run leaves the target as it was and no
// partial picture or font file behind.
#pragma once

#include <string>

#include "framework/File.h"

class CReplacingFile {
 public:
  explicit CReplacingFile(std::string targetName);
  // Removes the temporary file unless Commit has renamed it.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Creates the temporary file in the target's folder. False, with the
  // system's reason in `error`, when the folder cannot be written.
  bool Open(std::string* error);
  // Throws CFileException.
  void Write(const void* buffer, unsigned count);
  // Closes the temporary file and renames it to the target. Throws
  // CFileException; the target is then untouched.
  void Commit();

  const std::string& TargetName() const { return m_targetName; }

 private:
  std::string m_targetName;
  std::string m_temporaryName;
  CFile m_file;
  bool m_committed = false;
};
