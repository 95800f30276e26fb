/*
 * Turns a failed fuzz check into an abort, and runs the scanner over bytes in memory, gathering
 * what its callbacks report into one Listing.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

#include "scan/byte_source.h"

namespace velmor::fuzz {

void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

Listing ScanBytes(std::span<const std::uint8_t> bytes, const std::string& name, ScanWindows windows) {
  Listing listing;
  MemoryByteSource source(bytes);
  TZipThread scanner;
  scanner.FFileName = name;
  scanner.FReadAheadSize = windows.ahead;
  scanner.FSideReadSize = windows.side;
  scanner.FFullScanOnly = windows.fullScanOnly;
  // Both callbacks write into the local listing by reference; scanner is declared after it, so it
  // is destroyed first.
  scanner.FOnItem = [&listing](TZipThread&, const TZipHeader& header) { listing.entries.push_back(header); };
  scanner.FOnProgress = [&listing](TZipThread&, int) { ++listing.steps; };
  listing.outcome = scanner.ExecuteOn(source);
  return listing;
}

}  // namespace velmor::fuzz
