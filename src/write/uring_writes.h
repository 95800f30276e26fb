#pragma once
// Many small writes to one file handed to the kernel together through io_uring: a change of
// every entry in a large archive makes hundreds of thousands of header writes, and one
// system call each would cost far more than the listing. Each write keeps its own result.

#include <memory>
#include <span>
#include <vector>

#include "write/archive_file.h"

namespace velmor {

class UringWrites {
 public:
  // Nothing when the system offers no io_uring (an old kernel, or one that forbids it).
  static std::unique_ptr<UringWrites> Create();
  ~UringWrites();
  UringWrites(const UringWrites&) = delete;
  UringWrites& operator=(const UringWrites&) = delete;

  // What each write returned: the number of bytes written, or -errno; kNotMade for a write
  // the ring could not take (then the ring is broken() and the caller makes that write itself).
  static constexpr int kNotMade = -1 - 0x7fff;
  std::vector<int> Write(int fd, std::span<const PositionedWrite> writes);
  bool broken() const { return broken_; }

 private:
  struct Ring;
  explicit UringWrites(std::unique_ptr<Ring> ring);
  std::unique_ptr<Ring> ring_;
  bool broken_ = false;
};

}  // namespace velmor
