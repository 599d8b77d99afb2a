// An output file that appears under its name only once it is complete, the
// way a careful editor saves.
//
// Open decides, before a byte is written, how the target will change:
// - Replace: the bytes go to a new hidden file beside the target (created
//   exclusively, never through a link, readable by its owner alone, with a
//   random part in its name), and Commit syncs it, gives it the old file's
//   mode (and owner and group when run as root; as far as the file system
//   keeps them) or a new file's, renames it over the target and syncs the
//   folder. A symbolic link is followed: the file it names is replaced in
//   its own folder and the link stays; a dangling link creates the file it
//   names. A link in a sticky folder that anyone may write is followed only
//   when it belongs to the user or to the folder's owner, whatever the
//   kernel's own rule is set to: another user's link there is refused.
//   The target's folder is opened once and every later step works on that
//   folder, not on its name again.
// - InPlace: the folder cannot take a new file but the target itself may be
//   written. The bytes are staged outside the folder; Commit writes them over
//   the target in one write, keeping the old bytes in memory and putting
//   them back when the write fails. A program killed during that write can
//   leave the file torn: no way of writing is atomic in a folder that takes
//   no new file.
// - Direct: the target is a device, a FIFO or a terminal, or one of the
//   program's own descriptors (/dev/stdout, /dev/fd/N). It is opened at Open
//   and the bytes are written into it at Commit; it is never renamed over or
//   removed.
// Open refuses up front what could not be written: a folder, or an existing
// file the user may not write (as the user, not as a program run with other
// rights would judge). Until Commit, and whenever anything fails, the target
// stays exactly as it was and nothing is left beside it. Every failure names
// the file the user asked for, never a temporary.
//
// Runs of several programs onto one folder take turns: creating a temporary
// and committing hold a lock on the folder, and while a temporary is written
// it is locked too. A temporary of a killed run (our name, the user's, not
// locked) is removed by the next run that writes into its folder.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "File.h"

class CReplacingFile {
 public:
  enum class Method { Replace, InPlace, Direct };

  explicit CReplacingFile(std::string targetName);
  // Removes the new file unless Commit has put it in place.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Prepares the file that the writer fills, open for reading and writing.
  // False when the target cannot be written: it names a folder, the user may
  // not write it, or its folder cannot take a new file and the target does
  // not exist yet. `pError`, when given, receives the failure: an output's,
  // naming the target, with errno.
  bool Open(CFileException* pError = nullptr);

  // The file the writer fills, for writing and reading back. Its operations
  // throw CFileException naming the target.
  CFile& File() { return m_file; }
  void Write(const void* buffer, unsigned count) { m_file.Write(buffer, count); }
  void Write(std::span<const std::span<const std::uint8_t>> pieces) { m_file.Write(pieces); }

  // Puts the bytes in place. Throws CFileException; the target is then as it
  // was.
  void Commit();
  // Several files, all or none: every new file is complete and synced before
  // the first target changes; when a later one cannot be put in place, the
  // earlier ones get their old content back (their old files are kept under
  // a second name until every target is in place). A Direct target cannot
  // take its bytes back, so it is written last.
  static void CommitAll(std::span<CReplacingFile* const> files);
  // Closes and removes the new file; the destructor does it too.
  void Discard();

  const std::string& TargetName() const { return m_targetName; }
  // How Commit will put the bytes in place; meaningful after Open.
  Method GetMethod() const { return m_method; }
  // Whether two opened files would put their bytes under one name.
  bool IsSameTarget(const CReplacingFile& other) const;

  // A program whose thread must not wait in open() (a dialog's) has a FIFO
  // without a reader refused at once instead of waited for, as a shell's
  // redirection waits.
  static void SetWaitsForReader(bool waits);
  // Called with the target's name after each in-place rewrite, so that the
  // front end can say that it was not atomic.
  static void SetInPlaceNotice(void (*notice)(const std::string& targetName));

 private:
  int Plan();
  int PlanOnce();
  int CreateTemporary();
  void RemoveLeftovers();
  int OpenStaging();
  int OpenInPlace();
  int OpenDirect();
  void PrepareNewFile();
  void ReadOldBytes();
  void PutInPlace(bool inASet);
  void KeepOldFile(bool inASet);
  int CopyOldFile(const std::string& copyName);
  void RollBack() noexcept;
  std::string StagedBytes();
  // Hands the staged bytes to `put` chunk by chunk; answers their length.
  std::uint64_t CopyStaged(const std::function<void(const unsigned char*, unsigned)>& put);
  void CloseAll() noexcept;
  void CloseFolder() noexcept;
  [[noreturn]] void Fail(int osError) const;

  // How the old file stays reachable while a set is committed.
  enum class Kept { None, Linked, Exchanged, Copied };

  std::string m_targetName;    // as the user gave it: every message says it
  std::string m_resolvedName;  // the file that changes, past any links
  std::string m_folder;        // m_resolvedName's folder, "" for the working one
  std::string m_leaf;          // m_resolvedName's last name, in m_folderFd
  int m_folderFd = -1;         // the folder, opened once at Open
  bool m_folderLockable = false;
  int m_oldFileFd = -1;         // the file at the name at Open, held (O_PATH)
  std::string m_temporaryLeaf;  // the new file's name in the folder
  std::string m_backupLeaf;     // the old file under a second name during a commit
  Kept m_kept = Kept::None;
  Method m_method = Method::Replace;
  bool m_open = false;
  bool m_targetExisted = false;
  bool m_placed = false;       // the target holds the new bytes
  bool m_oldAtName = false;    // a file was at the name when the new one came
  struct stat m_oldStatus {};  // of the resolved target when it existed
  ino_t m_newInode = 0;
  CFile m_file;
  CFile m_target;       // InPlace: the target itself
  int m_directFd = -1;  // Direct: the device or FIFO
  std::string m_oldBytes;
  int m_cleanupSlot = -1;
  bool m_entered = false;
};
