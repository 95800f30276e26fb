/*
 * Answers requests from one buffered stretch of the source; a request it cannot meet replaces the
 * whole stretch.
 */
#include "scan/source_window.h"

#include <algorithm>

namespace velmor {

SourceWindow::SourceWindow(ByteSource& source, std::size_t capacity)
    : source_(source), bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity) {}

std::span<const std::uint8_t> SourceWindow::Bytes(std::int64_t offset, std::size_t length, std::size_t readSize) {
  length = std::min(length, capacity_);
  if (offset < 0) return {};
  const std::int64_t end = start_ + static_cast<std::int64_t>(valid_);
  // After a short read, a range running past the end still counts as held: with bytes 0 to 99
  // valid, offset 90 and length 30 give 10 bytes.
  const bool held =
      offset >= start_ && (offset + static_cast<std::int64_t>(length) <= end || (reachesEnd_ && offset <= end));
  if (!held) {
    const std::size_t size = std::clamp(readSize, length, capacity_);
    start_ = offset;
    valid_ = source_.ReadAt(offset, std::span(bytes_.get(), size));
    reachesEnd_ = valid_ < size;
  }
  const auto from = static_cast<std::size_t>(offset - start_);
  // The subtraction cannot wrap: a held offset is at most the end, and after a refill `from` is 0.
  return std::span<const std::uint8_t>(bytes_.get() + from, std::min(length, valid_ - from));
}

}  // namespace velmor
