#pragma once
// Many level-1 extended-header chains walked together, in one forward pass over the file. A
// level-1 chain may run to the end of the file, and a crafted file can start thousands of chains
// that never join, each as long as the file: walked one after the other they read the file
// thousands of times, at scattered places. Here every chain steps forward from the lowest
// position any of them has reached, so the file is read once, in order; chains that reach the
// same extended header join there and go on as one. A chain that crosses a file boundary at an
// extended header that LzhChainCheckpoints knows takes the rest from there, and the pass leaves
// checkpoints for later passes.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/lzh_chain_suffix.h"
#include "scan/crafted_lzh/forward_bytes.h"
#include "scan/crafted_lzh/lzh_chain_checkpoints.h"

namespace velmor {

class LzhChainSweep {
 public:
  // Walks the chains whose first extended headers are at starts[i] (any order, all at or after the
  // origin of `bytes`). Checkpoints are left where the chains cross the boundaries that
  // LzhChainCheckpoints keeps for the walks of later runs, which start at or after `nearest`.
  void Run(ForwardBytes& bytes, const std::vector<std::int64_t>& starts, LzhChainCheckpoints& checkpoints,
           std::int64_t nearest);
  // The suffix of the chain from starts[i] of the last run.
  LzhChainSuffix Suffix(std::size_t i) { return Resolve(static_cast<std::int32_t>(i)); }

 private:
  // Positions in flight lie within 64 KiB of each other (an extended header is at most 65535
  // bytes): one bucket per position modulo 65536.
  static constexpr std::int64_t kBuckets = 65536;

  struct Walk {
    std::int64_t joinedAt = 0;  // the extended header where it joined another
    std::int32_t joined = -1;   // the walk it joined, or -1
    std::int32_t rest = -1;     // when it finished on its own: how, in rests_
    bool joinedBy = false;      // another walk joined it: its suffix is kept once worked out
    std::int32_t kept = -1;     // then, where in kept_
    LzhNameLink name;           // the last ones on its own way (up to where it joined)
    LzhNameLink directory;
  };

  void Put(std::int32_t walk, std::int64_t position);
  std::int64_t NextOccupied(std::int64_t from) const;
  void Finish(std::int32_t walk, const LzhChainSuffix& rest);
  LzhChainSuffix Resolve(std::int32_t walk);

  std::vector<Walk> walks_;
  std::vector<std::int32_t> nextInBucket_;  // per walk, apart: the pass goes through it at every step
  std::vector<LzhChainSuffix> rests_;
  std::vector<std::int32_t> buckets_;
  std::array<std::uint64_t, kBuckets / 64> occupied_{};
  std::vector<std::pair<std::int64_t, std::int32_t>> order_;  // starts, lowest first
  std::vector<std::pair<std::int32_t, std::int64_t>> crossings_;
  std::vector<LzhChainSuffix> kept_;
  std::vector<std::int32_t> pending_;
};

}  // namespace velmor
