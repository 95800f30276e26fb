/*
 * Builds a path's stamp from two statx lookups, the identity first and then size and times, and
 * gives nothing if either fails.
 */
#include "core/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmor {

namespace {

std::int64_t Nanoseconds(const struct statx_timestamp& time) {
  // A signed 64-bit count of nanoseconds reaches about 292 years either side of 1970.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::optional<FileStamp> StampAt(const char* path) {
  const auto identity = IdentityAt(path);
  struct statx info {};
  if (!identity || ::statx(AT_FDCWD, path, 0, STATX_SIZE | STATX_MTIME | STATX_CTIME, &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.identity = *identity;
  stamp.size = info.stx_size;
  stamp.modifiedNanoseconds = Nanoseconds(info.stx_mtime);
  stamp.changedNanoseconds = Nanoseconds(info.stx_ctime);
  return stamp;
}

}  // namespace velmor
