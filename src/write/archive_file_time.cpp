/*
 * Sets an archive's access and modification times to one picked instant, through the same
 * journaled open and commit that entry changes use. The time is checked first, then the archive is
 * opened, the times are set, and the change is either rolled back or committed. Success is
 * reported only after a commit with no flush error and no kept journal.
 */
#include "write/archive_file_time.h"

#include <ctime>

#include "core/time_stamps.h"
#include "write/picked_time.h"

namespace velmor {

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kNanosecondsPerTick = 100;
// FILETIME of 1970-01-01 00:00:00 UTC.
constexpr std::int64_t kUnixEpochFileTime = 116'444'736'000'000'000;
}  // namespace

struct timespec FileTimeToTimespec(std::uint64_t fileTime) {
  const std::int64_t ticks = static_cast<std::int64_t>(fileTime) - kUnixEpochFileTime;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  // Division truncates toward zero, so an instant before 1970 leaves a negative rest, while
  // tv_nsec must lie in 0 .. 999,999,999. One tick before the epoch gives seconds 0 and rest -1,
  // which becomes seconds -1 and rest 9,999,999, that is 999,999,900 ns.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  struct timespec t {};
  t.tv_sec = static_cast<std::time_t>(seconds);
  t.tv_nsec = static_cast<long>(rest * kNanosecondsPerTick);
  return t;
}

Result<ArchiveTimeDone, ArchiveTimeFailure> SetArchiveFileTime(const std::filesystem::path& archive, TDateTime picked,
                                                               const ChangeSetup& setup) {
  if (!IsPickableTime(picked)) return Failure{ArchiveTimeFailure{ArchiveTimeError::PickedTimeOutOfRange, {}, {}}};
  return SetArchiveFileTime(archive, MakePickedTime(picked), setup);
}

Result<ArchiveTimeDone, ArchiveTimeFailure> SetArchiveFileTime(const std::filesystem::path& archive,
                                                               const PickedTime& picked, const ChangeSetup& setup) {
  // Checked before the open, so a time out of range never touches the archive or its journal.
  if (!picked.Pickable()) return Failure{ArchiveTimeFailure{ArchiveTimeError::PickedTimeOutOfRange, {}, {}}};
  auto opened = JournaledArchive::Open(archive, setup);
  if (!opened) return Failure{ArchiveTimeFailure{ArchiveTimeError::FileFailed, opened.error(), {}}};
  JournaledArchive& change = *opened.value();
  const struct timespec t = FileTimeToTimespec(picked.fileTime);
  const FileTimes times{t.tv_sec, t.tv_nsec, t.tv_sec, t.tv_nsec};
  const FileStatus set = change.file().SetTimes(times);
  ArchiveTimeDone done{change.recovery(), false};
  if (!set) {
    // Nothing of it stays: the journal puts the old times back if they were changed at all.
    (void)change.RollBack();
    return Failure{ArchiveTimeFailure{ArchiveTimeError::FileFailed, MakeChangeOpenFailure(set.error()), {}}};
  }
  const CommitReport commit = change.Commit();
  if (commit.flushError || commit.journalKept) {
    // A flush error takes precedence over a kept journal. One of the two is set here, so the empty
    // failure is never the one reported.
    const FileFailure failed = commit.flushError.value_or(commit.journalKept.value_or(FileFailure{}));
    return Failure{ArchiveTimeFailure{ArchiveTimeError::FileFailed, MakeChangeOpenFailure(failed), commit}};
  }
  done.replaced = commit.replaced;
  return done;
}

}  // namespace velmor
