/*
 * Serves bytes at a given offset from memory or a file descriptor, holding no read position of its
 * own. Open checks that the path is a regular file before handing out a source that closes its
 * descriptor; Borrow leaves closing to the owner. A short count means the end or, with Failed()
 * set, a read error.
 */
#include "scan/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmor {

std::size_t MemoryByteSource::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) {
  // Rejecting offsets past the end first keeps the subtraction below from wrapping.
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes_.size()) return 0;
  const std::size_t available = bytes_.size() - static_cast<std::size_t>(offset);
  const std::size_t count = out.size() < available ? out.size() : available;
  if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
  return count;
}

Result<FileByteSource, FileFailure> FileByteSource::Open(const std::string& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{FileFailure{FileOp::Open, errno}};
  FileByteSource source(fd, 0, true);  // closes it on every way out
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure{FileFailure{FileOp::Open, errno}};
  // A folder opens read-only on POSIX, but it is no archive file; a device or a FIFO
  // would never end or wait for a writer.
  if (S_ISDIR(info.st_mode)) return Failure{FileFailure{FileOp::Open, EISDIR}};
  if (!S_ISREG(info.st_mode)) return Failure{NotRegularFileFailure()};
  // O_NONBLOCK was needed only to open without waiting; it is cleared once the file is known to be
  // regular.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return Failure{FileFailure{FileOp::Open, errno}};
  source.size_ = static_cast<std::int64_t>(info.st_size);
  source.identity_ = IdentityOf(fd);
  return source;
}

FileByteSource FileByteSource::Borrow(int fd, std::int64_t size) { return FileByteSource(fd, size, false); }

FileByteSource::FileByteSource(FileByteSource&& other) noexcept
    : fd_(other.fd_), size_(other.size_), owned_(other.owned_), identity_(other.identity_) {
  // Keeps the moved-from object from closing the descriptor that the new one now uses.
  other.fd_ = -1;
}

FileByteSource::~FileByteSource() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::size_t FileByteSource::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) {
  if (offset < 0) return 0;
  std::size_t done = 0;
  while (done < out.size()) {
    // pread may return less than asked, so it is repeated until `out` is full or 0 marks the end:
    // 4096 bytes asked at 1000 of a 3000-byte file give 2000, then 0.
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) NoteFailure(offset + static_cast<std::int64_t>(done), errno);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace velmor
