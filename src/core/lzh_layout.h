#pragma once
// The layout of LZH headers (levels 0, 1 and 2) that the scanner reads and the writer
// rewrites: offsets from the header's first byte, extended-header types and sizes, and the
// method ids that make a header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmor {

// Base header.
inline constexpr std::size_t kLzhSizeOffset = 0;      // H (levels 0, 1); T's low byte (level 2)
inline constexpr std::size_t kLzhChecksumOffset = 1;  // levels 0 and 1
inline constexpr std::size_t kLzhMethodIdOffset = 2;
inline constexpr std::size_t kLzhMethodIdSize = 5;
inline constexpr std::size_t kLzhMarkOffset = kLzhMethodIdOffset;  // where "-l" stands
inline constexpr std::size_t kLzhCompressedSizeOffset = 7;
inline constexpr std::size_t kLzhUncompressedSizeOffset = 11;
inline constexpr std::size_t kLzhTimeOffset = 15;  // MS-DOS (levels 0, 1) or Unix time (level 2)
inline constexpr std::size_t kLzhLevelOffset = 20;
// Levels 0 and 1: H counts the bytes after the first two.
inline constexpr std::size_t kLzhBytesBeforeH = 2;
inline constexpr std::size_t kLzhNameLengthOffset = 21;
inline constexpr std::size_t kLzhNameOffset = 22;
inline constexpr std::size_t kLzhMinimumHeaderSize = kLzhNameOffset;  // level 0 with an empty name
inline constexpr std::size_t kLzhDataCrcSize = 2;                     // after the name
// Level 1 after the name: data CRC (2), OS id (1), first extended-header size (2).
inline constexpr std::size_t kLzhLevel1BytesAfterName = 5;
// Level 2: T counts every byte of the header (but see LzhLevel2HeaderSize).
inline constexpr std::size_t kLzhLevel2OsIdOffset = 23;
inline constexpr std::size_t kLzhLevel2FirstExtendedSizeOffset = 24;
inline constexpr std::size_t kLzhLevel2BaseSize = 26;
// OS-9/68k LHa writes a level-2 T two bytes short: it leaves out the T field itself.
inline constexpr std::uint8_t kLzhOsIdOs9_68k = 'K';
inline constexpr std::size_t kLzhOs9_68kUncountedBytes = 2;

// Extended headers: a type byte, data, and the 2-byte size of the next one (0 ends the chain).
inline constexpr std::size_t kLzhExtendedMinimumSize = 3;
inline constexpr std::size_t kLzhExtendedDataOffset = 1;
inline constexpr std::size_t kLzhNextSizeWidth = 2;
inline constexpr std::uint8_t kLzhExtendedCrc = 0x00;
inline constexpr std::uint8_t kLzhExtendedName = 0x01;
inline constexpr std::uint8_t kLzhExtendedDirectory = 0x02;
inline constexpr std::uint8_t kLzhExtendedWindowsTime = 0x41;
inline constexpr std::uint8_t kLzhExtendedUnixTime = 0x54;
inline constexpr std::size_t kLzhCrcMinimumSize = 5;            // type, CRC, next size
inline constexpr std::size_t kLzhWindowsLastWriteOffset = 9;    // second FILETIME
inline constexpr std::size_t kLzhWindowsTimesMinimumSize = 27;  // all three FILETIMEs
inline constexpr std::size_t kLzhUnixTimeMinimumSize = 7;
inline constexpr std::uint8_t kLzhDirectorySeparator = 0xFF;

inline constexpr std::size_t kLzhMethodIdCount = 12;
inline constexpr std::array<std::array<char, kLzhMethodIdSize>, kLzhMethodIdCount> kLzhMethodIds{{
    {'-', 'l', 'h', '0', '-'},
    {'-', 'l', 'h', '1', '-'},
    {'-', 'l', 'h', '2', '-'},
    {'-', 'l', 'h', '3', '-'},
    {'-', 'l', 'h', '4', '-'},
    {'-', 'l', 'h', '5', '-'},
    {'-', 'l', 'h', '6', '-'},
    {'-', 'l', 'h', '7', '-'},
    {'-', 'l', 'h', 'd', '-'},
    {'-', 'l', 'z', 's', '-'},
    {'-', 'l', 'z', '4', '-'},
    {'-', 'l', 'z', '5', '-'},
}};

// The 5 bytes at offset 2 of `header` form one of the listed ids (letter case counts).
bool IsListedLzhMethodId(std::span<const std::uint8_t> header);

}  // namespace velmor
