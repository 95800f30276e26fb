#pragma once
// What the fuzz targets share: a check that aborts with a message (so the fuzzer keeps the
// input and the replay program shows why), and scanning bytes from memory into a list.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/zip_header.h"
#include "scan/zip_thread.h"

namespace velmor::fuzz {

// Prints what broke and where, then aborts.
[[noreturn]] void Broken(const char* what, const char* file, int line);

#define VELMOR_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::velmor::fuzz::Broken(#condition, __FILE__, __LINE__))

struct ScanWindows {
  std::size_t ahead = ChunkReader::kDefaultAheadSize;
  std::size_t side = ChunkReader::kDefaultSideSize;
  bool fullScanOnly = false;  // never list from the central directory
};

struct Listing {
  std::vector<TZipHeader> entries;
  std::int64_t steps = 0;  // progress reports, one per step that moved the scan on
  ScanOutcome outcome;
};

// Scans `bytes` as the file `name` would be scanned and keeps every reported record.
Listing ScanBytes(std::span<const std::uint8_t> bytes, const std::string& name, ScanWindows windows = {});

// The three ways a user's file is scanned: by its ".zip" or ".lzh" name, or undecided.
inline constexpr const char* kScanNames[] = {"fuzz.zip", "fuzz.lzh", "fuzz.exe"};

}  // namespace velmor::fuzz
