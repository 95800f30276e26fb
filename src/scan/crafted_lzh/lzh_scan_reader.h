#pragma once
// Crafted LZH input: why this folder exists, in a page.
//
// The scanner finds LZH headers by their "-lh?-" mark, anywhere in a file (self-extracting
// archives put a program first). A candidate that fails a check makes the scan resume 3 bytes
// on. In an archive that costs nothing: a failed candidate is rare and its header short. A
// crafted file can make it cost a great deal, because two things in a header reach far:
//
// - A level-1 header's extended-header chain follows its base header and nothing bounds it but
//   the end of the file. A file can hold a candidate every few bytes, each starting a chain that
//   runs to the end, on one chain or on thousands that never join. Walked anew per candidate,
//   listing is quadratic in the file's size.
// - A level-2 header spans T bytes (up to 65535) and its CRC covers all of them, so a candidate
//   every few bytes, each with a large T, makes every byte be read and summed thousands of times.
//
// The defence answers exactly what the header reader (core/lzh_header_reader.h) would answer,
// with the same rules (StepLzhChain, LzhHeaderCrc in core), but works it out across candidates
// instead of per candidate. The reader asks it through LzhChainShortcuts, only in a scan:
//
// - Level 1 (lzh_level1_chains): a short chain (8 extended headers within 4 KiB, as in any
//   archive) is walked directly. A longer one is walked together with the chains of every
//   level-1 candidate in a window of the file after it, in one forward pass (lzh_chain_sweep):
//   chains that meet at an extended header go on as one, and the file is read once, in order.
//   Windows double in size up to a number of candidates. The pass leaves checkpoints
//   (lzh_chain_checkpoints) where chains cross file boundaries, every 256 KiB near the window
//   and, once there are many, eight times sparser at each step further on: the rest of a chain
//   from there, so that a later pass stops when it meets one, and memory grows with the number
//   of chains, not their length, and with the file's size only by its logarithm.
// - Level 2 (lzh_level2_screen): a candidate is screened before it is read. Within each aligned
//   64 KiB block the chains form trees (lzh_level2_chains): each extended header points to the
//   next, and a tree's root is where its chain ends, fails or leaves the block; every position
//   is walked once, and jump pointers find where a T cuts a chain in O(log T) steps. The header
//   CRC comes from the CRC register kept after every byte (crc_prefix_window) and a register
//   moved across zero bytes by table (crc16_shift): the CRC of any range in a few look-ups.
//   Only a candidate that passes the screen is read in full.
//
// So each byte of a file is read about once and memory stays bounded whatever the file holds.
// The tests beside this folder's (tests/scan/crafted_lzh) check every answer against a fresh
// ParseLzhHeader on random and crafted files; bench/crafted_bench.sh measures the crafted files
// beside a real archive of the same size; the scan fuzzer runs through here too.
//
// This header is the entry point: the one reader of core with the scanner's shortcuts.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/code_page.h"
#include "core/lzh_header_reader.h"
#include "scan/crafted_lzh/lzh_level1_chains.h"
#include "scan/crafted_lzh/lzh_level2_screen.h"

namespace velmor {

class LzhScanReader {
 public:
  // Checks the candidate that the source starts with; the source serves a file (FilePosition),
  // candidates are asked about in file order.
  Result<LzhHeader, LzhHeaderFailure> Read(LzhHeaderSource& source, const CodePage& codePage) {
    return reader_.Read(source, codePage, false, &shortcuts_);
  }

 private:
  class Shortcuts final : public LzhChainShortcuts {
   public:
    LzhChainSuffix Level1Chain(LzhHeaderSource& source, std::int64_t origin, std::size_t first) override {
      return level1_.Chain(source, origin, first);
    }
    std::optional<LzhHeaderFailure> Level2FirstFailure(LzhHeaderSource& source, std::int64_t origin,
                                                       std::size_t total) override {
      return level2_.FirstFailure(source, origin, total);
    }

   private:
    LzhLevel1Chains level1_;
    LzhLevel2Screen level2_;
  };

  LzhHeaderReader reader_;
  Shortcuts shortcuts_;
};

}  // namespace velmor
