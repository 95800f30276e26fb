#include "scan/chunk_patterns.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmor {

namespace {

struct PatternBytes {
  std::uint8_t bytes[4];
  std::size_t length;
};

constexpr PatternBytes kPatterns[] = {
    {{'-', 'l', 0, 0}, 2},
    {{'P', 'K', 0, 0}, 2},
    {{'P', 'K', 0x03, 0x04}, 4},
    {{'P', 'K', 0x01, 0x02}, 4},
};

// Compared byte by byte: the patterns are 2 or 4 bytes long, too short for a call to pay.
bool MatchesAt(const std::uint8_t* at, const PatternBytes& p) {
  return at[0] == p.bytes[0] && at[1] == p.bytes[1] && (p.length == 2 || (at[2] == p.bytes[2] && at[3] == p.bytes[3]));
}

// Where marks stand close together (a crafted file can hold one every 2 bytes), the next
// one is usually within a few bytes: those are looked at before memchr is called.
constexpr std::size_t kBytesLookedAtFirst = 8;

}  // namespace

std::optional<std::size_t> FindPattern(ScanPattern pattern, std::span<const std::uint8_t> bytes) {
  const PatternBytes& p = kPatterns[static_cast<int>(pattern)];
  if (bytes.size() < p.length) return std::nullopt;
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const lastStart = begin + (bytes.size() - p.length);
  const std::uint8_t* at = begin;
  for (const std::uint8_t* const near = begin + std::min(kBytesLookedAtFirst, bytes.size() - p.length + 1); at < near;
       ++at) {
    if (MatchesAt(at, p)) return static_cast<std::size_t>(at - begin);
  }
  // memchr finds the first byte; the others are compared where it stops.
  for (; at <= lastStart; ++at) {
    at = static_cast<const std::uint8_t*>(std::memchr(at, p.bytes[0], static_cast<std::size_t>(lastStart - at) + 1));
    if (at == nullptr) return std::nullopt;
    if (MatchesAt(at, p)) return static_cast<std::size_t>(at - begin);
  }
  return std::nullopt;
}

void PatternFinder::RememberMarksFrom(std::int64_t position, std::span<const std::uint8_t> bytes) {
  // Only where both bytes of a mark are at hand.
  const std::size_t length = std::min<std::size_t>(64, bytes.size() - 1);
  std::uint64_t mask = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen positions at a time: a "-" here and an "l" one byte on.
  for (; i + 16 <= length; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i + 1));
    const int marks = _mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(here, _mm_set1_epi8('-')), _mm_cmpeq_epi8(next, _mm_set1_epi8('l'))));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(marks)) << i;
  }
#endif
  for (; i < length; ++i) {
    mask |= static_cast<std::uint64_t>(bytes[i] == '-' && bytes[i + 1] == 'l') << i;
  }
  markMaskBase_ = position;
  markMaskLength_ = static_cast<std::int64_t>(length);
  markMask_ = mask;
}

bool PatternFinder::Answers(const Known& known, std::int64_t chunkStart, std::int64_t chunkEnd) const {
  // A search that began at or before the chunk, and found an occurrence at or after the
  // chunk's start (no earlier one can be in the chunk), or saw none up to the chunk's end.
  return known.from >= 0 && known.from <= chunkStart &&
         (known.found ? *known.found >= chunkStart : known.searchedTo >= chunkEnd);
}

void PatternFinder::SearchPkFamily(ScanPattern target, std::int64_t chunkStart, std::int64_t chunkEnd,
                                   std::span<const std::uint8_t> bytesAhead) {
  constexpr ScanPattern kFamily[] = {ScanPattern::PkPair, ScanPattern::LocalSignature, ScanPattern::CentralSignature};
  std::array<std::optional<std::int64_t>, 4> found{};
  std::int64_t searchedTo = chunkStart + static_cast<std::int64_t>(bytesAhead.size());
  const std::size_t size = bytesAhead.size();
  const std::uint8_t* const bytes = bytesAhead.data();
  for (std::size_t i = 0; i + 1 < size; ++i) {
    const void* p = std::memchr(bytes + i, 'P', size - 1 - i);
    if (p == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - bytes);
    if (bytes[i + 1] != 'K') continue;
    const std::int64_t at = chunkStart + static_cast<std::int64_t>(i);
    const bool hasTail = i + 3 < size;
    for (const ScanPattern q : kFamily) {
      const PatternBytes& b = kPatterns[static_cast<int>(q)];
      const bool matches = b.length == 2 || (hasTail && bytes[i + 2] == b.bytes[2] && bytes[i + 3] == b.bytes[3]);
      if (matches && !found[static_cast<int>(q)]) found[static_cast<int>(q)] = at;
    }
    if (found[static_cast<int>(target)]) {
      searchedTo = at;  // the others are known to be absent only before this point
      break;
    }
  }
  for (const ScanPattern q : kFamily) {
    Known& known = known_[static_cast<int>(q)];
    // A pattern that the cache still answers for keeps what it knows.
    if (q != target && Answers(known, chunkStart, chunkEnd)) continue;
    known.from = chunkStart;
    known.found = found[static_cast<int>(q)];
    known.searchedTo = searchedTo;
  }
}

std::optional<std::int64_t> PatternFinder::First(ScanPattern pattern, std::int64_t chunkStart, std::size_t chunkLength,
                                                 std::span<const std::uint8_t> bytesAhead) {
  const PatternBytes& bytes = kPatterns[static_cast<int>(pattern)];
  const std::size_t length = bytes.length;
  const std::int64_t chunkEnd = chunkStart + static_cast<std::int64_t>(chunkLength);
  Known& known = known_[static_cast<int>(pattern)];
  // The usual case after a header: the next one starts the chunk.
  if (chunkLength >= length && MatchesAt(bytesAhead.data(), bytes)) {
    known = {chunkStart, chunkStart, chunkStart};
    return chunkStart;
  }
  if (pattern == ScanPattern::LzhMark && !Answers(known, chunkStart, chunkEnd) && chunkStart >= markMaskBase_ &&
      chunkStart < markMaskBase_ + markMaskLength_) {
    const std::uint64_t later = markMask_ >> (chunkStart - markMaskBase_);
    if (later != 0) known = {chunkStart, chunkStart, chunkStart + std::countr_zero(later)};
  }
  if (!Answers(known, chunkStart, chunkEnd)) {
    if (pattern == ScanPattern::LzhMark) {
      const std::optional<std::size_t> at = FindPattern(pattern, bytesAhead);
      known.from = chunkStart;
      known.searchedTo = chunkStart + static_cast<std::int64_t>(bytesAhead.size());
      known.found.reset();
      if (at) {
        known.found = chunkStart + static_cast<std::int64_t>(*at);
        RememberMarksFrom(*known.found, bytesAhead.subspan(*at));
      }
    } else {
      SearchPkFamily(pattern, chunkStart, chunkEnd, bytesAhead);
    }
  }
  if (known.found && *known.found + static_cast<std::int64_t>(length) <= chunkEnd) return known.found;
  return std::nullopt;
}

}  // namespace velmor
