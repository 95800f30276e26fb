#pragma once
// The file's bytes from a candidate header on, read forward in large pieces, for passes that go
// over far more bytes than one header (the walk of many level-1 chains at once, the search for
// the candidates they start from). Past the end of the file the bytes read as zero.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lzh_header_source.h"

namespace velmor {

class ForwardBytes {
 public:
  static constexpr std::int64_t kPiece = std::int64_t{256} << 10;

  // Reads through `source`, whose offsets count from the file position `origin`.
  void Begin(LzhHeaderSource& source, std::int64_t origin);
  // Makes the bytes in [from, to) at hand (origin <= from <= to), reading a piece ahead.
  void Cover(std::int64_t from, std::int64_t to) {
    if (from < start_ || to > End()) Read(from, to);
  }

  std::uint8_t At(std::int64_t position) const { return bytes_[static_cast<std::size_t>(position - start_)]; }
  std::uint16_t Load16(std::int64_t position) const {
    const auto i = static_cast<std::size_t>(position - start_);
    return static_cast<std::uint16_t>(bytes_[i] | (bytes_[i + 1] << 8));
  }
  // The bytes from `position` to End(), for searches.
  const std::uint8_t* Data(std::int64_t position) const { return bytes_.data() + (position - start_); }
  std::int64_t End() const { return start_ + static_cast<std::int64_t>(bytes_.size()); }

 private:
  void Read(std::int64_t from, std::int64_t to);

  LzhHeaderSource* source_ = nullptr;
  std::int64_t origin_ = 0;
  std::int64_t start_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace velmor
