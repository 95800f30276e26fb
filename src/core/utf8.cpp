/*
 * Walks bytes as UTF-8: SequenceLength judges the one sequence at a position, and IsValid and
 * WithReplacements step by the length it returns, taking 0 for a bad byte.
 */
#include "core/utf8.h"

namespace velmor::utf8 {

namespace {
bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  const auto b0 = static_cast<unsigned char>(bytes[at]);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 could start only overlong forms, so two-byte leads begin at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Since at is below the size here, the subtraction cannot wrap.
  if (bytes.size() - at < length) return 0;
  const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
  if (b1 < low || b1 > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(bytes[at + i]))) return 0;
  }
  return length;
}

bool IsValid(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string WithReplacements(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, i);
    if (length == 0) {
      // Only one byte is skipped, so that a sequence starting right after it is still found; a
      // cut-short E2 82 at the end gives two replacement characters.
      text += kReplacementCharacter;
      ++i;
    } else {
      text.append(bytes.substr(i, length));
      i += length;
    }
  }
  return text;
}

}  // namespace velmor::utf8
