// The time text of a run of entries: each entry gets the text it would get alone, whatever
// the entry before it had, in either order.

#include "core/entry_time_text_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "core/entry_row.h"
#include "core/time_stamps.h"
#include "support/test_support.h"

namespace velmor {
namespace {

struct Step {
  const char* what;
  double dateTime;
  std::uint32_t dos;
};

// The local time an LZH level 2 entry of this instant gets when scanned in `zone`.
double ScannedIn(const char* zone, std::int64_t unixSeconds) {
  test::ScopedTimeZone scanZone(zone);
  return UTCToLocal(UnixSecondsToDateTime(unixSeconds));
}

std::vector<Step> Steps() {
  constexpr std::uint32_t kDos = 0x46CF'645C;  // 2015/06/15 12:34:56
  constexpr std::uint32_t kFebruary30 = ((2001 - 1980) << 25) | (2 << 21) | (30 << 16);
  const double exact = *EncodeDateTime(2010, 5, 1, 12, 34, 57);
  constexpr std::int64_t kSummerInstant = 1'719'830'096;  // 2024-07-01 10:34:56 UTC
  // Berlin's clocks go back at 01:00 UTC on 27 October 2024: 00:30 and 01:30 UTC both read 02:30.
  constexpr std::int64_t kFoldFirst = 1'729'989'000;
  constexpr std::int64_t kFoldSecond = kFoldFirst + 3600;
  return {
      {"an MS-DOS value", 0, kDos},
      {"the same again", 0, kDos},
      {"DateTime over the same MS-DOS value", exact, kDos},
      {"the same DateTime over another MS-DOS value", exact, 0},
      {"back to the MS-DOS value", 0, kDos},
      // Equal bits, but read the other way: 1899/12/30, not the MS-DOS time.
      {"a DateTime whose bits are the MS-DOS value", std::bit_cast<double>(std::uint64_t{kDos}), kDos},
      {"negative zero reads the MS-DOS value", -0.0, kDos},
      {"no time", 0, 0},
      {"no time again", 0, 0},
      {"another value that is no time", 0, kFebruary30},
      {"a time after none", 0, kDos},
      {"a millisecond later: another value, the same text", exact + 1.0 / kMillisecondsPerDay, kDos},
      {"half a millisecond before midnight rounds into the next day",
       *EncodeDateTime(2010, 5, 1, 0, 0, 0) - 0.5 / kMillisecondsPerDay, 0},
      {"an instant scanned in Tokyo", ScannedIn("Asia/Tokyo", kSummerInstant), 0},
      {"the same instant scanned in Berlin, summer time", ScannedIn("Europe/Berlin", kSummerInstant), 0},
      {"the same instant scanned with TZ=UTC", ScannedIn("UTC", kSummerInstant), 0},
      {"Berlin's first 02:30 of the fold", ScannedIn("Europe/Berlin", kFoldFirst), 0},
      {"Berlin's second 02:30 of the fold", ScannedIn("Europe/Berlin", kFoldSecond), 0},
      {"Tokyo's time of that second instant", ScannedIn("Asia/Tokyo", kFoldSecond), 0},
      {"the year 9999", *EncodeDateTime(9999, 12, 31, 23, 59, 59), 0},
      {"past the year 9999", *EncodeDateTime(9999, 12, 31, 23, 59, 59) + 1, 0},
  };
}

std::string TextAlone(const TZipHeader& entry) {
  std::string text;
  AppendEntryTimeText(text, entry);
  return text;
}

TEST(EntryTimeTextCache, EachEntryOfARunReadsAsAlone) {
  test::ScopedTimeZone tokyo("Asia/Tokyo");
  std::vector<Step> steps = Steps();
  for (const bool reversed : {false, true}) {
    if (reversed) std::reverse(steps.begin(), steps.end());
    EntryTimeTextCache cache;
    for (const Step& step : steps) {
      TZipHeader entry;
      entry.DateTime = step.dateTime;
      entry.SetDosDateTime(step.dos);
      EXPECT_EQ(cache.Text(entry), TextAlone(entry)) << step.what << (reversed ? " (reversed)" : "");
    }
  }
}

}  // namespace
}  // namespace velmor
