#include "scan/crc_prefix_window.h"

#include <span>

#include "core/CRC16.h"
#include "core/crc16_shift.h"

namespace velmor {

void CrcPrefixWindow::Begin(LzhHeaderSource& source, std::int64_t origin) {
  source_ = &source;
  origin_ = origin;
  if (origin < start_ || origin > End() || registers_.empty()) {
    // Not where the last candidate left off: start afresh here.
    start_ = origin;
    bytes_.clear();
    registers_.assign(1, 0);
    return;
  }
  if (origin - start_ >= kKeptBehind) {
    const auto drop = static_cast<std::ptrdiff_t>(origin - start_);
    bytes_.erase(bytes_.begin(), bytes_.begin() + drop);
    // A range's CRC needs only the registers at its two ends, started alike anywhere before:
    // those kept stay valid, and where none were filled yet they start again from here.
    if (static_cast<std::ptrdiff_t>(registers_.size()) > drop) {
      registers_.erase(registers_.begin(), registers_.begin() + drop);
    } else {
      registers_.assign(1, 0);
    }
    start_ = origin;
  }
}

void CrcPrefixWindow::Extend(std::int64_t end) {
  const std::size_t had = bytes_.size();
  bytes_.resize(static_cast<std::size_t>(end - start_));
  source_->ReadAt(static_cast<std::size_t>(start_ + static_cast<std::int64_t>(had) - origin_),
                  std::span(bytes_).subspan(had));
}

std::uint16_t CrcPrefixWindow::Crc(std::int64_t from, std::int64_t to) {
  const std::size_t upTo = Index(to);
  if (registers_.size() <= upTo) {
    std::size_t i = registers_.size() - 1;
    std::uint16_t value = registers_.back();
    registers_.resize(upTo + 1);
    for (; i < upTo; ++i) {
      value = static_cast<std::uint16_t>(kCRC16Table[(value ^ bytes_[i]) & 0xFF] ^ (value >> 8));
      registers_[i + 1] = value;
    }
  }
  return CRC16OfRange(registers_[Index(from)], registers_[upTo], static_cast<std::uint64_t>(to - from));
}

}  // namespace velmor
