#pragma once
// Decides level-2 candidates without reading them in full, for the scanner. A failed candidate
// makes the scan resume 3 bytes on, and a crafted file can hold a candidate every few bytes
// whose T (up to 65535 bytes) covers the next thousands: read, walked and summed each in full,
// they cost time that grows with T for every few bytes of the file. Here the extended-header
// chains are remembered across candidates (LzhLevel2Chains) and the header CRC comes from
// registers kept for every byte (CrcPrefixWindow), so a candidate costs O(log T) steps and
// each byte of the file is read once. A candidate that passes is then read in full as before.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/lzh_header_failure.h"
#include "core/lzh_header_source.h"
#include "scan/crafted_lzh/crc_prefix_window.h"
#include "scan/crafted_lzh/lzh_level2_chains.h"

namespace velmor {

class LzhLevel2Screen {
 public:
  // The failure that reading the level-2 candidate at file position `origin` spanning `total`
  // bytes (LzhLevel2HeaderSize, at least 26) would report, the same check at the same offset; nullopt when
  // it passes every check. `source` serves the candidate's bytes and what follows them.
  std::optional<LzhHeaderFailure> FirstFailure(LzhHeaderSource& source, std::int64_t origin, std::size_t total);

 private:
  CrcPrefixWindow bytes_;
  LzhLevel2Chains chains_;
};

}  // namespace velmor
