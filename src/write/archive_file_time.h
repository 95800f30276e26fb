#pragma once
// Sets the archive file's own last access and last modification time to the picked time,
// milliseconds included. Linux offers no call that sets a file's creation (birth) time, so
// that one stays as the file system recorded it.

#include <filesystem>

#include "core/calendar.h"
#include "core/result.h"
#include "write/archive_file.h"
#include "write/journaled_archive.h"
#include "write/picked_time.h"

struct timespec;

namespace velmor {

enum class ArchiveTimeError {
  PickedTimeOutOfRange,  // outside 1980-01-01 00:00:00 .. 2107-12-31 23:59:59
  FileFailed,            // see `file`: the open, the lock, setting the times or closing
};

struct ArchiveTimeFailure {
  ArchiveTimeError kind = ArchiveTimeError::FileFailed;
  ChangeOpenFailure file;
  // Set when the times were set and then taken back (the final sync failed), or when the
  // journal had to be kept; see CommitReport.
  CommitReport commit;
};

// The UTC instant of a FILETIME on the POSIX clock, to the 100 ns.
struct timespec FileTimeToTimespec(std::uint64_t fileTime);

struct ArchiveTimeDone {
  RecoveryReport recovery;  // what the open found beside the archive
  bool replaced = false;    // the archive's path named another file once the times were set
};

// Opens the archive as the change command does (reading and writing, exclusive lock, the old
// times kept in the journal first); no time is set through a failed open.
Result<ArchiveTimeDone, ArchiveTimeFailure> SetArchiveFileTime(const std::filesystem::path& archive, TDateTime picked,
                                                               const ChangeSetup& setup = {});
// The same with the instant of a picked time (an instant has no zone: the DOS zone is not
// looked at, only whether the time is pickable).
Result<ArchiveTimeDone, ArchiveTimeFailure> SetArchiveFileTime(const std::filesystem::path& archive,
                                                               const PickedTime& picked, const ChangeSetup& setup = {});

}  // namespace velmor
