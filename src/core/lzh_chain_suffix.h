#pragma once
// What the rest of a level-1 extended-header chain holds, from one extended header on: where it
// ends or fails, and its last name and directory headers. Positions are file offsets.

#include <cstdint>

namespace velmor {

struct LzhNameLink {
  std::int64_t position = -1;  // of its type byte; -1 when the chain has none
  std::uint16_t size = 0;      // type byte, data and next-size field
  bool empty = true;           // no data, or data that starts with a zero byte
};

struct LzhChainSuffix {
  bool fails = false;         // an extended header on the way is shorter than 3 bytes
  std::int64_t failsAt = 0;   // that header, when it fails
  std::int64_t end = 0;       // just after the last extended header, when it does not fail
  LzhNameLink lastName;       // the last 0x01 header
  LzhNameLink lastDirectory;  // the last 0x02 header
};

}  // namespace velmor
