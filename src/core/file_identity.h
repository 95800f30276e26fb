#pragma once
// Which file an open file is, whatever path it was reached by: a file put in the place of
// the listed one under the same name is another file. A file system may hand a deleted
// file's inode number to a new file; where it records birth times, those tell them apart.

#include <cstdint>
#include <optional>

namespace velmor {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t birthSeconds = 0;  // 0 and 0 where the file system records none
  std::uint32_t birthNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file; nothing when the system cannot say.
std::optional<FileIdentity> IdentityOf(int fd);
// The identity of the file a path names now; nothing when it names none.
std::optional<FileIdentity> IdentityAt(const char* path);

}  // namespace velmor
