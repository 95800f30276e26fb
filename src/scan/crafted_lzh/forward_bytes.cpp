/*
 * Keeps one contiguous buffer that slides forward through the file, reusing the unread tail and
 * fetching only what follows it.
 */
#include "scan/crafted_lzh/forward_bytes.h"

#include <algorithm>
#include <span>

namespace velmor {

void ForwardBytes::Begin(LzhHeaderSource& source, std::int64_t origin) {
  source_ = &source;
  origin_ = origin;
  start_ = origin;
  bytes_.clear();
}

void ForwardBytes::Read(std::int64_t from, std::int64_t to) {
  const std::int64_t end = std::max(to, from + kPiece);
  std::size_t kept = 0;
  if (from >= start_ && from < End()) {
    // Going on forward: what is still ahead is kept.
    kept = static_cast<std::size_t>(End() - from);
    // The tail moves to the front before the resize: holding 0 to 256 KiB, a read from 200 KiB
    // keeps 56 KiB and fetches 200.
    std::copy(bytes_.end() - static_cast<std::ptrdiff_t>(kept), bytes_.end(), bytes_.begin());
  }
  start_ = from;
  bytes_.resize(static_cast<std::size_t>(end - from));
  source_->ReadAt(static_cast<std::size_t>(from + static_cast<std::int64_t>(kept) - origin_),
                  std::span(bytes_).subspan(kept));
}

}  // namespace velmor
