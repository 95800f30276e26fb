#include "scan/chunk_patterns.h"

#include <cstring>

namespace velmor {

namespace {

// 1-based position of the first `first`,`second` pair at or after 0-based `from`, or 0.
std::size_t FindPair(std::span<const std::uint8_t> chunk, std::size_t from, std::uint8_t first,
                     std::uint8_t second) {
  if (chunk.size() < 2) return 0;
  const std::uint8_t* const begin = chunk.data();
  const std::uint8_t* const last = begin + chunk.size() - 1;  // a pair must start before it
  const std::uint8_t* p = begin + from;
  while (p < last) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, first, static_cast<std::size_t>(last - p)));
    if (p == nullptr) return 0;
    if (p[1] == second) return static_cast<std::size_t>(p - begin) + 1;
    ++p;
  }
  return 0;
}

constexpr std::uint8_t kLocalSignatureTail[2] = {0x03, 0x04};
constexpr std::uint8_t kCentralSignatureTail[2] = {0x01, 0x02};

bool HasTail(std::span<const std::uint8_t> chunk, std::size_t pairPosition, const std::uint8_t (&tail)[2]) {
  const std::size_t at = pairPosition + 1;  // 0-based index of the byte after "PK"
  return at + 1 < chunk.size() && chunk[at] == tail[0] && chunk[at + 1] == tail[1];
}

}  // namespace

std::size_t FindLzhMark(std::span<const std::uint8_t> chunk) {
  return FindPair(chunk, 0, kLzhMark[0], kLzhMark[1]);
}

std::size_t FindPkPair(std::span<const std::uint8_t> chunk) {
  return FindPair(chunk, 0, kPkPair[0], kPkPair[1]);
}

ZipSignaturePositions FindZipSignatures(std::span<const std::uint8_t> chunk) {
  ZipSignaturePositions found;
  for (std::size_t pk = FindPkPair(chunk); pk != 0; pk = FindPair(chunk, pk, kPkPair[0], kPkPair[1])) {
    if (HasTail(chunk, pk, kLocalSignatureTail)) {
      found.local = pk;
      return found;
    }
    if (found.central == 0 && HasTail(chunk, pk, kCentralSignatureTail)) found.central = pk;
  }
  return found;
}

}  // namespace velmor
