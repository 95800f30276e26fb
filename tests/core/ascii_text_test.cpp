// Extensions compared as the scanner and the help file compare them: ASCII letters fold, no
// other byte does, whatever the locale.

#include "core/ascii_text.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(AsciiText, EndsWithIgnoringAsciiCase) {
  struct Case {
    const char* text;
    const char* suffix;
    bool ends;
  } const cases[] = {
      {"a.zip", ".zip", true},
      {"A.ZIP", ".zip", true},
      {"setup.Exe", ".EXE", true},
      {"zip", ".zip", false},  // shorter than the suffix
      {"a.zipx", ".zip", false},
      {"\x83\x5A.lzh", ".LZH", true},  // a Shift-JIS name before the extension
      {"a.\xC4", ".\xE4", false},      // Latin-1 Ä and ä: not ASCII letters, never folded
      {"a.@", ".`", false},            // the bytes beside 'A' and 'a'
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EndsWithIgnoringAsciiCase(c.text, c.suffix), c.ends) << c.text << " " << c.suffix;
}

}  // namespace
}  // namespace velmor
