#pragma once
// What an extractor will see of one entry's times, read back from the archive: the extended
// time fields of its ZIP records or of its LZH header, for a listing to show.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "write/entry_rewrite.h"
#include "write/extended_time_fields.h"
#include "write/zip_entry_records.h"

namespace velmor {

struct EntryTimeFields {
  EntryFormat format = EntryFormat::Zip;
  int lzhLevel = -1;
  // ZIP: the fields of each record, offsets relative to that record's extra field.
  std::vector<TimeField> central;
  std::vector<TimeField> local;
  bool centralWellFormed = true;
  bool localWellFormed = true;
  // LZH: the level-0 Unix area, or the 0x41 and 0x54 extended headers; offsets from the
  // header's first byte.
  std::vector<TimeField> lzh;
};

// Reads and checks the entry at `headerPos` as the writer does (the same tests, the same
// errors) and returns its extended time fields. Reads only.
Result<EntryTimeFields, EntryError> ReadEntryTimeFields(ArchiveFile& file, std::int64_t headerPos);

// ReadEntryTimeFields for entry after entry of one file, with the ZIP record buffers of the
// last entry kept for the next: a listing reads every entry of the archive.
class EntryTimeFieldsReader {
 public:
  explicit EntryTimeFieldsReader(ArchiveFile& file) : file_(file) {}
  Result<EntryTimeFields, EntryError> Read(std::int64_t headerPos);

 private:
  ArchiveFile& file_;
  ZipEntryRecords records_;
};

}  // namespace velmor
