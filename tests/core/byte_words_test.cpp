// Bytes of a class found eight at a time: the same answer as a look at each byte, wherever
// the byte sits in the words, the overlapping last one and the padded short one included.

#include "core/byte_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velmor {
namespace {

bool PrintableByte(unsigned char b) { return b >= 0x20 && b <= 0x7E; }

// The JSON string test of the listing: ASCII that needs no escape.
bool JsonPlainByte(unsigned char b) { return b >= 0x20 && b < 0x80 && b != '"' && b != '\\'; }

bool JsonPlainWords(std::string_view bytes) {
  using namespace byte_words;
  const auto hits = [](std::uint64_t w) { return w | BelowMask(w, 0x20) | EqualMask(w, '"') | EqualMask(w, '\\'); };
  return !AnyHit(bytes, hits, 'a');
}

constexpr unsigned char kEdgeBytes[] = {0x00, 0x01, 0x1F, 0x20, 0x21, '"',  '\\', 0x5B,
                                        0x7E, 0x7F, 0x80, 0x81, 0xA2, 0xDC, 0xFE, 0xFF};

void ExpectBytewiseAnswers(const std::string& bytes) {
  bool printable = true;
  bool jsonPlain = true;
  for (const char c : bytes) {
    printable = printable && PrintableByte(static_cast<unsigned char>(c));
    jsonPlain = jsonPlain && JsonPlainByte(static_cast<unsigned char>(c));
  }
  EXPECT_EQ(byte_words::IsPrintableAscii(bytes), printable) << testing::PrintToString(bytes);
  EXPECT_EQ(JsonPlainWords(bytes), jsonPlain) << testing::PrintToString(bytes);
}

// Every length up to three words, one edge byte of a class at each place among plain ones.
TEST(ByteWords, EveryEdgeByteAtEveryPlace) {
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string plain(length, 'x');
    ExpectBytewiseAnswers(plain);
    for (std::size_t at = 0; at < length; ++at) {
      for (const unsigned char b : kEdgeBytes) {
        std::string bytes = plain;
        bytes[at] = static_cast<char>(b);
        ExpectBytewiseAnswers(bytes);
      }
    }
  }
}

// Two edge bytes at any two places of a short name and of one that overlaps its last word:
// a byte that borrows from its neighbour in the word arithmetic must neither hide a hit there
// nor make one.
TEST(ByteWords, PairsOfEdgeBytes) {
  for (const std::size_t length : {std::size_t{7}, std::size_t{11}}) {
    for (std::size_t first = 0; first < length; ++first) {
      for (std::size_t second = first + 1; second < length; ++second) {
        for (const unsigned char a : kEdgeBytes) {
          for (const unsigned char b : kEdgeBytes) {
            std::string bytes(length, '~');
            bytes[first] = static_cast<char>(a);
            bytes[second] = static_cast<char>(b);
            ExpectBytewiseAnswers(bytes);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmor
