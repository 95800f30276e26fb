#include "write/archive_file_time.h"

#include <ctime>

#include "core/time_stamps.h"
#include "write/picked_time.h"
#include "write/posix_archive_file.h"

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
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  struct timespec t {};
  t.tv_sec = static_cast<std::time_t>(seconds);
  t.tv_nsec = static_cast<long>(rest * kNanosecondsPerTick);
  return t;
}

Result<Done, ArchiveTimeFailure> SetArchiveFileTime(const std::filesystem::path& archive, TDateTime picked) {
  if (!IsPickableTime(picked)) return Failure{ArchiveTimeFailure{ArchiveTimeError::PickedTimeOutOfRange, {}}};
  return SetArchiveFileTime(archive, MakePickedTime(picked));
}

Result<Done, ArchiveTimeFailure> SetArchiveFileTime(const std::filesystem::path& archive, const PickedTime& picked) {
  if (!picked.Pickable()) return Failure{ArchiveTimeFailure{ArchiveTimeError::PickedTimeOutOfRange, {}}};
  auto opened = PosixArchiveFile::Open(archive);
  if (!opened) return Failure{ArchiveTimeFailure{ArchiveTimeError::FileFailed, opened.error()}};
  PosixArchiveFile& file = *opened.value();
  const FileStatus set = file.SetTimes(FileTimeToTimespec(picked.fileTime));
  // Closed in any case; a failure to set the times is the one to report.
  const FileStatus closed = file.Close();
  if (!set) return Failure{ArchiveTimeFailure{ArchiveTimeError::FileFailed, set.error()}};
  if (!closed) return Failure{ArchiveTimeFailure{ArchiveTimeError::FileFailed, closed.error()}};
  return Done{};
}

}  // namespace velmor
