#pragma once
// What tells one state of a file from the next without reading it: which file the path names,
// its size, and the times of its last write and of its last change of any kind. A program that
// writes the file in place, or sets its times, moves the last of them.

#include <cstdint>
#include <optional>

#include "core/file_identity.h"

namespace velmor {

struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file a path names now; nothing when it names none.
std::optional<FileStamp> StampAt(const char* path);

}  // namespace velmor
