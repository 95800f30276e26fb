#pragma once
// Where each entry of a ZIP archive lies in the file: its local header, name, extra field,
// data and data descriptor. A central record can point at a copy of a local header that
// sits inside another entry's data (or in the directory itself); the copy checks out as a
// header, and writing a time into it would change the bytes of the other entry. unzip
// refuses such a file ("overlapped components"); the writer refuses such an entry.

#include <cstdint>
#include <vector>

#include "core/zip_central_directory.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"

namespace velmor {

class ZipEntrySpans {
 public:
  // Reads every central record of `directory` and the fixed part of the local header each
  // leads to (and, after an entry with a data descriptor, whether it is signed), in a file of
  // `fileSize` bytes.
  static Result<ZipEntrySpans, EntryFailure> Read(ArchiveFile& file, std::int64_t fileSize,
                                                  const ZipCentralDirectory& directory);

  // Whether the local header of the central record at `headerPos` lies inside the span of
  // another entry, in the prefix the archive's offsets leave out, or in the directory and
  // the records after it.
  bool LocalHeaderCovered(std::int64_t headerPos) const;

 private:
  std::vector<std::int64_t> coveredRecords_;  // central-record positions, ascending
};

}  // namespace velmor
