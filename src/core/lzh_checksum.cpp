#include "core/lzh_checksum.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmor {

namespace {

// A crafted file can make the scanner sum a 249-byte header every 11 bytes, so the bytes are
// added many at a time: sixteen by SSE2 where there is SSE2, else eight, the odd and the even
// bytes of a word in four 16-bit lanes, which cannot overflow within a header (at most 255
// bytes, 32 words of at most 2 x 255 per lane).
constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;

unsigned SumOfBytes(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  unsigned sum = 0;
#if defined(__SSE2__)
  __m128i sums = _mm_setzero_si128();
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(block, _mm_setzero_si128()));
  }
  sum += static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
#endif
  std::uint64_t lanes = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
  }
  sum += static_cast<unsigned>((lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48));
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
