#pragma once
// LZH headers of levels 0, 1 and 2: the checks that turn a "-lh?-" candidate into a header, and
// what the header says. The one reader of the program: the scanner lists exactly the headers
// accepted here, and the time-stamp writer reads a header with it again before it changes a
// byte, so that both apply the same rules (core/lzh_size_rules.h) in the same order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/lzh_chain_suffix.h"
#include "core/lzh_header_failure.h"
#include "core/lzh_header_source.h"
#include "core/lzh_layout.h"
#include "core/result.h"
#include "core/zip_header.h"

namespace velmor {

// One extended header of a header's chain.
struct LzhChainLink {
  std::uint8_t type = 0;
  std::size_t offset = 0;  // of its type byte, from the header's first byte
  std::size_t size = 0;    // type byte, data and next-size field
};

struct LzhHeader {
  int level = 0;
  std::array<std::uint8_t, kLzhHeaderImageSize> image{};  // the first 26 bytes as stored
  std::size_t baseSize = 0;                               // H + 2 (levels 0, 1) or LzhLevel2HeaderSize (level 2)
  std::size_t totalSize = 0;         // up to the compressed data: level 1 adds its extended headers
  std::uint32_t compressedSize = 0;  // the field at 7; at level 1 it counts the extended headers
  std::uint32_t uncompressedSize = 0;
  std::uint32_t timeField = 0;                     // MS-DOS date/time (levels 0, 1) or Unix time (level 2)
  std::optional<std::uint64_t> lastWriteFileTime;  // level 2: extended header 0x41
  std::string fileName;                            // directory and name joined, separators turned into "/"
  std::vector<LzhChainLink> extendedHeaders;       // in chain order, when asked for

  // From this header's first byte to the next header's.
  std::int64_t DistanceToNextHeader() const {
    return static_cast<std::int64_t>(baseSize) + static_cast<std::int64_t>(compressedSize);
  }
};

// Answers the reader takes from the scanner instead of walking a chain itself, when the source
// is a file (FilePosition): the same answers, worked out across the candidates of a scan, so
// that a crafted file cannot make listing quadratic.
class LzhChainShortcuts {
 public:
  virtual ~LzhChainShortcuts() = default;
  // The level-1 chain of the candidate at file position `origin`, whose first extended header
  // is at `first`; its base header passed every check.
  virtual LzhChainSuffix Level1Chain(LzhHeaderSource& source, std::int64_t origin, std::size_t first) = 0;
  // The failure a level-2 candidate spanning `total` bytes (LzhLevel2HeaderSize: at least 26,
  // inside the file) would report, or nullopt when it passes.
  virtual std::optional<LzhHeaderFailure> Level2FirstFailure(LzhHeaderSource& source, std::int64_t origin,
                                                             std::size_t total) = 0;
};

class LzhHeaderReader {
 public:
  // Checks the header that the source starts with. The code page is the one of its names; it
  // decides which bytes are separators. With `listExtendedHeaders` the chain is walked here in
  // full and listed; otherwise `shortcuts`, when given, may answer for it.
  Result<LzhHeader, LzhHeaderFailure> Read(LzhHeaderSource& source, const CodePage& codePage,
                                           bool listExtendedHeaders = false, LzhChainShortcuts* shortcuts = nullptr);

 private:
  Result<LzhHeader, LzhHeaderFailure> ReadLevel0Or1(LzhHeaderSource& source, LzhHeader header, const CodePage& codePage,
                                                    bool listExtendedHeaders, LzhChainShortcuts* shortcuts);
  Result<LzhHeader, LzhHeaderFailure> ReadLevel2(LzhHeaderSource& source, LzhHeader header, const CodePage& codePage,
                                                 bool listExtendedHeaders, LzhChainShortcuts* shortcuts);
  std::vector<std::uint8_t> buffer_;  // kept between headers to spare an allocation per step
  std::vector<LzhChainLink> links_;   // level 2: the chain, for its CRC
};

// The same checks over a header in memory, starting at the header's first byte (for level 1
// with its extended headers after it); the bytes end where a file would. Lists the extended
// headers.
Result<LzhHeader, LzhHeaderFailure> ParseLzhHeader(std::span<const std::uint8_t> bytes, const CodePage& codePage);

// The header CRC of levels 1 and 2: CRC-16 over every byte of the header (level 1: its base
// header and chain; level 2: all it spans, bytes after the chain too), with the two CRC bytes of
// each 0x00 extended header of `chain` counted as zero.
std::uint16_t LzhHeaderCrc(std::span<const std::uint8_t> header, std::span<const LzhChainLink> chain);

// Turns every `separator` that stands as a character of its own into "/"; the second byte
// of a double-byte character is left alone. Characters are those the name is read in
// (UnflaggedNameCodePage): UTF-8 for a name that is plainly UTF-8 under the default code page.
void ReplaceLzhSeparators(std::string& name, char separator, const CodePage& codePage);

}  // namespace velmor
