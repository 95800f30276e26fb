#include "ui/list_compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace velmor::ui {

namespace {

unsigned char FoldLetter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int difference = int{FoldLetter(a[i])} - int{FoldLetter(b[i])};
    if (difference != 0) return difference;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

long double ExtractNumber(std::string_view text) {
  // The kept characters go into a small buffer: a sort reads two numbers per comparison,
  // a million times for a large list.
  constexpr std::size_t kBufferSize = 64;
  char buffer[kBufferSize];
  std::string longer;
  std::size_t length = 0;
  const auto keep = [&](char c) {
    if (length < kBufferSize) {
      buffer[length] = c;
    } else {
      if (longer.empty()) longer.assign(buffer, kBufferSize);
      longer += c;
    }
    ++length;
  };
  bool hasPoint = false;
  bool hasDigit = false;
  std::uint64_t whole = 0;
  bool wholeExact = true;  // digits only so far, and few enough for 64 bits
  for (const char c : text) {
    if (length == 0 && (c == '+' || c == '-')) {
      keep(c);
    } else if (!hasPoint && c == '.') {
      keep(c);
      hasPoint = true;
    } else if (c >= '0' && c <= '9') {
      keep(c);
      hasDigit = true;
      if (whole > (UINT64_MAX - 9) / 10) wholeExact = false;
      whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
    } else if (c == ',') {
      continue;
    } else {
      break;
    }
  }
  // A lone sign or point holds no number.
  if (!hasDigit) return 0;
  const char* first = longer.empty() ? buffer : longer.data();
  const bool negative = first[0] == '-';
  // Whole numbers, such as every size cell, need no general conversion.
  if (!hasPoint && wholeExact) return negative ? -static_cast<long double>(whole) : static_cast<long double>(whole);
  // from_chars reads no "+" and, unlike strtold, ignores the locale's decimal point.
  std::string_view number(first, length);
  if (number.front() == '+') number.remove_prefix(1);
  long double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

int CompareNumbers(long double a, long double b) {
  const long double tolerance = std::min(std::fabs(a), std::fabs(b)) * 1e-16L;
  if (std::fabs(a - b) <= tolerance) return 0;
  return a < b ? -1 : 1;
}

}  // namespace velmor::ui
