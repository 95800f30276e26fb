#pragma once
// One bounded window over a byte source, refilled on demand: the central-directory walk reads
// the directory and the local headers through two of these instead of every byte of the file,
// with memory that stays the same however many entries the directory holds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "scan/byte_source.h"

namespace velmor {

class SourceWindow {
 public:
  SourceWindow(ByteSource& source, std::size_t capacity);

  // The bytes at [offset, offset + length), fewer where the source ends or a read fails (the
  // source's Failed() then tells); when the window does not hold them all, it is refilled from
  // `offset` with `readSize` bytes (at least `length`, at most the capacity). `length` is at
  // most the capacity. Valid until the next call.
  std::span<const std::uint8_t> Bytes(std::int64_t offset, std::size_t length, std::size_t readSize);
  std::span<const std::uint8_t> Bytes(std::int64_t offset, std::size_t length) {
    return Bytes(offset, length, capacity_);
  }
  std::size_t Capacity() const { return capacity_; }

 private:
  ByteSource& source_;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_;
  std::int64_t start_ = 0;
  std::size_t valid_ = 0;
  bool reachesEnd_ = false;  // the source ended (or failed) inside the window
};

}  // namespace velmor
