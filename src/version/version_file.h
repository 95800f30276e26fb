#pragma once
// Finding a file's version-information block, as GetFileVersionInfoSize / GetFileVersionInfo
// do: in a PE file (.exe, .dll, the stub of a self-extracting archive) the RT_VERSION resource,
// in an ELF file the section ".velmor.version" that our own executables carry. Every offset
// and size read from the file is checked against the file before it is used.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmor {

inline constexpr const char* kVersionSectionName = ".velmor.version";

enum class VersionFileError {
  CannotOpen,         // open or fstat failed (errno)
  NotRegularFile,     // a folder, FIFO or device
  ReadFailed,         // pread failed (errno)
  UnknownFormat,      // neither PE nor 64-bit little-endian ELF
  BadHeaders,         // the headers point outside the file or contradict themselves
  NoVersionResource,  // well-formed, but without version information
};

struct VersionFileFailure {
  VersionFileError error;
  int systemError = 0;  // errno where a system call failed
};

// Reads bytes at an offset of a file or a buffer; false when they are not all there.
class VersionByteSource {
 public:
  virtual ~VersionByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// The block (at most 65,535 bytes, starting with its root node) of the bytes the source serves.
Result<std::vector<std::uint8_t>, VersionFileFailure> FindVersionBlock(VersionByteSource& source);

// The block of the named file. Opened without blocking, and only a regular file is read.
Result<std::vector<std::uint8_t>, VersionFileFailure> ReadFileVersionBlock(const std::string& path);

// Bytes in memory as a source.
class MemoryVersionSource final : public VersionByteSource {
 public:
  explicit MemoryVersionSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace velmor
