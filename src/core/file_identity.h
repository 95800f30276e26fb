#pragma once
// Which file an open file is, whatever path it was reached by: a file put in the place of
// the listed one under the same name is another file.

#include <cstdint>

namespace velmor {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace velmor
