#pragma once
// The bytes of a whole file from a candidate header's first byte on, as the scanner serves
// them to the LZH header reader (with the file position, so that the reader remembers what it
// works out across headers); counts the reads and the bytes they asked for. With `viewable`,
// it also shows the bytes where they lie, as the scanner does for bytes in its read-ahead window.

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/lzh_header_source.h"
#include "support/test_support.h"

namespace velmor::test {

class FileHeaderSource final : public LzhHeaderSource {
 public:
  FileHeaderSource(const Bytes& file, std::int64_t origin) : file_(file), origin_(origin) {}
  void ReadAt(std::size_t offset, std::span<std::uint8_t> out) override {
    ++reads;
    bytesAskedFor += out.size();
    const std::size_t from = static_cast<std::size_t>(origin_) + offset;
    const std::size_t count = from < file_.size() ? std::min(out.size(), file_.size() - from) : 0;
    if (count > 0) std::memcpy(out.data(), file_.data() + from, count);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), std::uint8_t{0});
  }
  std::span<const std::uint8_t> View(std::size_t offset, std::size_t length) override {
    const std::size_t from = static_cast<std::size_t>(origin_) + offset;
    if (!viewable || from > file_.size() || length > file_.size() - from) return {};
    return std::span<const std::uint8_t>(file_).subspan(from, length);
  }
  std::optional<std::int64_t> FilePosition() const override { return origin_; }
  std::optional<std::int64_t> FileSize() const override { return static_cast<std::int64_t>(file_.size()); }
  std::size_t BytesToEnd() const override { return file_.size() - static_cast<std::size_t>(origin_); }

  bool viewable = false;
  int reads = 0;
  std::size_t bytesAskedFor = 0;

 private:
  const Bytes& file_;
  std::int64_t origin_;
};

}  // namespace velmor::test
