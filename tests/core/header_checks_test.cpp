#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "core/crc16.h"
#include "core/crc32.h"
#include "core/lzh_checksum.h"
#include "support/byte_fixtures.h"
#include "support/test_support.h"

namespace velmor {
namespace {

using test::Crc16Of;

TEST(CRC16, StandardTableAndCheckValue) {
  EXPECT_EQ(kCRC16Table[0], 0x0000);
  EXPECT_EQ(kCRC16Table[1], 0xC0C1);
  EXPECT_EQ(kCRC16Table[2], 0xC181);
  EXPECT_EQ(kCRC16Table[3], 0x0140);

  const test::Bytes digits = test::ToBytes("123456789");
  EXPECT_EQ(Crc16Of(digits), 0xBB3D);
  // Empty input leaves the running value alone.
  EXPECT_EQ(Crc16Of({}, 0x1234), 0x1234);
  // In pieces gives the same as whole.
  std::uint16_t crc = 0;
  CRC16Update(std::span(digits).first(4), crc);
  CRC16Update(std::span(digits).subspan(4), crc);
  EXPECT_EQ(crc, 0xBB3D);
  // Any one flipped bit changes it.
  for (std::size_t i = 0; i < digits.size() * 8; ++i) {
    test::Bytes flipped = digits;
    flipped[i / 8] ^= static_cast<std::uint8_t>(1u << (i % 8));
    EXPECT_NE(Crc16Of(flipped), 0xBB3D) << "bit " << i;
  }
}

// The journal's check: the standard value (zip's and zlib's), whatever the length, alignment
// and cuts of the bytes.
TEST(CRC32, StandardValueInAnyPieces) {
  EXPECT_EQ(Crc32(test::ToBytes("123456789")), 0xCBF43926u);
  std::mt19937 random(5);
  test::Bytes bytes(1000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const std::span<const std::uint8_t> all(bytes);
  const std::uint32_t whole = Crc32(all);
  for (std::size_t cut = 0; cut <= bytes.size(); cut += 37) {
    EXPECT_EQ(Crc32(all.subspan(cut), Crc32(all.first(cut))), whole) << "cut at " << cut;
  }
  for (std::size_t offset = 1; offset < 8; ++offset) {
    // A bit-at-a-time reference at every alignment.
    const auto piece = all.subspan(offset, 61);
    std::uint32_t reference = 0xFFFFFFFFu;
    for (const std::uint8_t b : piece) {
      reference ^= b;
      for (int k = 0; k < 8; ++k) reference = (reference & 1) ? 0xEDB88320u ^ (reference >> 1) : reference >> 1;
    }
    EXPECT_EQ(Crc32(piece), ~reference) << "offset " << offset;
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
