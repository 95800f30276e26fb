#pragma once
// The change command without its window: one archive, the header positions of the chosen
// entries in display order, one picked time. The archive is opened once; every entry is read
// back from the file, checked and rewritten on its own, and a failed entry does not stop the
// others.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "write/entry_rewrite.h"
#include "write/picked_time.h"

namespace velmor {

// Tells ZIP from LZH by the four bytes at `headerPos` and plans the rewrite of that entry;
// writes nothing.
PlanResult PlanEntryTime(ArchiveFile& file, std::int64_t headerPos, const PickedTime& picked,
                         const WriteOptions& options = {});

struct EntryOutcome {
  std::int64_t headerPos = 0;
  EntryResult stored;  // the time the entry now holds (or would hold, in a dry run), or why not
  // When stored: the time fields still holding a time of their own. Not empty means that the
  // entry was written but is not fully changed.
  std::vector<LeftAloneTimeField> leftAlone;
};

struct ChangeOptions {
  WriteOptions write;
  bool dryRun = false;  // open and check as for real, plan every entry, write nothing
};

// Every position in order, on an archive that is already open. Flushes nothing.
std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, std::span<const std::int64_t> positions, TDateTime picked,
                                           const ChangeOptions& options = {});

struct ChangeReport {
  std::vector<EntryOutcome> entries;  // one per position, in the order given
  // Set when flushing or closing failed after the writes: what was written may not have
  // reached the disk, although every write itself succeeded.
  std::optional<FileError> flushError;
};

// Opens the archive for reading and writing with an exclusive lock, rewrites every entry,
// flushes and closes. Fails, without visiting any entry, when the archive cannot be opened
// or another program holds its lock (LockedByAnotherProgram).
Result<ChangeReport, FileError> ChangeEntryTimes(const std::filesystem::path& archive,
                                                 std::span<const std::int64_t> positions, TDateTime picked,
                                                 const ChangeOptions& options = {});

}  // namespace velmor
