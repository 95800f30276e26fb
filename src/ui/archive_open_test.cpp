/*
 * Probes an archive by opening it for reading and writing and closing it again, and separately
 * reads its modification time from the file system as a local date.
 */
#include "ui/archive_open_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/time_stamps.h"

namespace velmor::ui {

namespace {

// FILETIME ticks (100 ns) from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kUnixEpochFileTime = 116'444'736'000'000'000ULL;
constexpr std::uint64_t kTicksPerSecond = 10'000'000;

}  // namespace

// Without O_CREAT or O_TRUNC, a missing file is reported and an existing one keeps its contents.
std::optional<FileFailure> TestOpenForWriting(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO named as the archive must not hang the window.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileFailure{FileOp::Open, errno};
  struct stat status {};
  // Asks the descriptor, not the path, so the answer is about the file just opened. A failed fstat
  // counts as not regular.
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (::close(fd) != 0) return FileFailure{FileOp::Close, errno};
  if (!regular) return NotRegularFileFailure();
  return std::nullopt;
}

TDateTime ArchiveLastWriteTime(const std::filesystem::path& path) {
  struct stat status {};
  // Negative seconds would wrap in the unsigned cast below, so times before 1970 give 0.
  if (::stat(path.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0) return 0;
  const std::uint64_t fileTime = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * kTicksPerSecond +
                                 static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 100 + kUnixEpochFileTime;
  const auto local = FileTimeToLocalDateTime(fileTime);
  return local ? local.value() : 0;
}

}  // namespace velmor::ui
