/*
 * Asks statx for a file's device, inode and birth time, through one helper that serves both an
 * open descriptor and a path.
 */
#include "core/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmor {

namespace {

std::optional<FileIdentity> IdentityFrom(int folder, const char* path, int flags) {
  struct statx info {};
  if (::statx(folder, path, flags, STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
  identity.inode = info.stx_ino;
  // The bit is set only when the file system supplied a birth time; without it both birth fields
  // stay 0.
  if (info.stx_mask & STATX_BTIME) {
    identity.birthSeconds = info.stx_btime.tv_sec;
    identity.birthNanoseconds = info.stx_btime.tv_nsec;
  }
  return identity;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) { return IdentityFrom(fd, "", AT_EMPTY_PATH); }

std::optional<FileIdentity> IdentityAt(const char* path) { return IdentityFrom(AT_FDCWD, path, 0); }

}  // namespace velmor
