// Moving a CRC-16 register across bytes it does not read: the same as feeding them.

#include "scan/crafted_lzh/crc16_shift.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/crc16.h"
#include "support/byte_fixtures.h"
#include "support/test_support.h"

namespace velmor {
namespace {

using test::Crc16Of;

TEST(CRC16, MovingAcrossZerosIsFeedingZeros) {
  std::mt19937 rng(3);
  const std::vector<std::uint64_t> counts{0, 1, 2, 3, 7, 8, 255, 256, 257, 4095, 65535, 65536, 131073, 1000003};
  for (int round = 0; round < 20; ++round) {
    const auto start = static_cast<std::uint16_t>(rng());
    std::uint16_t fed = start;
    std::uint64_t done = 0;
    for (const std::uint64_t count : counts) {
      const test::Bytes zeros(count - done, 0);
      CRC16Update(zeros, fed);
      done = count;
      EXPECT_EQ(CRC16AfterZeros(start, count), fed) << "register " << start << ", " << count << " zeros";
    }
  }
  EXPECT_EQ(CRC16AfterZeros(0, ~std::uint64_t{0}), 0);
  // Only the count modulo 32767 matters: so many zero bytes bring every register back.
  const test::Bytes cycle(32767, 0);
  for (const std::uint16_t start : {0x0001, 0x8000, 0xBEEF}) {
    std::uint16_t fed = start;
    CRC16Update(cycle, fed);
    EXPECT_EQ(fed, start);
  }
}

TEST(CRC16, RangeFollowsFromTheRegistersAtItsEnds) {
  std::mt19937 rng(4);
  test::Bytes bytes(3000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  // The registers after every prefix, started from an arbitrary value: only their difference counts.
  std::vector<std::uint16_t> prefix{0x1D0F};
  for (const std::uint8_t b : bytes) {
    std::uint16_t next = prefix.back();
    CRC16Update(std::span(&b, 1), next);
    prefix.push_back(next);
  }
  for (int round = 0; round < 2000; ++round) {
    std::size_t from = rng() % (bytes.size() + 1);
    std::size_t to = rng() % (bytes.size() + 1);
    if (from > to) std::swap(from, to);
    EXPECT_EQ(CRC16OfRange(prefix[from], prefix[to], to - from), Crc16Of(std::span(bytes).subspan(from, to - from)))
        << from << ".." << to;
  }
}

}  // namespace
}  // namespace velmor
