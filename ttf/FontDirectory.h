// The offset table and the table directory at the start of the font file.
#pragma once

#include "OpenType.h"

struct OffsetTable {
  BeUint32 sfntVersion;
  BeUint16 numTables;
  BeUint16 searchRange;
  BeUint16 entrySelector;
  BeUint16 rangeShift;
};
static_assert(sizeof(OffsetTable) == 12);

struct TableRecord {
  Tag tableTag;
  BeUint32 checksum;
  BeUint32 offset;
  BeUint32 length;
};
static_assert(sizeof(TableRecord) == 16);

// Room for 32 records; the font uses 13.
constexpr unsigned DirectoryCapacity = 32;

struct FontDirectory {
  OffsetTable offsetTable;
  TableRecord tableRecords[DirectoryCapacity];
};
static_assert(sizeof(FontDirectory) == 12 + 32 * 16);

// Directory records stand in ascending tag order; the tables themselves lie
// in the file in another order (see the writer).
enum TableRecordIndex : unsigned {
  RecordEBDT,
  RecordEBLC,
  RecordEBSC,
  RecordOS2,
  RecordCmap,
  RecordHead,
  RecordHhea,
  RecordHmtx,
  RecordMaxp,
  RecordName,
  RecordPost,
  RecordVhea,
  RecordVmtx,
  TableCount
};
