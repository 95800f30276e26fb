#include "ui/list_compare.h"

#include <algorithm>
#include <cmath>
#include <charconv>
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
  std::string kept;
  bool hasPoint = false;
  bool hasDigit = false;
  for (const char c : text) {
    if (kept.empty() && (c == '+' || c == '-')) {
      kept += c;
    } else if (!hasPoint && c == '.') {
      kept += c;
      hasPoint = true;
    } else if (c >= '0' && c <= '9') {
      kept += c;
      hasDigit = true;
    } else if (c == ',') {
      continue;
    } else {
      break;
    }
  }
  // A lone sign or point holds no number.
  if (!hasDigit) return 0;
  // from_chars reads no "+" and, unlike strtold, ignores the locale's decimal point.
  std::string_view number(kept);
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
