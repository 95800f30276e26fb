#pragma once
// The writer's view of where the archive's own central directory lies, looked up once per
// change. A central record outside it lies inside some entry's data (an archive stored in
// the archive) and is never written: its local-header offset may well lead to a real local
// header of the outer archive, and the bytes changed would be that entry's data.

#include <cstdint>
#include <optional>

#include "core/zip_central_directory.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"
#include "write/zip_entry_spans.h"

namespace velmor {

class ZipArchiveDirectory {
 public:
  explicit ZipArchiveDirectory(ArchiveFile& file) : file_(file) {}

  // Nothing when the central record at `headerPos` may be written: the file has no end
  // record that checks out (then every record counts, as the scanner lists them), or the
  // record lies inside the directory and its local header inside no other entry. Otherwise
  // why not: ZipRecordOutsideDirectory, ZipLocalHeaderOverlaps, or IoFailed when the file
  // could not be read (asked again at the next entry). The spans of the entries are read
  // once, at the first record asked about.
  std::optional<EntryFailure> Check(std::int64_t headerPos);
  // What the archive's offsets leave out in front of it (ZipCentralDirectory::shift; 0 without
  // a directory that checks out), or IoFailed as Check gives it.
  Result<std::int64_t, EntryFailure> PrefixShift(std::int64_t headerPos);

 private:
  std::optional<EntryFailure> Look(std::int64_t headerPos);

  ArchiveFile& file_;
  bool looked_ = false;
  std::int64_t fileSize_ = 0;
  std::optional<ZipCentralDirectory> directory_;
  std::optional<ZipEntrySpans> spans_;
};

}  // namespace velmor
