#pragma once
// Files and a folder in memory that stop taking changes after a given number of them, as a
// process killed at that point leaves its files: every change before is there, none after.
// The change then runs on into failures, and the next open must bring the archive back.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "write/archive_file.h"
#include "write/durable_folder.h"

namespace velmor::fuzz {

// How many more changes the files take; shared by a folder, its files and the archive.
struct ChangeBudget {
  std::int64_t left = std::numeric_limits<std::int64_t>::max();
  std::int64_t used = 0;
  bool Take() {
    if (left <= 0) return false;
    --left;
    ++used;
    return true;
  }
};

struct StoredFile {
  std::vector<std::uint8_t> bytes;
  FileTimes times;
};

class StoppingFile final : public ArchiveFile {
 public:
  StoppingFile(std::shared_ptr<StoredFile> stored, ChangeBudget& budget, FileIdentity identity, bool writable = true)
      : stored_(std::move(stored)), budget_(budget), identity_(identity), writable_(writable) {}
  FileStatus Seek(std::int64_t position) override;
  FileStatus Read(std::span<std::uint8_t> into) override;
  FileStatus Write(std::span<const std::uint8_t> bytes) override;
  FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into) override;
  FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override;
  FileStatus Flush() override;
  Result<std::int64_t, FileFailure> Size() override { return static_cast<std::int64_t>(stored_->bytes.size()); }
  std::optional<FileIdentity> Identity() const override { return identity_; }
  Result<FileTimes, FileFailure> Times() override { return stored_->times; }
  FileStatus SetTimes(const FileTimes& times) override;

 private:
  std::shared_ptr<StoredFile> stored_;
  ChangeBudget& budget_;
  FileIdentity identity_;
  bool writable_;
  std::int64_t position_ = 0;
};

class StoppingFolder final : public DurableFolder {
 public:
  explicit StoppingFolder(ChangeBudget& budget) : budget_(budget) {}
  Result<std::unique_ptr<ArchiveFile>, FileFailure> Create(const std::string& name) override;
  Result<std::unique_ptr<ArchiveFile>, FileFailure> Open(const std::string& name) override;
  Result<std::unique_ptr<ArchiveFile>, FileFailure> OpenForReading(const std::string& name) override;
  FileStatus Remove(const std::string& name) override;
  FileStatus Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> Names() override;
  FileStatus Sync() override;

  // The files as they stand, copied: what the next process finds.
  std::map<std::string, StoredFile> Files() const;
  void Put(const std::string& name, const StoredFile& file) { files_[name] = std::make_shared<StoredFile>(file); }

 private:
  ChangeBudget& budget_;
  std::map<std::string, std::shared_ptr<StoredFile>> files_;
  std::uint64_t nextInode_ = 100;
};

}  // namespace velmor::fuzz
