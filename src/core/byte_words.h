#pragma once
// Bytes of a class found eight at a time. Every name of a listing is tested so, and most
// names are short and ASCII all through: a test per byte would cost more than their copy.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmor::byte_words {

inline constexpr std::uint64_t kOnes = 0x0101'0101'0101'0101;
inline constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080;

// Masks whose high bits are not all clear exactly when some byte of `word` is below `n`
// (1 to 0x80), or equal to `b`. Which high bits are set says nothing about which bytes.
constexpr std::uint64_t BelowMask(std::uint64_t word, std::uint8_t n) { return (word - kOnes * n) & ~word; }
constexpr std::uint64_t EqualMask(std::uint64_t word, std::uint8_t b) { return BelowMask(word ^ (kOnes * b), 1); }

// Whether `hits(word)` has a high bit set for some word of `bytes`, taken eight bytes at a
// time, the last word overlapping the one before it. Fewer than eight bytes are padded with
// `filler`, a byte `hits` does not take.
template <class Hits>
bool AnyHit(std::string_view bytes, Hits hits, std::uint8_t filler) {
  std::uint64_t word;
  if (bytes.size() < sizeof word) {
    word = kOnes * filler;
    std::memcpy(&word, bytes.data(), bytes.size());
    return (hits(word) & kHighBits) != 0;
  }
  const std::size_t last = bytes.size() - sizeof word;
  for (std::size_t i = 0; i < last; i += sizeof word) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((hits(word) & kHighBits) != 0) return true;
  }
  std::memcpy(&word, bytes.data() + last, sizeof word);
  return (hits(word) & kHighBits) != 0;
}

// Whether every byte is printable ASCII, 0x20 to 0x7E: no byte of 0x80 or more, no control
// character, no DEL.
inline bool IsPrintableAscii(std::string_view bytes) {
  const auto hits = [](std::uint64_t w) { return w | BelowMask(w, 0x20) | EqualMask(w, 0x7F); };
  return !AnyHit(bytes, hits, 'a');
}

}  // namespace velmor::byte_words
