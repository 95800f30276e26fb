#include "scan/crafted_lzh/crc_prefix_window.h"

#include <array>
#include <span>

#include "core/crc16.h"
#include "scan/crafted_lzh/crc16_shift.h"

namespace velmor {

namespace {

// kSlices[k][b]: the register after byte b, from a register of 0, and k zero bytes more.
constexpr std::array<std::array<std::uint16_t, 256>, CrcPrefixWindow::kGroup> MakeSlices() {
  std::array<std::array<std::uint16_t, 256>, CrcPrefixWindow::kGroup> slices{};
  slices[0] = kCRC16Table;
  for (std::size_t k = 1; k < slices.size(); ++k) {
    for (std::size_t b = 0; b < 256; ++b) slices[k][b] = CRC16Step(slices[k - 1][b], 0);
  }
  return slices;
}

constexpr auto kSlices = MakeSlices();

}  // namespace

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
    // Whole groups only, so that the registers kept stay at group starts.
    const std::size_t drop = static_cast<std::size_t>(origin - start_) / kGroup * kGroup;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(drop));
    // A range's CRC needs only the registers at its two ends, started alike anywhere before:
    // those kept stay valid, and where none were filled yet they start again from here.
    if (registers_.size() > drop / kGroup) {
      registers_.erase(registers_.begin(), registers_.begin() + static_cast<std::ptrdiff_t>(drop / kGroup));
    } else {
      registers_.assign(1, 0);
    }
    start_ += static_cast<std::int64_t>(drop);
  }
}

void CrcPrefixWindow::Extend(std::int64_t end) {
  const std::size_t had = bytes_.size();
  bytes_.resize(static_cast<std::size_t>(end - start_));
  source_->ReadAt(static_cast<std::size_t>(start_ + static_cast<std::int64_t>(had) - origin_),
                  std::span(bytes_).subspan(had));
}

std::uint16_t CrcPrefixWindow::RegisterAt(std::size_t index) {
  const std::size_t group = index / kGroup;
  if (registers_.size() <= group) {
    std::uint16_t value = registers_.back();
    for (std::size_t g = registers_.size() - 1; g < group; ++g) {
      // Eight bytes at once: each byte's share of the register after the group, by table.
      const std::uint8_t* b = bytes_.data() + g * kGroup;
      const unsigned x = value ^ (b[0] | (unsigned{b[1]} << 8));
      value =
          static_cast<std::uint16_t>(kSlices[7][x & 0xFF] ^ kSlices[6][x >> 8] ^ kSlices[5][b[2]] ^ kSlices[4][b[3]] ^
                                     kSlices[3][b[4]] ^ kSlices[2][b[5]] ^ kSlices[1][b[6]] ^ kSlices[0][b[7]]);
      registers_.push_back(value);
    }
  }
  std::uint16_t value = registers_[group];
  for (std::size_t i = group * kGroup; i < index; ++i) {
    value = CRC16Step(value, bytes_[i]);
  }
  return value;
}

std::uint16_t CrcPrefixWindow::Crc(std::int64_t from, std::int64_t to) {
  return CRC16OfRange(RegisterAt(Index(from)), RegisterAt(Index(to)), static_cast<std::uint64_t>(to - from));
}

}  // namespace velmor
