#pragma once
// Level-2 extended-header chains, remembered across candidate headers. A failed candidate makes
// the scan resume 3 bytes on, and in a crafted file the next candidates follow much the same
// chain: walking each anew costs up to T / 3 steps per candidate. The chain from a given
// position is the same for every candidate that reaches it (an extended header at position p
// announces its size in the two bytes before p), apart from where the candidate's T cuts it.
//
// Positions are grouped in aligned blocks of 64 KiB. Inside a block the chains form trees:
// each position points to the next extended header, and a tree's root is where its chain
// ends (size 0), fails (an extended header too short for its type) or leaves the block. Each
// position is walked once while its block is in use, and jump pointers (the skew-binary ones
// of Myers' random-access lists) find where a T cuts a chain in O(log n) steps. As a header
// spans at most 65537 bytes (T + 2 from OS-9/68k LHa), 26 of them before its chain, a
// candidate's chain crosses at most one block edge.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/lzh_size_rules.h"
#include "scan/crafted_lzh/crc_prefix_window.h"

namespace velmor {

class LzhLevel2Chains {
 public:
  static constexpr int kBlockBits = 16;
  static constexpr std::int64_t kBlockSize = std::int64_t{1} << kBlockBits;

  // Link: the chain goes on after it; End: the size before it is 0; TooShort: the header fails.
  using Kind = LzhChainStep::Kind;
  // The last 0x01 (name) or 0x02 (directory) extended header on a stretch of chain.
  enum class NameState : std::uint8_t { None, Empty, Named };

  // The chain from a position up to its root in the position's block.
  struct Segment {
    std::int64_t root = 0;
    Kind rootKind = Kind::End;
    std::int64_t rootEnd = 0;  // where the root's extended header ends (End: the root itself)
    NameState name = NameState::None;
    NameState directory = NameState::None;
    std::int64_t lastCrcHeader = -1;  // the last 0x00 extended header, or -1
    // The CRC-16 of the stretch from the position to rootEnd with only the CRC fields of its
    // 0x00 headers kept and every other byte zero: xor it into the plain CRC over a range
    // ending at rootEnd and those fields count as zero, as the header CRC has them.
    std::uint16_t crcFields = 0;
  };

  // The segment from the extended header at `position`; what is not known yet is walked
  // through `bytes`, which must hold the bytes from two before `position` on (or read them).
  Segment From(CrcPrefixWindow& bytes, std::int64_t position);

  // On the chain from `position`, whose segment was just asked for and whose root lies past
  // `limit` (position <= limit): the last extended header at or before `limit`.
  std::int64_t LastAtOrBefore(std::int64_t position, std::int64_t limit) const;

 private:
  struct Node {
    std::uint16_t parent;  // the next extended header (offset in the block); a root's own size
    std::uint16_t jump;    // an extended header further on the chain (offset), the root's itself
    std::uint16_t depth;   // steps to the root
    std::uint16_t root;
    std::uint16_t crcFields;
    std::uint16_t lastCrc;  // offset in the block, when kHasCrc is set
    Kind kind;
    std::uint8_t marks;  // kHasCrc, and the name and directory states
  };
  struct Block {
    std::int64_t index = -1;
    std::unique_ptr<Node[]> nodes;      // left uninitialised: only walked ones are read
    std::vector<std::uint64_t> walked;  // one bit per position
    // The words of `walked` with a bit set, so that taking up another block clears just those:
    // in an archive, a block holds the few extended headers of one header or none.
    std::vector<std::uint16_t> dirty;
  };
  // One extended header met on a walk, before its node is written.
  struct Step {
    std::int64_t position;
    std::uint16_t size;
    Kind kind;
    std::uint8_t type;
    NameState name;
    NameState directory;
    std::uint16_t fieldCrc;  // 0x00 headers: the CRC-16 of the 2-byte field alone
  };

  Block& BlockOf(std::int64_t position);
  void Walk(Block& block, CrcPrefixWindow& bytes, std::int64_t position);
  static Step Look(CrcPrefixWindow& bytes, std::int64_t position);

  std::array<Block, 2> blocks_;  // a candidate needs its first extended header's block and the next
  std::vector<Step> walk_;
};

}  // namespace velmor
