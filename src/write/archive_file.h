#pragma once
// The few file operations the writer needs, behind a small interface so that tests can put
// a file in its place that fails on the k-th call. Every operation says what failed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/file_failure.h"
#include "core/file_identity.h"
#include "core/result.h"

namespace velmor {

// True when the open failed only because another program holds the archive's lock.
bool LockedByAnotherProgram(const FileFailure& error);

struct Done {};
using FileStatus = Result<Done, FileFailure>;

// One write of a batch: all of `bytes` at `position`.
struct PositionedWrite {
  std::int64_t position = 0;
  std::span<const std::uint8_t> bytes;
};

// A file's last access and last modification time, to the nanosecond.
struct FileTimes {
  std::int64_t accessSeconds = 0;
  std::int64_t accessNanoseconds = 0;
  std::int64_t modificationSeconds = 0;
  std::int64_t modificationNanoseconds = 0;
  bool operator==(const FileTimes&) const = default;
};

class ArchiveFile {
 public:
  virtual ~ArchiveFile() = default;
  // Absolute position from the first byte of the file.
  virtual FileStatus Seek(std::int64_t position) = 0;
  // Fills all of `into`, or fails; ending early at the end of the file is a short read.
  virtual FileStatus Read(std::span<std::uint8_t> into) = 0;
  // Writes all of `bytes`, or fails; a write that stops early is a short write.
  virtual FileStatus Write(std::span<const std::uint8_t> bytes) = 0;
  // Puts what was written on the disk.
  virtual FileStatus Flush() = 0;
  // The file's length now.
  virtual Result<std::int64_t, FileFailure> Size() = 0;
  // Nothing for files that are not on a file system (tests).
  virtual std::optional<FileIdentity> Identity() const { return std::nullopt; }
  // The file's own times; files that keep none fail (op SetTimes, ENOTSUP).
  virtual Result<FileTimes, FileFailure> Times();
  virtual FileStatus SetTimes(const FileTimes& times);

  // Seek, then read or write: what every header access is made of. A file may do both in
  // one call; where it does not, these are exactly the two calls.
  virtual FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into);
  virtual FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes);
  // Writes that touch no byte of one another, each with its own outcome, as WriteAt reports
  // it. A file may hand them to the system together; where it does not, these are WriteAt
  // calls in the order given.
  virtual std::vector<FileStatus> WriteEach(std::span<const PositionedWrite> writes);

  // The writes that follow, up to EndPrepared, are among these: a file that must record each
  // write before it makes it (a journal) may record them all at once. Nothing to do for others.
  virtual FileStatus Prepare(std::span<const PositionedWrite>) { return Done{}; }
  virtual void EndPrepared() {}
};

}  // namespace velmor
