#include "scan/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmor {

std::size_t MemoryByteSource::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) {
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes_.size()) return 0;
  const std::size_t available = bytes_.size() - static_cast<std::size_t>(offset);
  const std::size_t count = out.size() < available ? out.size() : available;
  if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
  return count;
}

Result<FileByteSource, FileOpenError> FileByteSource::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure{FileOpenError{errno}};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return Failure{FileOpenError{error}};
  }
  // A folder opens read-only on POSIX, but it is no archive file.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return Failure{FileOpenError{EISDIR}};
  }
  return FileByteSource(fd, static_cast<std::int64_t>(info.st_size));
}

FileByteSource::FileByteSource(FileByteSource&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

FileByteSource::~FileByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileByteSource::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) {
  if (offset < 0) return 0;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end, or a read error, which ends the scan the same way
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace velmor
