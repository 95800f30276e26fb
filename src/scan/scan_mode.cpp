#include "scan/scan_mode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "core/zip_header.h"

namespace velmor {

namespace {

bool HasExeSuffix(const std::string& name) {
  constexpr std::string_view kExe = ".exe";
  if (name.size() < kExe.size()) return false;
  return std::equal(kExe.begin(), kExe.end(), name.end() - static_cast<std::ptrdiff_t>(kExe.size()),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

ScanMode StartScanMode(const std::string& fileName, ByteSource& source,
                       const std::optional<ZipCentralDirectory>& zipDirectory) {
  const ScanMode byName = ScanModeForName(fileName);
  if (byName != ScanMode::Undecided || HasExeSuffix(fileName)) return byName;
  if (zipDirectory && zipDirectory->shift == 0) return ScanMode::Zip;
  std::array<std::uint8_t, 4> first{};
  if (source.ReadAt(0, first) == first.size() &&
      std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), first.begin())) {
    return ScanMode::Zip;
  }
  return ScanMode::Undecided;
}

}  // namespace velmor
