#include "core/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace velmor {

std::optional<FileIdentity> IdentityOf(int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
  identity.inode = info.stx_ino;
  if (info.stx_mask & STATX_BTIME) {
    identity.birthSeconds = info.stx_btime.tv_sec;
    identity.birthNanoseconds = info.stx_btime.tv_nsec;
  }
  return identity;
}

}  // namespace velmor
