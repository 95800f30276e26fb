#pragma once
// Where the scanner's bytes come from: an archive file read with pread (never mapped, so
// a file cut short by another program while we read it only ends the scan early), or
// bytes already in memory (tests, fuzzing).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/file_failure.h"
#include "core/file_identity.h"
#include "core/result.h"

namespace velmor {

// A read that failed: where, and the system's errno.
struct ReadFailure {
  std::int64_t position = 0;
  int systemError = 0;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size when the scan starts; only the progress figures use it.
  virtual std::int64_t Size() const = 0;
  // Copies the bytes at `offset` into `out` and returns how many there were: fewer than
  // asked at the end of the bytes, or on a read error, which Failed() then tells.
  virtual std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) = 0;
  // The first read that failed, if any: what was read after it cannot be trusted to be the
  // whole file, so the scan ends there and says so.
  const std::optional<ReadFailure>& Failed() const { return failed_; }

 protected:
  void NoteFailure(std::int64_t position, int systemError) {
    if (!failed_) failed_ = ReadFailure{position, systemError};
  }

 private:
  std::optional<ReadFailure> failed_;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A file opened read-only; closed by the destructor.
class FileByteSource final : public ByteSource {
 public:
  // Only a regular file (after following symbolic links) is opened, without blocking on a
  // FIFO or a device: those would never end, or wait for a writer. Fails with op Open.
  static Result<FileByteSource, FileFailure> Open(const std::string& path);
  // Reads through a descriptor that someone else owns and keeps open for the scan (the
  // change command scans the archive it holds locked).
  static FileByteSource Borrow(int fd, std::int64_t size);
  FileByteSource(FileByteSource&& other) noexcept;
  FileByteSource& operator=(FileByteSource&&) = delete;
  FileByteSource(const FileByteSource&) = delete;
  ~FileByteSource() override;

  std::int64_t Size() const override { return size_; }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override;
  std::optional<FileIdentity> Identity() const { return identity_; }

 private:
  FileByteSource(int fd, std::int64_t size, bool owned) : fd_(fd), size_(size), owned_(owned) {}
  int fd_;
  std::int64_t size_;
  bool owned_;
  std::optional<FileIdentity> identity_;
};

}  // namespace velmor
