#pragma once
// The bytes that LZH level-2 candidates look at, read once while the scan passes them, with
// the CRC-16 register at every eighth of them. In a crafted file, candidates that overlap each
// cover up to 64 KiB; with the registers, the CRC over any range costs a few table look-ups
// (CRC16OfRange) instead of a pass over the range, and no byte is copied per candidate.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lzh_header_source.h"

namespace velmor {

class CrcPrefixWindow {
 public:
  // Reads ahead in steps of at least this many bytes once a walk goes past a header's end.
  static constexpr std::int64_t kReadAheadStep = 4096;
  // Bytes this far behind the current candidate are dropped, all at once.
  static constexpr std::int64_t kKeptBehind = std::int64_t{1} << 17;

  // The candidate at file position `origin`, read through `source` (offsets from `origin`),
  // until the next call. Positions before `origin` are not asked for until then.
  void Begin(LzhHeaderSource& source, std::int64_t origin);

  // Makes the bytes before `end` at hand, exactly those (what lies past the end of the file
  // reads as zero, as in the header reader).
  void Need(std::int64_t end) {
    if (end > End()) Extend(end);
  }
  // The same for walks that go on: reads a step ahead.
  void NeedAhead(std::int64_t end) {
    if (end > End()) Extend(end > End() + kReadAheadStep ? end : End() + kReadAheadStep);
  }

  // Bytes from the current origin to End().
  std::uint8_t At(std::int64_t position) const { return bytes_[Index(position)]; }
  std::uint16_t Load16(std::int64_t position) const {
    const std::size_t i = Index(position);
    return static_cast<std::uint16_t>(bytes_[i] | (bytes_[i + 1] << 8));
  }
  std::int64_t End() const { return start_ + static_cast<std::int64_t>(bytes_.size()); }

  // CRC-16 of the bytes in [from, to), both at hand.
  std::uint16_t Crc(std::int64_t from, std::int64_t to);

  // Registers are kept at the start of each group of this many bytes, filled a group at a time.
  static constexpr std::size_t kGroup = 8;

 private:
  std::size_t Index(std::int64_t position) const { return static_cast<std::size_t>(position - start_); }
  void Extend(std::int64_t end);
  // The register after bytes_[0, index), from some start before; index at most bytes_.size().
  std::uint16_t RegisterAt(std::size_t index);

  LzhHeaderSource* source_ = nullptr;
  std::int64_t origin_ = 0;
  std::int64_t start_ = 0;  // file position of bytes_[0]
  std::vector<std::uint8_t> bytes_;
  // registers_[g]: the register after bytes_[0, g * kGroup), from some start before; filled on
  // demand, up to the last whole group asked for.
  std::vector<std::uint16_t> registers_;
};

}  // namespace velmor
