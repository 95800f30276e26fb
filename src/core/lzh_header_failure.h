#pragma once
// Why a candidate is no LZH header: what the header reader reports, and the scanner's level-2
// screen too.

#include <cstddef>

namespace velmor {

enum class LzhHeaderError {
  UnknownMethod,           // bytes 2-6 are none of the listed method ids
  UnsupportedLevel,        // the level byte is not 0, 1 or 2
  TooShort,                // the header's size leaves no room for a field it has
  ExtendedHeaderTooShort,  // an extended header below its minimum size
  ChainOutsideHeader,      // the extended-header chain runs past T (level 2; offset: the extended header)
                           // or past the compressed size that counts it (level 1; offset: where that ends)
  ChecksumMismatch,        // levels 0 and 1
  CrcMismatch,             // level 2
  EmptyName,
  PastEndOfFile,  // the header (at level 1, with its extended headers) runs past the end of the file
};

// False for the two errors that mean "no header at all"; true when a level's checks ran
// (which is what turns an undecided scan into an LZH scan).
bool ReachedLevelChecks(LzhHeaderError error);

struct LzhHeaderFailure {
  LzhHeaderError error;
  std::size_t offset = 0;  // from the header's first byte: the field or extended header at fault
};

}  // namespace velmor
