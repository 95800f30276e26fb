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
#include "write/journaled_archive.h"
#include "write/listed_entry.h"
#include "write/picked_time.h"
#include "write/zip_archive_directory.h"

namespace velmor {

struct EntryOutcome {
  std::int64_t headerPos = 0;
  EntryResult stored;  // the time the entry now holds (or would hold, in a dry run), or why not
  // When stored: the time fields still holding a time of their own. Not empty means that the
  // entry was written but is not fully changed.
  std::vector<LeftAloneTimeField> leftAlone;
  // Left as it was, not as a failure: a clamp found its time not later than the picked one.
  bool kept = false;
};

struct ChangeOptions {
  WriteOptions write;
  bool dryRun = false;  // open and check as for real, plan every entry, write nothing

  bool operator==(const ChangeOptions&) const = default;
};

// Every position in order, on an archive that is already open. Flushes nothing.
std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, std::span<const std::int64_t> positions, TDateTime picked,
                                           const ChangeOptions& options = {});

// The listed entries in order, on an archive that is already open. An entry is written only
// when the file is the one that was listed and its header still carries the listed name and
// sizes; otherwise it is reported as ChangedSinceListing. Flushes nothing.
std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, const ListedArchive& listed, TDateTime picked,
                                           const ChangeOptions& options = {});

struct ChangeReport {
  std::vector<EntryOutcome> entries;  // one per position, in the order given
  // Set when flushing or closing failed after the writes: what was written may not have
  // reached the disk, although every write itself succeeded.
  std::optional<FileFailure> flushError;
  // The end of the change: rolled back after a failed sync, a journal kept, the file replaced.
  CommitReport commit;
  // What the open found beside the archive.
  RecoveryReport recovery;
};

// Opens the archive for reading and writing with an exclusive lock (taking back a change a
// crash interrupted), rewrites every entry through the rollback journal, and commits. Fails,
// without visiting any entry, when the archive cannot be opened, another program holds its
// lock (LockedByAnotherProgram), or the journal cannot be made.
Result<ChangeReport, ChangeOpenFailure> ChangeEntryTimes(const std::filesystem::path& archive,
                                                         std::span<const std::int64_t> positions, TDateTime picked,
                                                         const ChangeOptions& options = {},
                                                         const ChangeSetup& setup = {});
// The same for the entries of a listing, checked as above: what the window does with the
// rows it shows.
Result<ChangeReport, ChangeOpenFailure> ChangeEntryTimes(const std::filesystem::path& archive,
                                                         const ListedArchive& listed, TDateTime picked,
                                                         const ChangeOptions& options = {},
                                                         const ChangeSetup& setup = {});

}  // namespace velmor
