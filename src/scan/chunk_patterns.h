#pragma once
// The four byte patterns the scanner looks for in a chunk. Positions are 1-based, as the
// scan counts them: the chunk's first byte is position 1; 0 means "not in the chunk".

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmor {

inline constexpr std::uint8_t kLzhMark[2] = {'-', 'l'};  // bytes 2 and 3 of every LZH method id
inline constexpr std::uint8_t kPkPair[2] = {'P', 'K'};

// First "-l" in the chunk.
std::size_t FindLzhMark(std::span<const std::uint8_t> chunk);
// First "PK" (any, signature or not) in the chunk.
std::size_t FindPkPair(std::span<const std::uint8_t> chunk);

struct ZipSignaturePositions {
  std::size_t local = 0;    // first "PK" 03 04
  std::size_t central = 0;  // first "PK" 01 02
};
// The first local-header signature, and the first central-record signature before it: a
// local header wins whatever their order, so the search stops at the first one.
ZipSignaturePositions FindZipSignatures(std::span<const std::uint8_t> chunk);

}  // namespace velmor
