#pragma once
// The archive as bytes in memory behind the writer's file interface. It never grows: a
// write past the end would change the file's length, which the writer must never do.

#include <cstdint>
#include <vector>

#include "write/archive_file.h"

namespace velmor::fuzz {

class FuzzArchiveFile final : public ArchiveFile {
 public:
  explicit FuzzArchiveFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  FileStatus Seek(std::int64_t position) override;
  FileStatus Read(std::span<std::uint8_t> into) override;
  FileStatus Write(std::span<const std::uint8_t> bytes) override;
  FileStatus Flush() override { return Done{}; }
  Result<std::int64_t, FileFailure> Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

}  // namespace velmor::fuzz
