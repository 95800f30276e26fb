/*
 * Picks the starting mode from the cheapest evidence first: the name, then the directory already
 * found, and only then a read of the first four bytes.
 */
#include "scan/scan_mode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/ascii_text.h"
#include "core/zip_header.h"

namespace velmor {

ScanMode ScanModeForName(const std::string& fileName) {
  if (EndsWithIgnoringAsciiCase(fileName, ".zip")) return ScanMode::Zip;
  if (EndsWithIgnoringAsciiCase(fileName, ".lzh")) return ScanMode::Lzh;
  return ScanMode::Undecided;
}

ScanMode StartScanMode(const std::string& fileName, ByteSource& source,
                       const std::optional<ZipCentralDirectory>& zipDirectory) {
  const ScanMode byName = ScanModeForName(fileName);
  if (byName != ScanMode::Undecided || EndsWithIgnoringAsciiCase(fileName, ".exe")) return byName;
  if (zipDirectory && zipDirectory->shift == 0) return ScanMode::Zip;
  std::array<std::uint8_t, 4> first{};
  // A source shorter than four bytes fails the size test first, so the zeros left in the array are
  // never compared and the mode stays undecided.
  if (source.ReadAt(0, first) == first.size() &&
      std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), first.begin())) {
    return ScanMode::Zip;
  }
  return ScanMode::Undecided;
}

}  // namespace velmor
