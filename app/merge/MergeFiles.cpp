/*
 * Moves whole fonts between disk and memory for merge. A CFileException from the file classes is
 * passed on with merge's own prompt put in. Writing opens a replacing file, writes the pieces,
 * then commits.
 */
#include "MergeFiles.h"

#include "framework/File.h"
#include "framework/FileException.h"
#include "framework/ReplacingFile.h"
#include "res/Resource.h"

std::vector<std::uint8_t> ReadFontFile(const std::string& path) {
  CFile file;
  CFileException failure;
  if (!file.Open(path, CFile::modeRead, &failure)) {
    failure.m_strPrompt = "the font cannot be read";
    throw failure;
  }
  std::vector<std::uint8_t> bytes;
  try {
    // One byte more than the limit is asked for, so that a file of exactly 64 MiB passes while a
    // longer one shows itself without being read on.
    bytes = file.ReadBytesToEnd(MaxMergedInputBytes + 1);
  } catch (CFileException& error) {
    // The exception is changed through the reference, so the bare throw carries these values on.
    error.m_what = CFileException::What::input;
    error.m_strPrompt = "the font cannot be read";
    throw;
  }
  if (bytes.size() > MaxMergedInputBytes) {
    throw CFileException(CFileException::What::input,
                         "%1 is not a font made by pellorin-cli convert (over " +
                             std::to_string(MaxMergedInputBytes >> 20) + " MiB)",
                         path);
  }
  return bytes;
}

void WriteFontFile(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces) {
  // A failure names the font as the user gave it, not the new file beside
  // it that the failing call was made on.
  auto fail = [&path](CFileException& failure, unsigned nIDPrompt) {
    failure.m_what = CFileException::What::output;
    failure.m_strFileName = path;
    failure.m_nIDPrompt = nIDPrompt;
    return failure;
  };
  CReplacingFile output(path);
  CFileException failure;
  if (!output.Open(&failure)) throw fail(failure, IDS_TTF_CREATE_FAILED);
  try {
    output.Write(pieces);
    output.Commit();
  } catch (CFileException& error) {
    output.Discard();
    throw fail(error, IDS_TTF_WRITE_FAILED);
  }
}
