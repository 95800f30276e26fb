#pragma once
// The list's comparison rules: text compared byte by byte with only "a".."z" folded to
// capitals (the names' raw bytes, so every code page sorts the same), and numbers read from
// size cells such as "1,234".

#include <string_view>

namespace velmor::ui {

// Negative, zero or positive as `a` goes before, with or after `b`: the first pair of bytes
// that differs once "a".."z" are taken as "A".."Z", compared unsigned; else the shorter first.
int CompareText(std::string_view a, std::string_view b);

// The number at the start of `text`: an optional sign first, digits, one ".", commas skipped;
// any other character ends it. Nothing readable gives 0.
long double ExtractNumber(std::string_view text);

// -1, 0 or 1, taking numbers within a relative 1e-16 of each other as equal.
int CompareNumbers(long double a, long double b);

}  // namespace velmor::ui
