#pragma once
// What the rest of a level-1 extended-header chain holds, remembered by where it starts.
// A candidate header that fails makes the scan resume 3 bytes on, and the next candidate may
// follow the same chain again; in a crafted file every candidate's chain runs to the end of
// the file, and walking each anew would take time quadratic in the file's size. The chain
// from a given extended header (its position and the size announced for it) is the same
// for every walk that reaches it, so it is walked once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace velmor {

// The chain from one extended header to its end. Positions are file offsets.
struct LzhChainSuffix {
  bool fails = false;             // an extended header on the way is shorter than 3 bytes
  std::int64_t failsAt = 0;       // that header, when it fails
  std::int64_t end = 0;           // just after the last extended header, when it does not fail
  std::int64_t lastName = -1;     // the last 0x01 header (its position), or -1
  std::size_t lastNameSize = 0;
  std::int64_t lastDirectory = -1;  // the last 0x02 header, or -1
  std::size_t lastDirectorySize = 0;
};

class LzhChainMemo {
 public:
  using Key = std::pair<std::int64_t, std::size_t>;  // position, announced size

  const LzhChainSuffix* Find(std::int64_t position, std::size_t size) const;

  // One walk: its extended headers in order, then how it ended: at a size of 0 (`end` is just
  // after the last header), at a header shorter than 3 bytes (`failsAt`), or at a header
  // whose suffix is already known (`joined`). Remembers the suffix of every header walked.
  struct Step {
    std::int64_t position;
    std::size_t size;
    std::uint8_t type;
  };
  LzhChainSuffix Remember(const std::vector<Step>& walked, const LzhChainSuffix& tail);

  // Chains of headers before `position` are never reached again by a scan that has passed it.
  void ForgetBefore(std::int64_t position);

 private:
  std::map<Key, LzhChainSuffix> known_;
};

}  // namespace velmor
