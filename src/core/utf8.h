#pragma once
// UTF-8 checks shared by the name decoding and the character-boundary helper.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor::utf8 {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when the bytes there
// are no such sequence (stray continuation byte, overlong form, surrogate, above U+10FFFF,
// or cut short).
std::size_t SequenceLength(std::string_view bytes, std::size_t at);

bool IsValid(std::string_view bytes);

// The bytes as they are, with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string WithReplacements(std::string_view bytes);

}  // namespace velmor::utf8
