#pragma once
// Comparisons of file names' extensions, which are ASCII in every code page the program
// reads: letters fold A-Z to a-z only, so that no locale and no double-byte character can
// change the answer.

#include <string_view>

namespace velmor {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` ends with `suffix`, ASCII letters compared without regard to case.
constexpr bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (AsciiLower(end[i]) != AsciiLower(suffix[i])) return false;
  }
  return true;
}

}  // namespace velmor
