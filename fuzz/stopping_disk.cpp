/*
 * Keeps archive bytes in memory and charges each change to a budget shared by the folder and its
 * files: once it is spent, writes, flushes, time changes, creates, renames, removes and syncs fail
 * with EIO, while reads and opens go on. Arguments and names are checked before the budget is
 * asked, so a call refused for those costs nothing. An open file and the folder's map share one
 * StoredFile, so a handle keeps its bytes after the name is renamed or removed.
 */
#include "stopping_disk.h"

#include <algorithm>
#include <cerrno>

namespace velmor::fuzz {

namespace {
Failure<FileFailure> Stopped(FileOp op) { return Failure{FileFailure{op, EIO}}; }
}  // namespace

// A position past the end is accepted: a later read there fails, a later write extends the file.
FileStatus StoppingFile::Seek(std::int64_t position) {
  if (position < 0) return Failure{FileFailure{FileOp::Seek, EINVAL}};
  position_ = position;
  return Done{};
}

FileStatus StoppingFile::Read(std::span<std::uint8_t> into) {
  const FileStatus read = ReadAt(position_, into);
  if (read) position_ += static_cast<std::int64_t>(into.size());
  return read;
}

FileStatus StoppingFile::Write(std::span<const std::uint8_t> bytes) {
  const FileStatus written = WriteAt(position_, bytes);
  if (written) position_ += static_cast<std::int64_t>(bytes.size());
  return written;
}

// All or nothing: with 10 bytes stored, 4 bytes at 8 would end at 12, so the read fails with code
// 0 and leaves the buffer and, through Read, the position as they were.
FileStatus StoppingFile::ReadAt(std::int64_t position, std::span<std::uint8_t> into) {
  const std::vector<std::uint8_t>& bytes = stored_->bytes;
  if (position < 0 || static_cast<std::uint64_t>(position) + into.size() > bytes.size()) {
    return Failure{FileFailure{FileOp::Read, 0}};
  }
  std::copy_n(bytes.begin() + position, into.size(), into.begin());
  return Done{};
}

// One call costs one unit whatever its length, so a stop falls between writes and never inside
// one. Writing 4 bytes at 8 into a 10-byte file grows it to 12; resize fills any gap before the
// position with zeros.
FileStatus StoppingFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  if (!writable_) return Failure{FileFailure{FileOp::Write, EBADF}};
  if (position < 0) return Failure{FileFailure{FileOp::Seek, EINVAL}};
  if (!budget_.Take()) return Stopped(FileOp::Write);
  std::vector<std::uint8_t>& stored = stored_->bytes;
  const std::size_t end = static_cast<std::size_t>(position) + bytes.size();
  if (end > stored.size()) stored.resize(end);
  std::copy(bytes.begin(), bytes.end(), stored.begin() + position);
  return Done{};
}

// The bytes are already stored, so this only spends a unit, which lets a stop fall on the flush
// itself.
FileStatus StoppingFile::Flush() {
  if (!budget_.Take()) return Stopped(FileOp::Flush);
  return Done{};
}

FileStatus StoppingFile::SetTimes(const FileTimes& times) {
  if (!budget_.Take()) return Stopped(FileOp::SetTimes);
  stored_->times = times;
  return Done{};
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> StoppingFolder::Create(const std::string& name) {
  if (files_.contains(name)) return Failure{FileFailure{FileOp::Open, EEXIST}};
  if (!budget_.Take()) return Stopped(FileOp::Open);
  auto stored = std::make_shared<StoredFile>();
  files_[name] = stored;
  return std::unique_ptr<ArchiveFile>(std::make_unique<StoppingFile>(stored, budget_, FileIdentity{1, nextInode_++}));
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> StoppingFolder::Open(const std::string& name) {
  const auto found = files_.find(name);
  if (found == files_.end()) return Failure{FileFailure{FileOp::Open, ENOENT}};
  return std::unique_ptr<ArchiveFile>(std::make_unique<StoppingFile>(found->second, budget_, FileIdentity{1, 99}));
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> StoppingFolder::OpenForReading(const std::string& name) {
  const auto found = files_.find(name);
  if (found == files_.end()) return Failure{FileFailure{FileOp::Open, ENOENT}};
  return std::unique_ptr<ArchiveFile>(
      std::make_unique<StoppingFile>(found->second, budget_, FileIdentity{1, 99}, false));
}

FileStatus StoppingFolder::Remove(const std::string& name) {
  if (!files_.contains(name)) return Failure{FileFailure{FileOp::Remove, ENOENT}};
  if (!budget_.Take()) return Stopped(FileOp::Remove);
  files_.erase(name);
  return Done{};
}

FileStatus StoppingFolder::Rename(const std::string& from, const std::string& to) {
  const auto found = files_.find(from);
  if (found == files_.end()) return Failure{FileFailure{FileOp::Rename, ENOENT}};
  if (!budget_.Take()) return Stopped(FileOp::Rename);
  // The pointer is taken before erase invalidates the iterator. Erasing before storing also keeps
  // the file when both names are equal; an existing target is replaced.
  auto stored = found->second;
  files_.erase(found);
  files_[to] = std::move(stored);
  return Done{};
}

std::vector<std::string> StoppingFolder::Names() {
  std::vector<std::string> names;
  for (const auto& [name, file] : files_) names.push_back(name);
  return names;
}

FileStatus StoppingFolder::Sync() {
  if (!budget_.Take()) return Stopped(FileOp::Flush);
  return Done{};
}

// Copies the contents, not the pointers, so writes through handles still open don't alter the
// result.
std::map<std::string, StoredFile> StoppingFolder::Files() const {
  std::map<std::string, StoredFile> copies;
  for (const auto& [name, file] : files_) copies[name] = *file;
  return copies;
}

}  // namespace velmor::fuzz
