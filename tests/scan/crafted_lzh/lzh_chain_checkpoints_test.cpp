// The checkpoints that level-1 chain walks leave for later walks: as the walks move on through a
// large file, window after window, each chain keeps a few checkpoints per spacing, so that their
// count grows with the logarithm of the file's size, while every walk still stops soon enough
// that the file is read a few times over in all, and every answer is the chain's own.

#include "scan/crafted_lzh/lzh_chain_checkpoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/byte_order.h"
#include "core/lzh_header_source.h"
#include "core/lzh_layout.h"
#include "scan/crafted_lzh/forward_bytes.h"
#include "scan/crafted_lzh/lzh_chain_sweep.h"

namespace velmor {
namespace {

// A file of `size` bytes, made up as it is read, holding `chains` level-1 chains that never meet:
// chain c has an extended header (of a type with nothing to check) at every c * kApart + 3 +
// j * kStep, whose size field just before it gives kStep, and one name header somewhere along
// the file. A chain ends at its first extended header whose size field does not lie whole inside
// the file.
class ChainsSource final : public LzhHeaderSource {
 public:
  static constexpr std::int64_t kStep = 65000;
  static constexpr std::int64_t kApart = 5;

  ChainsSource(std::int64_t size, int chains) : size_(size), chains_(chains) {}

  void ReadAt(std::size_t offset, std::span<std::uint8_t> out) override {
    bytesRead += static_cast<std::int64_t>(out.size());
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    const auto from = static_cast<std::int64_t>(offset);
    const std::int64_t to = std::min(size_, from + static_cast<std::int64_t>(out.size()));
    auto put = [&](std::int64_t at, std::uint8_t value) {
      if (at >= from && at < to) out[static_cast<std::size_t>(at - from)] = value;
    };
    for (int c = 0; c < chains_; ++c) {
      for (std::int64_t node = FirstNode(c, from - 2); node - 2 < to; node += kStep) {
        if (node > size_) break;
        put(node - 2, static_cast<std::uint8_t>(kStep & 0xFF));
        put(node - 1, static_cast<std::uint8_t>(kStep >> 8));
        put(node, node == NameNode(c) ? kLzhExtendedName : 0x7F);
      }
    }
  }
  std::size_t BytesToEnd() const override { return static_cast<std::size_t>(size_); }
  std::optional<std::int64_t> FilePosition() const override { return 0; }
  std::optional<std::int64_t> FileSize() const override { return size_; }

  // Chain c's first extended header at or after `position`.
  static std::int64_t FirstNode(int c, std::int64_t position) {
    const std::int64_t first = c * kApart + 3;
    return position <= first ? first : first + (position - first + kStep - 1) / kStep * kStep;
  }
  // Where chain c ends: just after its last extended header, at the first one past the file.
  std::int64_t End(int c) const { return FirstNode(c, size_ + 1); }
  // Chain c's name header, at a place of its own: the chains hand their names over checkpoints
  // of every spacing, and the walks from after it have none.
  std::int64_t NameNode(int c) const { return FirstNode(c, size_ / (chains_ + 1) * (c + 1)); }

  std::int64_t bytesRead = 0;

 private:
  std::int64_t size_;
  int chains_;
};

struct Walked {
  std::size_t mostCheckpoints = 0;
  std::int64_t bytesRead = 0;
};

// Walks every chain from each window of `window` bytes in turn, as the scanner's level-1 windows
// do when a candidate in each joins every chain, with the checkpoints forgotten behind the scan.
Walked WalkWindowByWindow(std::int64_t size, int chains, std::int64_t window, std::size_t denseUpTo) {
  ChainsSource source(size, chains);
  LzhChainCheckpoints checkpoints(denseUpTo);
  LzhChainSweep sweep;
  ForwardBytes bytes;
  Walked walked;
  std::vector<std::int64_t> starts;
  for (std::int64_t origin = 0; origin + ChainsSource::kStep < size; origin += window) {
    checkpoints.ForgetBefore(origin);
    starts.clear();
    for (int c = 0; c < chains; ++c) starts.push_back(ChainsSource::FirstNode(c, origin));
    bytes.Begin(source, 0);  // the source serves the file from its start
    sweep.Run(bytes, starts, checkpoints, origin + window);
    for (int c = 0; c < chains; ++c) {
      const LzhChainSuffix suffix = sweep.Suffix(static_cast<std::size_t>(c));
      EXPECT_FALSE(suffix.fails);
      EXPECT_EQ(suffix.end, source.End(c)) << "chain " << c << " from " << origin;
      EXPECT_EQ(suffix.lastName.position, origin <= source.NameNode(c) ? source.NameNode(c) : -1)
          << "chain " << c << " from " << origin;
      if (::testing::Test::HasFailure()) return walked;
    }
    walked.mostCheckpoints = std::max(walked.mostCheckpoints, checkpoints.Count());
  }
  walked.bytesRead = source.bytesRead;
  return walked;
}

TEST(LzhChainCheckpoints, FewPerChainWhileTheWalksStayLinear) {
  // 64 chains, walked from every MiB of files of 64 MiB and 512 MiB. Kept at every 2 MiB
  // boundary ahead, the checkpoints would number 64 per boundary, 16,000 at 512 MiB; spaced by
  // their distance from the walks, eight times as much file takes one spacing more. Then, with
  // room for 4,096 kept every 2 MiB: no more than that room beside them, and never a longer walk.
  constexpr int kChains = 64;
  constexpr std::int64_t kMiB = std::int64_t{1} << 20;
  const Walked small = WalkWindowByWindow(64 * kMiB, kChains, kMiB, 0);
  ASSERT_FALSE(HasFailure());
  const Walked large = WalkWindowByWindow(512 * kMiB, kChains, kMiB, 0);
  ASSERT_FALSE(HasFailure());
  const Walked roomy = WalkWindowByWindow(512 * kMiB, kChains, kMiB, 4096);
  ASSERT_FALSE(HasFailure());

  EXPECT_LE(small.mostCheckpoints, std::size_t{kChains} * 32);
  EXPECT_LE(large.mostCheckpoints, small.mostCheckpoints + kChains * 10);
  EXPECT_LE(roomy.mostCheckpoints, large.mostCheckpoints + 4096);
  EXPECT_GT(roomy.mostCheckpoints, large.mostCheckpoints);
  // A walk to the end of the file from every window would read it hundreds of times over.
  EXPECT_LE(small.bytesRead, 8 * 64 * kMiB);
  EXPECT_LE(large.bytesRead, 8 * 512 * kMiB);
  EXPECT_LE(roomy.bytesRead, large.bytesRead);
}

}  // namespace
}  // namespace velmor
