// The pattern finder answers every chunk exactly as a plain search of that chunk would,
// whatever it remembers from the chunks before.

#include "scan/chunk_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {
namespace {

// The patterns byte by byte, the first place where all of one match.
std::optional<std::size_t> PlainSearch(ScanPattern pattern, std::span<const std::uint8_t> bytes) {
  static const std::vector<std::vector<std::uint8_t>> kBytes{
      {'-', 'l'}, {'P', 'K'}, {'P', 'K', 3, 4}, {'P', 'K', 1, 2}};
  const auto& p = kBytes[static_cast<std::size_t>(pattern)];
  for (std::size_t at = 0; at + p.size() <= bytes.size(); ++at) {
    if (std::equal(p.begin(), p.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) return at;
  }
  return std::nullopt;
}

TEST(PatternFinder, AgreesWithAPlainSearchOfEachChunk) {
  // Bytes made mostly of the patterns' own letters, so that matches, near misses and
  // patterns cut by a chunk's end are everywhere.
  std::mt19937 random(7);
  const std::uint8_t alphabet[] = {'P', 'K', '-', 'l', 1, 2, 3, 4, 'x'};
  for (int round = 0; round < 20; ++round) {
    Bytes bytes(20'000 + random() % 30'000);
    // Sparse or dense: the rounds alternate between rare and frequent pattern letters.
    for (auto& b : bytes) b = random() % (round % 2 == 0 ? 40 : 9) < 9 ? alphabet[random() % 9] : 'x';
    const auto size = static_cast<std::int64_t>(bytes.size());

    PatternFinder finder;
    std::int64_t start = 0;
    for (int step = 0; step < 400; ++step) {
      // Mostly forward by small or chunk-sized steps, as a scan moves; now and then anywhere.
      const int kind = static_cast<int>(random() % 10);
      start = kind < 5   ? start + static_cast<std::int64_t>(random() % 80)
              : kind < 9 ? start + 3997
                         : static_cast<std::int64_t>(random() % bytes.size());
      if (start >= size) start = static_cast<std::int64_t>(random() % bytes.size());
      const auto available = static_cast<std::size_t>(size - start);
      const std::size_t chunkLength = std::min<std::size_t>(4000, available);
      // The bytes at hand end at a window's edge: anywhere from the chunk's end on.
      const std::size_t ahead = chunkLength + random() % (available - chunkLength + 1);
      const std::span<const std::uint8_t> bytesAhead(bytes.data() + start, ahead);
      const std::span<const std::uint8_t> chunk = bytesAhead.first(chunkLength);

      for (int query = 0; query < 3; ++query) {
        const auto pattern = static_cast<ScanPattern>(random() % 4);
        const auto expected = PlainSearch(pattern, chunk);
        ASSERT_EQ(FindPattern(pattern, chunk), expected);
        const auto got = finder.First(pattern, start, chunkLength, bytesAhead);
        ASSERT_EQ(got.has_value(), expected.has_value())
            << "round " << round << " step " << step << " pattern " << static_cast<int>(pattern);
        if (expected) {
          ASSERT_EQ(*got, start + static_cast<std::int64_t>(*expected));
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmor::test
