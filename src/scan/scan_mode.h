#pragma once
// The scan mode a scan starts in. The name decides first, as it always has: ".zip" is ZIP,
// ".lzh" is LZH, and ".exe" (a self-extracting archive, ZIP or LZH after its stub) stays
// undecided, so that the first header the scan meets decides. For every other name, which
// the name rule leaves undecided (".jar", ".apk", ".docx", ".epub", ".whl", no extension...),
// the contents decide: a ZIP local header at the first byte, or an end record whose central
// directory checks out with offsets that count from the first byte, make it ZIP as if it were
// named ".zip"; anything else stays undecided. A directory behind a prefix its offsets do not
// count says nothing of that prefix: an LZH archive whose last entry is a stored ZIP ends
// with that ZIP's records.

#include <optional>
#include <string>

#include "core/zip_central_directory.h"
#include "scan/byte_source.h"

namespace velmor {

enum class ScanMode { Undecided, Zip, Lzh };

// The scan mode a file name gives: ".zip" or ".lzh", in any letter case; else undecided.
ScanMode ScanModeForName(const std::string& fileName);

// `zipDirectory`: what FindZipCentralDirectory found. Reads the first four bytes of `source`
// when the name leaves the mode open.
ScanMode StartScanMode(const std::string& fileName, ByteSource& source,
                       const std::optional<ZipCentralDirectory>& zipDirectory);

}  // namespace velmor
