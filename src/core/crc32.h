#pragma once
// CRC-32 (the polynomial of ZIP and of Ethernet, reflected, 0xEDB88320): the check of every
// record of a rollback journal.

#include <cstdint>
#include <span>

namespace velmor {

// Continues `crc` (0 to start) over `bytes`.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace velmor
