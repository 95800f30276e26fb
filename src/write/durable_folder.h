#pragma once
// The folder a journal or an undo record lives in, and the few operations on it that decide
// what survives a crash: creating and opening files, removing and renaming them, and putting
// the folder's own entries on the disk. Behind an interface so that a test can record every
// call and rebuild what a power cut at any point would leave.

#include <memory>
#include <string>
#include <vector>

#include "write/archive_file.h"

namespace velmor {

class DurableFolder {
 public:
  virtual ~DurableFolder() = default;
  // A new empty file for reading and writing; fails (EEXIST) when the name is taken.
  virtual Result<std::unique_ptr<ArchiveFile>, FileFailure> Create(const std::string& name) = 0;
  // An existing regular file for reading and writing; ENOENT when there is none.
  virtual Result<std::unique_ptr<ArchiveFile>, FileFailure> Open(const std::string& name) = 0;
  // The same for reading only; a write through it fails.
  virtual Result<std::unique_ptr<ArchiveFile>, FileFailure> OpenForReading(const std::string& name) = 0;
  virtual FileStatus Remove(const std::string& name) = 0;
  // Replaces `to` when it exists.
  virtual FileStatus Rename(const std::string& from, const std::string& to) = 0;
  // The names of the regular files in the folder.
  virtual std::vector<std::string> Names() = 0;
  // Puts the folder's entries (files made, removed, renamed) on the disk.
  virtual FileStatus Sync() = 0;
};

}  // namespace velmor
