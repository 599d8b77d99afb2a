// The writer: the offset table and directory, the 13 tables in their fixed
// order, every table's checksum and the whole-file checksum adjustment.
//
// The font goes into a new file beside the target and replaces the target
// only once it is complete and on disk, so a failure never loses or damages a
// font the user already has. The checksums are read back from that file: what
// they sum is what the file holds, padding included.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "TtfBuilder.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"
#include "res/Resource.h"

namespace {

// The sum of all the file's big-endian 32-bit words once checkSumAdjustment
// is in place.
constexpr std::uint32_t WholeFileChecksum = 0xB1B0AFBA;

constexpr unsigned ChecksumBufferSize = 1024;

// The tables as they lie in the file; the directory lists them by tag.
constexpr unsigned RecordsInFileOrder[TableCount] = {
    RecordHead, RecordHhea, RecordVhea, RecordMaxp, RecordPost, RecordOS2,  RecordName,
    RecordCmap, RecordHmtx, RecordVmtx, RecordEBLC, RecordEBSC, RecordEBDT,
};

// Bytes still in the file's buffer are handed to the system before a position
// is taken, so the position and the bytes read back agree with the disk.
std::uint32_t FlushedPosition(CFile& file) {
  file.Flush();
  return static_cast<std::uint32_t>(file.GetPosition());
}

struct TablePiece {
  const void* bytes;
  std::uint32_t size;
};

template <typename Element>
TablePiece WholeArray(const std::vector<Element>& array) {
  return {array.data(), static_cast<std::uint32_t>(sizeof(Element) * array.size())};
}

}  // namespace

bool CTtfBuilder::WriteFile(const std::string& path) {
  // The message names the font as the user gave it, not the new file
  // beside it that the failing call was made on.
  auto fail = [this, &path](unsigned messageId, int osError) {
    m_lastWriteFailure = messageId;
    AfxMessageBox(messageId, path, osError, MB_OK);
    return false;
  };

  CReplacingFile output(path);
  int osError = 0;
  if (!output.Open(&osError)) return fail(IDS_TTF_CREATE_FAILED, osError);
  try {
    WriteTables(output.File());
    WriteChecksums(output.File());
    output.Commit();
  } catch (const CFileException& error) {
    output.Discard();
    return fail(IDS_TTF_WRITE_FAILED, error.m_lOsError);
  }
  m_lastWriteFailure = 0;
  return true;
}

// The directory goes first with its checksums, offsets and lengths still 0;
// each table follows at a multiple of 4 and records where it went.
void CTtfBuilder::WriteTables(CFile& file) {
  file.Write(&m_directory, m_directoryLength);
  PadFile(file);

  auto writeTable = [&](unsigned recordIndex, std::uint32_t length,
                        std::initializer_list<TablePiece> pieces) {
    TableRecord& record = m_directory.tableRecords[recordIndex];
    PutBe32(record.offset.bytes, FlushedPosition(file));
    PutBe32(record.length.bytes, length);
    for (const TablePiece& piece : pieces) {
      if (piece.size != 0) file.Write(piece.bytes, piece.size);
    }
    PadFile(file);
  };

  writeTable(RecordHead, m_headLength, {{&m_head, m_headLength}});
  writeTable(RecordHhea, m_hheaLength, {{&m_hhea, m_hheaLength}});
  writeTable(RecordVhea, m_vheaLength, {{&m_vhea, m_vheaLength}});
  writeTable(RecordMaxp, m_maxpLength, {{&m_maxp, m_maxpLength}});
  writeTable(RecordPost, m_postLength, {{&m_post, m_postLength}});
  writeTable(RecordOS2, m_os2Length, {{&m_os2, m_os2Length}});
  writeTable(RecordName, m_nameHeadLength + static_cast<std::uint32_t>(m_nameStorage.size()),
             {{&m_nameHead, m_nameHeadLength}, WholeArray(m_nameStorage)});
  // The subtables say how long they are; the format-4 length counts its four
  // arrays, the reservedPad included.
  writeTable(RecordCmap,
             m_cmapHeadLength + std::uint32_t{m_format0.length} + std::uint32_t{m_format4Head.length},
             {{&m_cmapHead, m_cmapHeadLength},
              {&m_format0, m_format0Length},
              {&m_format4Head, m_format4HeadLength},
              WholeArray(m_endCount),
              WholeArray(m_startCount),
              WholeArray(m_idDelta),
              WholeArray(m_idRangeOffset)});
  writeTable(RecordHmtx, WholeArray(m_hmtx).size, {WholeArray(m_hmtx)});
  writeTable(RecordVmtx, WholeArray(m_vmtx).size, {WholeArray(m_vmtx)});
  writeTable(RecordEBLC, m_eblcHeadLength + 2 * std::uint32_t{sizeof(StrikeIndexBlock)},
             {{&m_eblcHead, m_eblcHeadLength},
              {&m_strike12IndexBlock, sizeof(StrikeIndexBlock)},
              {&m_strike13IndexBlock, sizeof(StrikeIndexBlock)}});
  writeTable(RecordEBSC, m_ebscLength, {{&m_ebsc, m_ebscLength}});
  writeTable(RecordEBDT, m_ebdtHeaderLength + static_cast<std::uint32_t>(m_imageArray.size()),
             {{&m_ebdtHeader, m_ebdtHeaderLength}, WholeArray(m_imageArray)});
}

// Sums every table as it lies in the file, completes the directory, then
// sets head's checkSumAdjustment. head's own record keeps the sum taken with
// checkSumAdjustment 0, as font readers expect.
void CTtfBuilder::WriteChecksums(CFile& file) {
  const std::uint32_t fileLength = FlushedPosition(file);
  for (unsigned recordIndex : RecordsInFileOrder) StoreTableChecksum(file, recordIndex);

  file.Seek(0, CFile::begin);
  file.Write(&m_directory, m_directoryLength);
  file.Flush();

  const std::uint32_t fileSum = FileChecksum(file, 0, fileLength);
  PutBe32(m_head.checkSumAdjustment.bytes, WholeFileChecksum - fileSum);
  file.Seek(GetBe32(m_directory.tableRecords[RecordHead].offset.bytes), CFile::begin);
  file.Write(&m_head, sizeof(m_head));
}

// Zero bytes up to the next multiple of 4, so that the next table starts
// there; they are no part of the table before them.
void CTtfBuilder::PadFile(CFile& file) {
  static constexpr std::uint8_t Zeros[3] = {};
  const std::uint32_t position = FlushedPosition(file);
  const std::uint32_t padding = (4 - position % 4) % 4;
  if (padding != 0) {
    file.Write(Zeros, padding);
    file.Flush();
  }
}

// A length that is not a multiple of 4 ends in a word completed with zeros:
// the padding that follows the table in the file.
std::uint32_t CTtfBuilder::FileChecksum(CFile& file, std::uint32_t offset, std::uint32_t length) {
  file.Seek(offset, CFile::begin);
  std::uint8_t buffer[ChecksumBufferSize];
  std::uint32_t sum = 0;
  std::uint32_t remaining = length;
  while (remaining != 0) {
    const std::uint32_t taken = std::min(file.Read(buffer, sizeof buffer), remaining);
    // The file ends before the range does: it is not what was written.
    if (taken == 0) throw CFileException(EIO, file.GetFilePath());
    std::uint32_t i = 0;
    for (; i + 4 <= taken; i += 4) sum += GetBe32(buffer + i);
    if (i < taken) {
      std::uint8_t lastWord[4] = {};
      std::memcpy(lastWord, buffer + i, taken - i);
      sum += GetBe32(lastWord);
    }
    remaining -= taken;
  }
  return sum;
}

void CTtfBuilder::StoreTableChecksum(CFile& file, unsigned recordIndex) {
  TableRecord& record = m_directory.tableRecords[recordIndex];
  const std::uint32_t offset = GetBe32(record.offset.bytes);
  const std::uint32_t length = GetBe32(record.length.bytes);
  PutBe32(record.checksum.bytes, FileChecksum(file, offset, length));
}
