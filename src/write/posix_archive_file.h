#pragma once
// An existing archive opened for reading and writing, held exclusively for as long as it is
// open: an advisory lock keeps a second writer of ours (or any flock user) out.

#include <filesystem>
#include <memory>
#include <string>

#include "write/archive_file.h"

namespace velmor {

class UringWrites;

class PosixArchiveFile final : public ArchiveFile {
 public:
  // Opens `path` for reading and writing (never creates it) and takes an exclusive lock
  // without waiting. Fails with op Lock when another holder has the lock, and refuses
  // anything that is not a regular file (NotRegularFileFailure), without blocking on it.
  static Result<std::unique_ptr<PosixArchiveFile>, FileFailure> Open(const std::filesystem::path& path);
  // For listings that only read (ReadEntryTimeFields): no write access and no lock asked for;
  // a write through it fails.
  static Result<std::unique_ptr<PosixArchiveFile>, FileFailure> OpenForReading(const std::filesystem::path& path);
  // A file of the folder open as `folder`, with open(2)'s `flags` (O_CREAT makes it with
  // `mode`, less the umask); no lock. For journals and undo records.
  static Result<std::unique_ptr<PosixArchiveFile>, FileFailure> OpenInFolder(int folder, const std::string& name,
                                                                             int flags, int mode);

  ~PosixArchiveFile() override;  // closes without a flush when Close was not called
  PosixArchiveFile(const PosixArchiveFile&) = delete;
  PosixArchiveFile& operator=(const PosixArchiveFile&) = delete;

  FileStatus Seek(std::int64_t position) override;
  FileStatus Read(std::span<std::uint8_t> into) override;
  FileStatus Write(std::span<const std::uint8_t> bytes) override;
  FileStatus Flush() override;
  Result<std::int64_t, FileFailure> Size() override;
  // One system call each (pread, pwrite) instead of a seek and a read or write.
  FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into) override;
  FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override;
  // Neighbouring writes joined in runs (write_runs.h), the runs through io_uring where the
  // system has it: a few system calls for thousands of writes. A run that fails is made
  // again write by write, so that each write still has its own result.
  std::vector<FileStatus> WriteEach(std::span<const PositionedWrite> writes) override;

  // Last access and last modification time; the file system keeps its own change time.
  Result<FileTimes, FileFailure> Times() override;
  FileStatus SetTimes(const FileTimes& times) override;

  // Flushes, releases the lock and closes; reports the first failure.
  FileStatus Close();

  std::optional<FileIdentity> Identity() const override { return identity_; }
  // For reading through the same open file (a scan under the lock); owned by this object.
  int Descriptor() const { return fd_; }

 private:
  explicit PosixArchiveFile(int fd);
  std::vector<FileStatus> WriteSeparately(std::span<const PositionedWrite> writes);
  static Result<std::unique_ptr<PosixArchiveFile>, FileFailure> OpenRegularFile(int folder,
                                                                                const std::filesystem::path& path,
                                                                                int flags, int mode = 0);
  int fd_ = -1;
  std::optional<FileIdentity> identity_;
  std::unique_ptr<UringWrites> ring_;  // made at the first batch of writes
  bool ringTried_ = false;
  std::vector<std::uint8_t> runImages_;  // the runs of the last batch, bytes between included
};

}  // namespace velmor
