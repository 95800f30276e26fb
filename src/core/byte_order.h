/*
 * Reads and writes 16, 32 and 64-bit little-endian numbers one byte at a time, so neither the
 * host's byte order nor the alignment of the address matters. The Load and Store functions do the
 * work on a bare pointer and check nothing. The Get and Put templates and the Read and Write
 * functions prove that the field fits, then call them.
 */
#pragma once
// Little-endian fields of archive headers. The fixed-offset forms check their bounds
// at compile time; the span forms check at run time and say so when a field does not fit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmor::le {

constexpr std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 as a signed int
// would reach the sign bit. The bytes 78 56 34 12 give 0x12345678.
constexpr std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
constexpr std::uint64_t Load64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Load32(p)) | (static_cast<std::uint64_t>(Load32(p + 4)) << 32);
}
constexpr void Store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// The lowest byte goes first: 0x12345678 is stored as 78 56 34 12.
constexpr void Store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
constexpr void Store64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fields of fixed-size header images.
template <std::size_t Offset, std::size_t N>
constexpr std::uint16_t Get16(const std::array<std::uint8_t, N>& a) {
  static_assert(Offset + 2 <= N);
  return Load16(a.data() + Offset);
}
template <std::size_t Offset, std::size_t N>
constexpr std::uint32_t Get32(const std::array<std::uint8_t, N>& a) {
  static_assert(Offset + 4 <= N);
  return Load32(a.data() + Offset);
}
template <std::size_t Offset, std::size_t N>
constexpr void Put16(std::array<std::uint8_t, N>& a, std::uint16_t v) {
  static_assert(Offset + 2 <= N);
  Store16(a.data() + Offset, v);
}
template <std::size_t Offset, std::size_t N>
constexpr void Put32(std::array<std::uint8_t, N>& a, std::uint32_t v) {
  static_assert(Offset + 4 <= N);
  Store32(a.data() + Offset, v);
}

// Fields of buffers whose length comes from the file: nullopt / false when the field
// does not lie wholly inside the bytes.
constexpr bool Fits(std::size_t size, std::size_t offset, std::size_t width) {
  // The subtraction cannot wrap because offset <= size is tested first, whereas offset + width
  // could wrap for a huge offset from a file. With size 10, offset 8 and width 4, only 2 bytes are
  // left and the answer is false.
  return offset <= size && width <= size - offset;
}
inline std::optional<std::uint16_t> Read16(std::span<const std::uint8_t> b, std::size_t offset) {
  if (!Fits(b.size(), offset, 2)) return std::nullopt;
  return Load16(b.data() + offset);
}
inline std::optional<std::uint32_t> Read32(std::span<const std::uint8_t> b, std::size_t offset) {
  if (!Fits(b.size(), offset, 4)) return std::nullopt;
  return Load32(b.data() + offset);
}
inline std::optional<std::uint64_t> Read64(std::span<const std::uint8_t> b, std::size_t offset) {
  if (!Fits(b.size(), offset, 8)) return std::nullopt;
  return Load64(b.data() + offset);
}
// On false the buffer is unchanged, and the caller must look at the result to know that nothing
// was written.
[[nodiscard]] inline bool Write16(std::span<std::uint8_t> b, std::size_t offset, std::uint16_t v) {
  if (!Fits(b.size(), offset, 2)) return false;
  Store16(b.data() + offset, v);
  return true;
}
[[nodiscard]] inline bool Write32(std::span<std::uint8_t> b, std::size_t offset, std::uint32_t v) {
  if (!Fits(b.size(), offset, 4)) return false;
  Store32(b.data() + offset, v);
  return true;
}
[[nodiscard]] inline bool Write64(std::span<std::uint8_t> b, std::size_t offset, std::uint64_t v) {
  if (!Fits(b.size(), offset, 8)) return false;
  Store64(b.data() + offset, v);
  return true;
}

}  // namespace velmor::le
