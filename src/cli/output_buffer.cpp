#include "cli/output_buffer.h"

#include <unistd.h>

#include <cerrno>

namespace velmor::cli {

bool OutputBuffer::Flush() {
  if (beforeWrite_ && !data_.empty()) beforeWrite_();
  std::size_t done = 0;
  while (error_ == 0 && done < data_.size()) {
    const ssize_t n = ::write(fd_, data_.data() + done, data_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  data_.clear();
  return error_ == 0;
}

}  // namespace velmor::cli
