/*
 * These are the parts of the file interface that are built from other calls: positioned access is
 * a seek followed by a plain read or write, a batch is a series of positioned writes, and file
 * times are refused.
 */
#include "write/archive_file.h"

#include <cerrno>

namespace velmor {

bool LockedByAnotherProgram(const FileFailure& error) {
  return error.op == FileOp::Lock && (error.systemError == EWOULDBLOCK || error.systemError == EAGAIN);
}

FileStatus ArchiveFile::ReadAt(std::int64_t position, std::span<std::uint8_t> into) {
  // A failed seek ends the call here, so no bytes move at whatever position the file was left at.
  if (auto sought = Seek(position); !sought) return sought;
  return Read(into);
}

FileStatus ArchiveFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  if (auto sought = Seek(position); !sought) return sought;
  return Write(bytes);
}

std::vector<FileStatus> ArchiveFile::WriteEach(std::span<const PositionedWrite> writes) {
  std::vector<FileStatus> outcomes;
  outcomes.reserve(writes.size());
  // A failed write does not stop the later ones, so outcome i belongs to write i.
  for (const PositionedWrite& write : writes) outcomes.push_back(WriteAt(write.position, write.bytes));
  return outcomes;
}

Result<FileTimes, FileFailure> ArchiveFile::Times() { return Failure{FileFailure{FileOp::SetTimes, ENOTSUP}}; }

FileStatus ArchiveFile::SetTimes(const FileTimes&) { return Failure{FileFailure{FileOp::SetTimes, ENOTSUP}}; }

}  // namespace velmor
