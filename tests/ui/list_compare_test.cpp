// The list's comparison rules on their own: the number reader and the byte-wise text order.

#include "ui/list_compare.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace velmor::ui {
namespace {

TEST(ExtractNumber, ReadsTheNumberAtTheStart) {
  struct Case {
    std::string text;
    long double value;
  };
  const std::vector<Case> cases{
      {"1,234,567", 1234567},
      {"", 0},
      {"-12.5kB", -12.5L},
      {"1.2.3", 1.2L},
      {"+-5", 0},  // the second sign stops the reading; a lone sign is 0
      {" 12", 0},  // a leading blank stops it at once
      {"12 345", 12},
      {".5", 0.5L},
      {"5-3", 5},
      {"4,294,967,295", 4294967295.0L},
      {"+7", 7},
      {".", 0},
      {",,9,", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ExtractNumber, IgnoresTheLocaleDecimalPoint) {
  // The program runs in the user's locale; a comma-decimal locale must not change the reading.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C.UTF-8");
  EXPECT_EQ(ExtractNumber("2.5"), 2.5L);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareText, FoldsOnlyLettersAndComparesBytes) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const std::vector<Case> cases{
      {"abc.txt", "ABC.TXT", 0},
      {"ab", "a_b", -1},  // "B" (0x42) before "_" (0x5F)
      {"AB", "a_b", -1},
      {"", "a", -1},  // an empty cell first
      {"", "", 0},
      {"a", "ab", -1},
      {"\x95\x5C", "\x95\x41", 1},  // bytes of double-byte characters as they are, unsigned
      {"\xE3\x81\x82", "z", 1},
      {"2001/02/03 04:05:06", "1999/12/31 23:59:58", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(CompareText(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(CompareNumbers, EqualWithinTheTolerance) {
  EXPECT_EQ(CompareNumbers(999, 1000), -1);
  EXPECT_EQ(CompareNumbers(1000, 999), 1);
  EXPECT_EQ(CompareNumbers(4294967295.0L, 4294967295.0L), 0);
  EXPECT_EQ(CompareNumbers(0, 0), 0);
  EXPECT_EQ(CompareNumbers(-1, 0), -1);
}

}  // namespace
}  // namespace velmor::ui
