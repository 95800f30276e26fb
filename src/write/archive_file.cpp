#include "write/archive_file.h"

#include <cerrno>

namespace velmor {

bool LockedByAnotherProgram(const FileError& error) {
  return error.op == FileOp::Lock && (error.sysErrno == EWOULDBLOCK || error.sysErrno == EAGAIN);
}

FileStatus ReadAt(ArchiveFile& file, std::int64_t position, std::span<std::uint8_t> into) {
  if (auto sought = file.Seek(position); !sought) return sought;
  return file.Read(into);
}

FileStatus WriteAt(ArchiveFile& file, std::int64_t position, std::span<const std::uint8_t> bytes) {
  if (auto sought = file.Seek(position); !sought) return sought;
  return file.Write(bytes);
}

}  // namespace velmor
