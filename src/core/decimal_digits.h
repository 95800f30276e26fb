#pragma once
// Decimal digits written straight into a character buffer, two at a time from a table: a
// listing writes a position, a size and six time fields for every entry, and a generic
// conversion per number would cost more than the rest of the line.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velmor::decimal {

// "00" to "99", two characters each.
inline constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// The longest unsigned 64-bit value: 18446744073709551615.
inline constexpr std::size_t kMaxDigits = 20;

// Two digits of `value` (below 100) at `at`.
inline void PutTwo(char* at, unsigned value) { std::memcpy(at, &kDigitPairs[2 * value], 2); }

// The digits of `value` written so that they end just before `end`; returns where they begin.
// The caller has kMaxDigits characters of room before `end`.
inline char* PutBackward(char* end, std::uint64_t value) {
  while (value >= 100) {
    end -= 2;
    PutTwo(end, static_cast<unsigned>(value % 100));
    value /= 100;
  }
  if (value >= 10) {
    end -= 2;
    PutTwo(end, static_cast<unsigned>(value));
  } else {
    *--end = static_cast<char>('0' + value);
  }
  return end;
}

// How many digits `value` has: 1 for 0. From its bit width (log10 2 is close to 1233 / 4096),
// corrected by one comparison, not by dividing.
inline std::size_t DigitCount(std::uint64_t value) {
  static constexpr auto kPowers = [] {
    std::array<std::uint64_t, kMaxDigits> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
      p = power;
      power *= 10;
    }
    return powers;
  }();
  if (value == 0) return 1;
  const auto guess = static_cast<std::size_t>(std::bit_width(value) * 1233 >> 12);
  return guess + (value >= kPowers[guess] ? 1 : 0);
}

// The digits of `value` at `at`, with no leading zeros; returns the end of them. Room for
// kMaxDigits characters at `at`.
inline char* Put(char* at, std::uint64_t value) {
  char* const end = at + DigitCount(value);
  PutBackward(end, value);
  return end;
}

// The same for a signed value, a "-" before a negative one. Room for kMaxDigits + 1.
inline char* Put(char* at, std::int64_t value) {
  if (value >= 0) return Put(at, static_cast<std::uint64_t>(value));
  *at = '-';
  // Negated as unsigned: the most negative value has no positive counterpart.
  return Put(at + 1, 0 - static_cast<std::uint64_t>(value));
}

}  // namespace velmor::decimal
