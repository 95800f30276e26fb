#include "write/posix_archive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "write/uring_writes.h"
#include "write/write_runs.h"

namespace velmor {

namespace {

Failure<FileFailure> Fail(FileOp op, int systemError) { return Failure{FileFailure{op, systemError}}; }

// Repeats `call(done)` (a read or write of the bytes from `done` on) until all `size` bytes
// have moved: on EINTR it tries again, a call that moves nothing is a short transfer.
template <class Call>
FileStatus MoveAll(FileOp op, std::size_t size, Call call) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = call(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(op, errno);
    }
    if (n == 0) return Fail(op, 0);
    done += static_cast<std::size_t>(n);
  }
  return Done{};
}

}  // namespace

Result<std::unique_ptr<PosixArchiveFile>, FileFailure> PosixArchiveFile::OpenRegularFile(
    int folder, const std::filesystem::path& path, int flags, int mode) {
  int fd = -1;
  // Without waiting: opening a FIFO or a device may block until another program comes.
  do {
    fd = ::openat(folder, path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(FileOp::Open, errno);
  // Owned from here on, so every failure below closes it.
  std::unique_ptr<PosixArchiveFile> file(new PosixArchiveFile(fd));
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Fail(FileOp::Open, errno);
  // A pipe or a device would block, never end, or be changed by a read.
  if (!S_ISREG(info.st_mode)) return Failure{NotRegularFileFailure()};
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return Fail(FileOp::Open, errno);
  file->identity_ = IdentityOf(fd);
  return file;
}

Result<std::unique_ptr<PosixArchiveFile>, FileFailure> PosixArchiveFile::Open(const std::filesystem::path& path) {
  auto opened = OpenRegularFile(AT_FDCWD, path, O_RDWR);
  if (!opened) return opened;
  int locked = -1;
  do {
    locked = ::flock(opened.value()->fd_, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return Fail(FileOp::Lock, errno);
  return opened;
}

Result<std::unique_ptr<PosixArchiveFile>, FileFailure> PosixArchiveFile::OpenForReading(
    const std::filesystem::path& path) {
  return OpenRegularFile(AT_FDCWD, path, O_RDONLY);
}

Result<std::unique_ptr<PosixArchiveFile>, FileFailure> PosixArchiveFile::OpenInFolder(int folder,
                                                                                      const std::string& name,
                                                                                      int flags, int mode) {
  // A name is one entry of the folder, never a path that leads elsewhere.
  if (name.empty() || name.find('/') != std::string::npos) return Fail(FileOp::Open, EINVAL);
  return OpenRegularFile(folder, name, flags | O_NOFOLLOW, mode);
}

PosixArchiveFile::PosixArchiveFile(int fd) : fd_(fd) {}

PosixArchiveFile::~PosixArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileStatus PosixArchiveFile::Seek(std::int64_t position) {
  if (position < 0) return Fail(FileOp::Seek, EINVAL);
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return Fail(FileOp::Seek, errno);
  return Done{};
}

FileStatus PosixArchiveFile::Read(std::span<std::uint8_t> into) {
  return MoveAll(FileOp::Read, into.size(),
                 [&](std::size_t done) { return ::read(fd_, into.data() + done, into.size() - done); });
}

FileStatus PosixArchiveFile::Write(std::span<const std::uint8_t> bytes) {
  return MoveAll(FileOp::Write, bytes.size(),
                 [&](std::size_t done) { return ::write(fd_, bytes.data() + done, bytes.size() - done); });
}

FileStatus PosixArchiveFile::ReadAt(std::int64_t position, std::span<std::uint8_t> into) {
  if (position < 0) return Fail(FileOp::Seek, EINVAL);
  return MoveAll(FileOp::Read, into.size(), [&](std::size_t done) {
    return ::pread(fd_, into.data() + done, into.size() - done,
                   static_cast<off_t>(position + static_cast<std::int64_t>(done)));
  });
}

FileStatus PosixArchiveFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  if (position < 0) return Fail(FileOp::Seek, EINVAL);
  return MoveAll(FileOp::Write, bytes.size(), [&](std::size_t done) {
    return ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                    static_cast<off_t>(position + static_cast<std::int64_t>(done)));
  });
}

std::vector<FileStatus> PosixArchiveFile::WriteEach(std::span<const PositionedWrite> writes) {
  // A negative position would mean the file's own position to io_uring: WriteAt refuses it.
  const bool anyNegative =
      std::any_of(writes.begin(), writes.end(), [](const PositionedWrite& write) { return write.position < 0; });
  if (writes.size() < 2 || anyNegative) return ArchiveFile::WriteEach(writes);

  // Neighbours in one write each run, the bytes between read back first and written as they are.
  const std::vector<std::vector<std::size_t>> runs = GroupIntoRuns(writes);
  // Every run's image in one buffer kept from batch to batch: no fresh pages each time.
  std::size_t imageBytes = 0;
  for (const auto& run : runs) {
    if (run.size() > 1) {
      imageBytes += static_cast<std::size_t>(writes[run.back()].position - writes[run.front()].position) +
                    writes[run.back()].bytes.size();
    }
  }
  if (runImages_.size() < imageBytes) runImages_.resize(imageBytes);
  std::size_t imageAt = 0;
  std::vector<PositionedWrite> runWrites;
  std::vector<bool> joined(runs.size(), false);
  runWrites.reserve(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const PositionedWrite& first = writes[runs[r].front()];
    if (runs[r].size() > 1) {
      const PositionedWrite& last = writes[runs[r].back()];
      const std::span<std::uint8_t> image(runImages_.data() + imageAt,
                                          static_cast<std::size_t>(last.position - first.position) + last.bytes.size());
      imageAt += image.size();
      if (ReadAt(first.position, image)) {
        for (const std::size_t i : runs[r]) {
          std::copy(writes[i].bytes.begin(), writes[i].bytes.end(),
                    image.begin() + (writes[i].position - first.position));
        }
        runWrites.push_back({first.position, image});
        joined[r] = true;
        continue;
      }
      // Unreadable between: the writes go one by one below.
    }
    runWrites.push_back({first.position, first.bytes});
  }
  const std::vector<FileStatus> runStatuses = WriteSeparately(runWrites);

  std::vector<FileStatus> outcomes(writes.size(), FileStatus{Done{}});
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (joined[r] && runStatuses[r]) continue;
    if (!joined[r] && runs[r].size() == 1) {
      outcomes[runs[r].front()] = runStatuses[r];
      continue;
    }
    // A run that failed may have reached the file in part: each of its writes is made again
    // on its own, for a result of its own. The bytes between hold what they held.
    for (const std::size_t i : runs[r]) {
      if (!joined[r] && i == runs[r].front()) {
        outcomes[i] = runStatuses[r];
      } else {
        outcomes[i] = WriteAt(writes[i].position, writes[i].bytes);
      }
    }
  }
  return outcomes;
}

std::vector<FileStatus> PosixArchiveFile::WriteSeparately(std::span<const PositionedWrite> writes) {
  if (!ringTried_) {
    ringTried_ = true;
    ring_ = UringWrites::Create();
  }
  if (!ring_ || writes.size() < 2) return ArchiveFile::WriteEach(writes);
  const std::vector<int> results = ring_->Write(fd_, writes);
  if (ring_->broken()) ring_.reset();
  std::vector<FileStatus> outcomes;
  outcomes.reserve(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const PositionedWrite& write = writes[i];
    const int result = results[i];
    if (result == UringWrites::kNotMade || result == -EINTR || result == -EAGAIN) {
      outcomes.push_back(WriteAt(write.position, write.bytes));
    } else if (result < 0) {
      outcomes.push_back(Fail(FileOp::Write, -result));
    } else if (static_cast<std::size_t>(result) < write.bytes.size()) {
      // The rest as a single write would go on after a short one.
      outcomes.push_back(WriteAt(write.position + result, write.bytes.subspan(static_cast<std::size_t>(result))));
    } else {
      outcomes.push_back(Done{});
    }
  }
  return outcomes;
}

FileStatus PosixArchiveFile::Flush() {
  if (::fsync(fd_) != 0) return Fail(FileOp::Flush, errno);
  return Done{};
}

Result<std::int64_t, FileFailure> PosixArchiveFile::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Fail(FileOp::Read, errno);
  return static_cast<std::int64_t>(info.st_size);
}

Result<FileTimes, FileFailure> PosixArchiveFile::Times() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return Fail(FileOp::SetTimes, errno);
  return FileTimes{info.st_atim.tv_sec, info.st_atim.tv_nsec, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

FileStatus PosixArchiveFile::SetTimes(const FileTimes& times) {
  struct timespec both[2]{};
  both[0].tv_sec = static_cast<time_t>(times.accessSeconds);
  both[0].tv_nsec = static_cast<long>(times.accessNanoseconds);
  both[1].tv_sec = static_cast<time_t>(times.modificationSeconds);
  both[1].tv_nsec = static_cast<long>(times.modificationNanoseconds);
  if (::futimens(fd_, both) != 0) return Fail(FileOp::SetTimes, errno);
  return Done{};
}

FileStatus PosixArchiveFile::Close() {
  FileStatus status = Flush();
  // close releases the lock; its failure matters only when the flush went well.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && status) status = Fail(FileOp::Close, errno);
  return status;
}

}  // namespace velmor
