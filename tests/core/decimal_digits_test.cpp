// Decimal digits from the pair table: the same text as std::to_chars, above all where the
// digit count changes.

#include "core/decimal_digits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velmor {
namespace {

template <class Integer>
std::string ToChars(Integer value) {
  char text[24];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

template <class Integer>
std::string Put(Integer value) {
  char text[decimal::kMaxDigits + 1];
  return {text, decimal::Put(text, value)};
}

// Both sides of every power of ten and of two: where a digit count taken from the bit width
// would go wrong.
std::vector<std::uint64_t> EdgeValues() {
  std::vector<std::uint64_t> values{0, std::numeric_limits<std::uint64_t>::max()};
  for (std::uint64_t power = 1; power <= std::numeric_limits<std::uint64_t>::max() / 10; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, power * 10 - 1});
  }
  values.push_back(10'000'000'000'000'000'000u);
  for (int bit = 0; bit < 64; ++bit) {
    const std::uint64_t power = std::uint64_t{1} << bit;
    values.insert(values.end(), {power - 1, power, power + 1});
  }
  return values;
}

TEST(DecimalDigits, UnsignedValuesReadAsToCharsWritesThem) {
  for (const std::uint64_t value : EdgeValues()) {
    EXPECT_EQ(Put(value), ToChars(value)) << value;
    EXPECT_EQ(decimal::DigitCount(value), ToChars(value).size()) << value;
  }
}

TEST(DecimalDigits, SignedValuesWithTheirSign) {
  for (const std::uint64_t magnitude : EdgeValues()) {
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) continue;
    const auto value = static_cast<std::int64_t>(magnitude);
    EXPECT_EQ(Put(value), ToChars(value)) << value;
    EXPECT_EQ(Put(-value), ToChars(-value)) << -value;
  }
  const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(Put(lowest), "-9223372036854775808");
}

}  // namespace
}  // namespace velmor
