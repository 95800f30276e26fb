#pragma once
// Level-1 chains already walked, remembered at a few of their extended headers: the first one
// past each 256 KiB boundary of the file near where they were walked from, and past each 2 MiB
// boundary further on. A later walk that crosses a boundary at the same extended header takes
// the rest of its chain from here instead of walking it again, after at most 256 KiB (2 MiB far
// ahead) of chain, and the memory kept grows with the chains' count, not with their length.

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core/lzh_chain_suffix.h"

namespace velmor {

class LzhChainCheckpoints {
 public:
  static constexpr int kFineBits = 18;
  static constexpr int kCoarseBits = 21;

  // Whether a chain that steps from `from` to `to` crosses a boundary: where it may look up or
  // leave a checkpoint.
  static bool CrossesFine(std::int64_t from, std::int64_t to) { return (from >> kFineBits) != (to >> kFineBits); }
  static bool CrossesCoarse(std::int64_t from, std::int64_t to) { return (from >> kCoarseBits) != (to >> kCoarseBits); }

  // The rest of the chain from the extended header at `position`, when it is known. Cheapest when
  // asked in increasing order, as a walk does.
  const LzhChainSuffix* Find(std::int64_t position);
  // The checkpoints a walk left, in any order (taken from `fresh`).
  using Entry = std::pair<std::int64_t, LzhChainSuffix>;
  void Add(std::vector<Entry>& fresh);
  // Walks start at or after `position` from now on.
  void ForgetBefore(std::int64_t position);

 private:
  // The checkpoints past one 256 KiB boundary, by position.
  struct Boundary {
    std::vector<std::int64_t> positions;
    std::vector<LzhChainSuffix> rests;
  };
  Boundary* At(std::int64_t boundary);

  // Boundaries from `first_` on, ahead of the scan, one slot each.
  std::int64_t first_ = 0;
  std::deque<Boundary> known_;
  std::vector<std::pair<std::int64_t, std::uint32_t>> order_;
};

}  // namespace velmor
