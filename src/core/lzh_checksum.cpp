#include "core/lzh_checksum.h"

#include <cstring>

namespace velmor {

namespace {

// Eight bytes at a time: the odd and the even bytes of a word are added in four 16-bit lanes,
// which cannot overflow within a header (at most 255 bytes, 32 words of at most 2 x 255 per
// lane). A crafted file can make the scanner check a 255-byte header every 11 bytes.
constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;

unsigned SumOfBytes(std::span<const std::uint8_t> bytes) {
  std::uint64_t lanes = 0;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
  }
  unsigned sum = static_cast<unsigned>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) +
                                       (lanes >> 48));
  for (; i < bytes.size(); ++i) sum += bytes[i];
  return sum;
}

}  // namespace

std::optional<std::uint8_t> LzhHeaderChecksum(std::span<const std::uint8_t> header) {
  if (header.empty()) return std::nullopt;
  const std::size_t declared = header[0];
  if (header.size() < declared + 2) return std::nullopt;
  return static_cast<std::uint8_t>(SumOfBytes(header.subspan(2, declared)));
}

}  // namespace velmor
