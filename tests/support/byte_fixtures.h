#pragma once
// Hand-made archive bytes for the cases no real tool writes: LZH headers of every level
// with any extended headers, checksum and CRC computed by the core routines (or left
// wrong on purpose), and bare ZIP records. Each test says what it breaks in them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {

struct LzhExtendedFixture {
  std::uint8_t type = 0;
  Bytes data;  // without the type byte and the next header's size
};

// One LZH header and its data. The fields a test sets most come first, and every one has a
// default, so that an entry reads {level, name, data, time, extended} as far as it needs.
struct LzhFixture {
  int level = 2;
  std::string name{};                          // levels 0 and 1: the base header's name
  Bytes data{};                                // stored after the header
  std::uint32_t time = 0;                      // MS-DOS (levels 0, 1) or Unix time (level 2), as stored
  std::vector<LzhExtendedFixture> extended{};  // levels 1 and 2, in chain order
  Bytes level0Extra{};                         // level 0: inside the header after the data CRC (a Unix area)
  std::string method = "-lh0-";
  std::optional<std::uint32_t> uncompressedSize{};  // the data's size unless given
  // Level 2: a 0x00 header holding the CRC first in the chain, unless the chain has one.
  bool crcHeader = true;
  std::size_t paddingInsideT = 0;  // level 2: bytes of T after the chain's end
  // Levels 1 and 2. At level 2, 'K' (OS-9/68k LHa) makes T two short of the header's length.
  std::uint8_t osId = 'U';
};

// Level 2 helpers for extended-header data.
// CRC-16 of `bytes`, the register started at `start`.
std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes, std::uint16_t start = 0);

Bytes NameData(const std::string& name);  // 0x01 and 0x02 data: the bytes as given
Bytes WindowsTimesData(std::uint64_t creation, std::uint64_t lastWrite, std::uint64_t lastAccess);

// The header and its data. Levels 0 and 1 get a correct checksum. At levels 1 and 2 every 0x00
// header whose data are zeros (two bytes or more) gets the header CRC, over every byte of the
// header (at level 2 the padding too, as lhasa checks it); other data in a 0x00 header are kept
// as given (a wrong CRC on purpose).
Bytes BuildLzhEntry(const LzhFixture& layout);
// Entries one after another, then the end-of-archive zero byte.
Bytes BuildLzhArchive(const std::vector<LzhFixture>& entries);
// Just the header's length (without the data).
std::size_t LzhHeaderLength(const LzhFixture& layout);

// Level-2 entries as other archivers write them, named "shape.txt" in a 0x01 header, each as
// lhasa reads it: a padding byte after the chain (OS-9 LHa), T two bytes short with the chain's
// last extended header running past it (OS-9/68k LHa, with and without a 0x00 header), no
// 0x00 header (Atari LHarc).
struct Level2Shape {
  const char* what;
  LzhFixture entry;
  std::size_t headerLength;  // as lhasa reads it: where the data begin
};
std::vector<Level2Shape> OtherArchiversLevel2Shapes();

// Sets the level-0/1 checksum, or the level-2 CRC of the first 0x00 header, over `header`
// (which starts at index `at` of `bytes`), after a test has changed bytes of it.
void FixLzhChecks(Bytes& bytes, std::size_t at = 0);

struct ZipFixtureEntry {
  std::string name;
  Bytes data;
  std::uint32_t dosDateTime = 0x2A43'20A3;  // 2001-02-03 04:05:06
  std::uint16_t flags = 0;
};

// Offsets of what BuildZip wrote, for tests that change single fields.
struct BuiltZip {
  Bytes bytes;
  std::vector<std::size_t> localOffsets;
  std::vector<std::size_t> centralOffsets;
};

// Stored entries: local headers and data, then the central directory and its end record.
// `prefix` comes first (a stub), and the offsets count from the file's first byte.
BuiltZip BuildZip(const std::vector<ZipFixtureEntry>& entries, const Bytes& prefix = {});

void Append(Bytes& to, const Bytes& more);
void Append(Bytes& to, const std::string& more);
void AppendLe16(Bytes& to, std::uint16_t v);
void AppendLe32(Bytes& to, std::uint32_t v);

}  // namespace velmor::test
