#include "core/lzh_checksum.h"

namespace velmor {

std::optional<std::uint8_t> LzhHeaderChecksum(std::span<const std::uint8_t> header) {
  if (header.empty()) return std::nullopt;
  const std::size_t declared = header[0];
  if (header.size() < declared + 2) return std::nullopt;
  unsigned sum = 0;
  for (const std::uint8_t b : header.subspan(2, declared)) sum += b;
  return static_cast<std::uint8_t>(sum);
}

}  // namespace velmor
