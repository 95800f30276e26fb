#pragma once
// Level-1 chains already walked, remembered at a few of their extended headers: the first one
// past a boundary of the file, where boundaries lie the sparser the further ahead of the next
// walks they are: every 256 KiB near where those start, then every 2 MiB, every 16 MiB, and so
// on, eight times sparser at each step. A later walk that crosses a boundary at the same
// extended header takes the rest of its chain from here instead of walking it again, after at
// most one spacing of chain, and leaves finer checkpoints on the way for the walks after it.
// Each chain holds a few checkpoints per spacing, so that the memory kept grows with the
// chains' count and only with the logarithm of the file's size. While they are few, they are
// kept every 2 MiB at least, as far as the chains go.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/lzh_chain_suffix.h"

namespace velmor {

class LzhChainCheckpoints {
 public:
  // The finest spacing, 256 KiB, and the step to the next: eight times sparser.
  static constexpr int kFineBits = 18;
  static constexpr int kStepBits = 3;

  // Whether a chain that steps from `from` to `to` crosses a fine boundary: where it may look up
  // a checkpoint.
  static bool CrossesFine(std::int64_t from, std::int64_t to) { return (from >> kFineBits) != (to >> kFineBits); }
  // The spacing, in bits, of checkpoints `distance` bytes ahead of where walks start: each
  // spacing reaches as far as the next one and two of its own further, so that a walk that goes
  // as far as a sparser checkpoint leaves finer ones all the way to it.
  static int SpacingBits(std::int64_t distance) {
    int bits = kFineBits;
    while (bits < 54 && distance >= (std::int64_t{1} << (bits + kStepBits)) + (std::int64_t{2} << bits))
      bits += kStepBits;
    return bits;
  }
  // Up to this many checkpoints, they are kept every 2 MiB at least, however far ahead: few
  // chains cost little memory that way, and a later walk never has to go far.
  static constexpr std::size_t kDenseUpTo = std::size_t{1} << 16;

  explicit LzhChainCheckpoints(std::size_t denseUpTo = kDenseUpTo) : denseUpTo_(denseUpTo) {}

  // Whether a checkpoint is kept where a chain steps from `from` to `to`, for walks that start at
  // or after `nearest`, with `pending` more on their way: none behind it, where no walk comes back.
  bool Keeps(std::int64_t from, std::int64_t to, std::int64_t nearest, std::size_t pending) const {
    if (to < nearest) return false;
    int bits = SpacingBits(to - nearest);
    if (count_ + pending < denseUpTo_) bits = std::min(bits, kFineBits + kStepBits);
    return (from >> bits) != (to >> bits);
  }

  // The rest of the chain from the extended header at `position`, when it is known. Cheapest when
  // asked in increasing order, as a walk does.
  const LzhChainSuffix* Find(std::int64_t position);
  // The checkpoints a walk left, in any order (taken from `fresh`).
  using Entry = std::pair<std::int64_t, LzhChainSuffix>;
  void Add(std::vector<Entry>& fresh);
  // Walks start at or after `position` from now on.
  void ForgetBefore(std::int64_t position);
  // How many are kept.
  std::size_t Count() const { return count_; }

 private:
  // The checkpoints past one 256 KiB boundary, by position.
  struct Boundary {
    std::vector<std::int64_t> positions;
    std::vector<LzhChainSuffix> rests;
  };
  Boundary* At(std::int64_t boundary);

  // Boundaries from `first_` on, ahead of the scan, one slot each. A vector: a walk looks one up
  // at every boundary it crosses, and a deque's indexing costs more than the rare erase at the
  // front.
  std::int64_t first_ = 0;
  std::vector<Boundary> known_;
  std::size_t denseUpTo_;
  std::size_t count_ = 0;
  // Where the last Find ended, in its boundary (none after an Add).
  static constexpr int kStepsBeforeSearch = 4;
  std::int64_t lastBoundary_ = -1;
  std::size_t lastIndex_ = 0;
  std::vector<std::pair<std::int64_t, std::uint32_t>> order_;
};

}  // namespace velmor
