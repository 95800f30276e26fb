#pragma once
// The one-byte checksum of LZH level-0 and level-1 headers, stored at offset 1.

#include <cstdint>
#include <optional>
#include <span>

namespace velmor {

// Sum modulo 256 of the H bytes at offsets 2 to H + 1, H being the byte at offset 0.
// nullopt when the bytes given are fewer than the H + 2 that the header declares.
std::optional<std::uint8_t> LzhHeaderChecksum(std::span<const std::uint8_t> header);

}  // namespace velmor
