#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "core/CRC16.h"
#include "core/crc16_shift.h"
#include "core/lzh_checksum.h"
#include "support/test_support.h"

namespace velmor {
namespace {

std::uint16_t Crc(std::span<const std::uint8_t> bytes, std::uint16_t start = 0) {
  std::uint16_t crc = start;
  CRC16Update(bytes, crc);
  return crc;
}

TEST(CRC16, StandardTableAndCheckValue) {
  EXPECT_EQ(kCRC16Table[0], 0x0000);
  EXPECT_EQ(kCRC16Table[1], 0xC0C1);
  EXPECT_EQ(kCRC16Table[2], 0xC181);
  EXPECT_EQ(kCRC16Table[3], 0x0140);

  const test::Bytes digits = test::ToBytes("123456789");
  EXPECT_EQ(Crc(digits), 0xBB3D);
  // Empty input leaves the running value alone.
  EXPECT_EQ(Crc({}, 0x1234), 0x1234);
  // In pieces gives the same as whole.
  std::uint16_t crc = 0;
  CRC16Update(std::span(digits).first(4), crc);
  CRC16Update(std::span(digits).subspan(4), crc);
  EXPECT_EQ(crc, 0xBB3D);
  // Any one flipped bit changes it.
  for (std::size_t i = 0; i < digits.size() * 8; ++i) {
    test::Bytes flipped = digits;
    flipped[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_NE(Crc(flipped), 0xBB3D) << "bit " << i;
  }
}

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
    EXPECT_EQ(CRC16OfRange(prefix[from], prefix[to], to - from), Crc(std::span(bytes).subspan(from, to - from)))
        << from << ".." << to;
  }
}

TEST(LzhChecksum, SumsTheDeclaredBytes) {
  // H = 4: the bytes at 2..5 count; byte 1 (the checksum itself) and byte 6 do not.
  const test::Bytes header{0x04, 0xEE, 0x10, 0x20, 0x30, 0xF0, 0x77};
  EXPECT_EQ(LzhHeaderChecksum(header), std::uint8_t(0x10 + 0x20 + 0x30 + 0xF0));
  EXPECT_EQ(LzhHeaderChecksum(test::Bytes{0x00, 0x00}), 0);
}

TEST(LzhChecksum, EveryLengthSumsAsByteByByte) {
  // The sum goes eight bytes at a time: every H, with all bytes 0xFF (the largest sums) and
  // with random bytes, against a plain sum.
  std::mt19937 rng(5);
  for (const bool random : {false, true}) {
    for (unsigned h = 0; h <= 255; ++h) {
      test::Bytes header(h + 2 + 3);
      for (auto& b : header) b = random ? static_cast<std::uint8_t>(rng()) : 0xFF;
      header[0] = static_cast<std::uint8_t>(h);
      unsigned plain = 0;
      for (unsigned i = 2; i < h + 2; ++i) plain += header[i];
      EXPECT_EQ(LzhHeaderChecksum(header), static_cast<std::uint8_t>(plain)) << "H " << h << (random ? " random" : "");
    }
  }
}

TEST(LzhChecksum, HeaderShorterThanDeclaredHasNoChecksum) {
  EXPECT_FALSE(LzhHeaderChecksum(test::Bytes{}));
  EXPECT_FALSE(LzhHeaderChecksum(test::Bytes{0x05, 0x00, 1, 2, 3, 4}));
  EXPECT_TRUE(LzhHeaderChecksum(test::Bytes{0x05, 0x00, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace velmor
