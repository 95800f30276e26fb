#include "cli/output_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmor::cli {

namespace {

// A pipe holds 64 KiB unless asked for more: each large write would then go over in turns
// with the reader, a pair of task switches every 64 KiB. Widened, the reader takes a whole
// write at once. Only a gain, so a refusal (a limit, an older kernel) is let be.
void WidenPipe(int fd, std::size_t size) {
#ifdef F_SETPIPE_SZ
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  const int current = ::fcntl(fd, F_GETPIPE_SZ);
  if (current >= 0 && static_cast<std::size_t>(current) < size) ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
#else
  (void)fd;
  (void)size;
#endif
}

}  // namespace

OutputBuffer::OutputBuffer(int fd) : fd_(fd) {
  data_.reserve(kFlushSize + 4096);
  WidenPipe(fd, kFlushSize);
}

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
