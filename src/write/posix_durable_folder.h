#pragma once
// A folder on this system's file systems, held open by a descriptor: every file is reached
// relative to it, so a folder renamed meanwhile is still the one the journal went into.

#include <filesystem>

#include "write/durable_folder.h"

namespace velmor {

class PosixDurableFolder final : public DurableFolder {
 public:
  // The folder must exist; `create` makes it (and its parents) first. Files made in it get
  // `fileMode` less the umask: a journal is as readable as the archive it copies bytes of,
  // an undo record in the user's state folder is the user's alone.
  static Result<std::unique_ptr<PosixDurableFolder>, FileFailure> Open(const std::filesystem::path& path,
                                                                       bool create = false, int fileMode = 0644);
  ~PosixDurableFolder() override;
  PosixDurableFolder(const PosixDurableFolder&) = delete;
  PosixDurableFolder& operator=(const PosixDurableFolder&) = delete;

  Result<std::unique_ptr<ArchiveFile>, FileFailure> Create(const std::string& name) override;
  Result<std::unique_ptr<ArchiveFile>, FileFailure> Open(const std::string& name) override;
  Result<std::unique_ptr<ArchiveFile>, FileFailure> OpenForReading(const std::string& name) override;
  FileStatus Remove(const std::string& name) override;
  FileStatus Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> Names() override;
  FileStatus Sync() override;

 private:
  PosixDurableFolder(int fd, int fileMode) : fd_(fd), fileMode_(fileMode) {}
  Result<std::unique_ptr<ArchiveFile>, FileFailure> OpenAt(const std::string& name, int flags);
  int fd_ = -1;
  int fileMode_;
};

}  // namespace velmor
