// An output file that appears under its name only once it is complete.
//
// The bytes go to a new hidden file beside the target (created exclusively,
// never through a link, with the permissions a new file gets), and Commit
// syncs it and renames it over the target. Until then, and whenever anything
// fails, the target stays exactly as it was and the new file is removed: a
// font or picture the user already has is never lost or left half written.
#pragma once

#include <string>

#include "File.h"

class CReplacingFile {
 public:
  explicit CReplacingFile(std::string targetName);
  // Removes the new file unless Commit has renamed it.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Creates the new file, open for reading and writing. False when the
  // target's folder does not let us (`osError` receives errno), or when the
  // target names a folder.
  bool Open(int* osError = nullptr);
  // The same, with "cannot create NAME: REASON" in `error`.
  bool Open(std::string* error);

  // The new file, for writing and reading back. Its operations throw
  // CFileException.
  CFile& File() { return m_file; }
  void Write(const void* buffer, unsigned count) { m_file.Write(buffer, count); }

  // Syncs and closes the new file and renames it over the target. Throws
  // CFileException; the target is then untouched.
  void Commit();
  // Closes and removes the new file; the destructor does it too.
  void Discard();

  const std::string& TargetName() const { return m_targetName; }

 private:
  std::string m_targetName;
  std::string m_temporaryName;
  CFile m_file;
};
