#pragma once
// What an extractor will see of one entry's times, read back from the archive: the extended
// time fields of its ZIP records or of its LZH header, for a listing to show.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "write/entry_rewrite.h"
#include "write/extended_time_fields.h"
#include "write/zip_archive_directory.h"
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
  // ZIP: why a change would not write the entry although its records read well (a record
  // outside the directory, a local header inside another entry).
  std::optional<EntryFailure> refused;
};

// Reads and checks the entry at `headerPos` as the writer does (the same tests, the same
// errors) and returns its extended time fields. Reads only.
Result<EntryTimeFields, EntryFailure> ReadEntryTimeFields(ArchiveFile& file, std::int64_t headerPos);

// ReadEntryTimeFields for entry after entry of one file: a listing reads every entry of the
// archive. The record buffers and the fields of the last entries are kept and filled again,
// so that entries like the last need no allocation.
class EntryTimeFieldsReader {
 public:
  explicit EntryTimeFieldsReader(ArchiveFile& file) : file_(file), directory_(file) {}
  // Valid until the next call.
  const Result<EntryTimeFields, EntryFailure>& Read(std::int64_t headerPos);

 private:
  // The fields of `last_` with the values of a ZIP entry that has no time field; the ZIP
  // fields are left to be swapped, the LZH ones emptied.
  EntryTimeFields& Emptied();

  ArchiveFile& file_;
  ZipArchiveDirectory directory_;  // where local headers lie in a prefixed archive
  ZipEntryRecords records_;
  // Found in place of the entry before last, then swapped into `last_`.
  ExtraFieldTimes central_;
  ExtraFieldTimes local_;
  Result<EntryTimeFields, EntryFailure> last_{EntryTimeFields{}};
};

}  // namespace velmor
