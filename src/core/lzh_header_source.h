#pragma once
// Where the LZH header reader gets its bytes: a file as the scanner reads it, or bytes in memory.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmor {

// The bytes from a header's first byte on. A read past their end leaves the rest zero.
class LzhHeaderSource {
 public:
  virtual ~LzhHeaderSource() = default;
  virtual void ReadAt(std::size_t offset, std::span<std::uint8_t> out) = 0;
  // The `length` bytes at `offset` without a copy when the source has them at hand (all inside
  // the bytes), else empty. Valid until the next call on the source.
  virtual std::span<const std::uint8_t> View(std::size_t /*offset*/, std::size_t /*length*/) { return {}; }
  // The file offset of the header's first byte, when the bytes are a file's: then what the
  // reader works out about extended-header chains is remembered across headers.
  virtual std::optional<std::int64_t> FilePosition() const { return std::nullopt; }
  // The file's size when the bytes are a file's (as it was when the scan began).
  virtual std::optional<std::int64_t> FileSize() const { return std::nullopt; }
  // How many bytes there are from the header's first byte to the end of the file (or of the
  // bytes in memory): a header that runs past them is no header, as lhasa has it.
  virtual std::size_t BytesToEnd() const = 0;
};

// Two bytes of a header or chain, looked at where they lie when the source has them at hand.
inline std::array<std::uint8_t, 2> TwoBytes(LzhHeaderSource& source, std::size_t offset) {
  std::array<std::uint8_t, 2> two{};
  const std::span<const std::uint8_t> view = source.View(offset, two.size());
  if (view.size() == two.size()) {
    std::copy(view.begin(), view.end(), two.begin());
  } else {
    source.ReadAt(offset, two);
  }
  return two;
}

}  // namespace velmor
