/*
 * Works on the files of one folder through a descriptor opened once and closed by the destructor.
 * Create, Open and OpenForReading differ only in the flags they pass to OpenAt, which opens
 * through PosixArchiveFile. A new, renamed or removed name is a change to the folder itself, so
 * flushing the file is not enough to make it last: that takes Sync.
 */
#include "write/posix_durable_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "write/posix_archive_file.h"

namespace velmor {

namespace {
Failure<FileFailure> Fail(FileOp op, int systemError) { return Failure{FileFailure{op, systemError}}; }
}  // namespace

Result<std::unique_ptr<PosixDurableFolder>, FileFailure> PosixDurableFolder::Open(const std::filesystem::path& path,
                                                                                  bool create, int fileMode) {
  if (create) {
    std::error_code ignored;
    // A folder made here holds the user's own records: no one else's to read.
    if (std::filesystem::create_directories(path, ignored)) {
      // Reached only if a folder was made, so one already there keeps its permissions.
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(FileOp::Open, errno);
  return std::unique_ptr<PosixDurableFolder>(new PosixDurableFolder(fd, fileMode));
}

PosixDurableFolder::~PosixDurableFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> PosixDurableFolder::OpenAt(const std::string& name, int flags) {
  auto opened = PosixArchiveFile::OpenInFolder(fd_, name, flags, fileMode_);
  if (!opened) return Failure{opened.error()};
  return std::unique_ptr<ArchiveFile>(std::move(opened.value()));
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> PosixDurableFolder::Create(const std::string& name) {
  return OpenAt(name, O_RDWR | O_CREAT | O_EXCL);
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> PosixDurableFolder::Open(const std::string& name) {
  return OpenAt(name, O_RDWR);
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> PosixDurableFolder::OpenForReading(const std::string& name) {
  return OpenAt(name, O_RDONLY);
}

FileStatus PosixDurableFolder::Remove(const std::string& name) {
  if (::unlinkat(fd_, name.c_str(), 0) != 0) return Fail(FileOp::Remove, errno);
  return Done{};
}

FileStatus PosixDurableFolder::Rename(const std::string& from, const std::string& to) {
  // An existing `to` is replaced in one step: other programs find the old file or the new one
  // under that name.
  if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) return Fail(FileOp::Rename, errno);
  return Done{};
}

std::vector<std::string> PosixDurableFolder::Names() {
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so the listing opens its own; a dup of fd_ would
  // share its read position, and the next listing would start at the end.
  const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    // Links are judged as themselves and left out, as OpenAt would refuse them; the type test
    // drops `.` and `..` too.
    if (::fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      names.emplace_back(entry->d_name);
    }
  }
  ::closedir(dir);
  return names;
}

FileStatus PosixDurableFolder::Sync() {
  if (::fsync(fd_) != 0) return Fail(FileOp::Flush, errno);
  return Done{};
}

}  // namespace velmor
