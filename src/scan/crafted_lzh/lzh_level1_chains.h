#pragma once
// The extended-header chains of level-1 candidates, for the scanner. At level 1 the chain follows
// the base header and nothing bounds it: it may run to the end of the file, and a failed
// candidate makes the scan resume 3 bytes on, where a crafted file holds the next candidate on
// the same chain, or on one of thousands of chains. Walked anew for each candidate, that is
// quadratic; remembered at every extended header, it takes memory many times the file's size.
//
// So a chain is walked directly only while it is short (as in any archive). A longer one is
// walked together with the chains of every level-1 candidate in a window of the file after it,
// in one forward pass (LzhChainSweep), and the answers are kept for the candidates the scan meets
// next; each window is twice as large as the last, up to a number of candidates. Passes leave
// checkpoints on the chains they walked, so that the next pass stops where it meets one.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/lzh_chain_suffix.h"
#include "core/lzh_header_source.h"
#include "scan/crafted_lzh/forward_bytes.h"
#include "scan/crafted_lzh/lzh_chain_checkpoints.h"
#include "scan/crafted_lzh/lzh_chain_sweep.h"

namespace velmor {

class LzhLevel1Chains {
 public:
  // A chain walked directly has at most this many extended headers within this many bytes.
  static constexpr int kDirectHeaders = 8;
  static constexpr std::int64_t kDirectSpan = 4096;
  // Windows start at 64 KiB and double each time, up to this many candidates.
  static constexpr std::int64_t kFirstWindow = std::int64_t{64} << 10;
  static constexpr std::int64_t kLargestWindow = std::int64_t{1} << 40;
  static constexpr std::size_t kMostCandidates = 32768;

  // The chain of the level-1 candidate at file position `origin` that passed its base-header
  // checks, whose first extended header is at offset `first` (its base size); `source` serves
  // the file from `origin` on.
  LzhChainSuffix Chain(LzhHeaderSource& source, std::int64_t origin, std::size_t first);

 private:
  // One chain on its own, up to `maxHeaders` extended headers within `maxSpan` bytes (-1: no
  // limit); false when it goes on past them.
  static bool Walk(LzhHeaderSource& source, std::int64_t origin, std::size_t first, LzhChainSuffix& suffix,
                   int maxHeaders, std::int64_t maxSpan);
  static bool WalkDirectly(LzhHeaderSource& source, std::int64_t origin, std::size_t first, LzhChainSuffix& suffix);
  static void WalkToTheEnd(LzhHeaderSource& source, std::int64_t origin, std::size_t first, LzhChainSuffix& suffix);
  // The candidates in [from, to) whose chains the header reader may walk, and where their chains
  // start, up to kMostCandidates; returns where the search stopped.
  std::int64_t FindCandidates(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& positions,
                              std::vector<std::int64_t>& starts);
  void WalkWindow(LzhHeaderSource& source, std::int64_t origin);

  ForwardBytes bytes_;
  LzhChainSweep sweep_;
  LzhChainCheckpoints checkpoints_;
  std::int64_t window_ = kFirstWindow;
  std::int64_t windowStart_ = -1;
  std::int64_t windowEnd_ = -1;
  // The window's candidates in file order, and where their chains start: the sweep's walks.
  std::vector<std::int64_t> positions_;
  std::vector<std::int64_t> starts_;
  std::size_t next_ = 0;         // the candidate the next question is likely about
  std::int64_t forgotten_ = -1;  // the fine block before which checkpoints were last forgotten
};

}  // namespace velmor
