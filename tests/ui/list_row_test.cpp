#include "ui/list_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/zip_header.h"

namespace velmor::test {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// A row keeps no copy of a name shown as its own bytes; every other name is shown decoded, and
// a control character, which decodes to itself, still shows as U+FFFD.
TEST(ListRow, CaptionIsTheNameDecodedWithControlsReplaced) {
  struct Case {
    std::string bytes;
    std::string shown;
    bool keptAsName;
  };
  const Case cases[] = {
      {"dir000/file000000.txt", "dir000/file000000.txt", true},
      {"\xE5\x90\x8D\xE5\x89\x8D.txt", "名前.txt", true},     // UTF-8 bytes, read as such
      {"\x83\x65\x83\x58\x83\x67.txt", "テスト.txt", false},  // CP932
      {"tab\there.txt", "tab" + kReplacement + "here.txt", false},
      {"line\nfeed", "line" + kReplacement + "feed", false},
      {"del\x7F", "del" + kReplacement, false},
  };
  for (const Case& c : cases) {
    TZipHeader entry;
    entry.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
    entry.FileName = c.bytes;
    const ui::ListRow row = ui::MakeListRow(entry, CodePage::Default());
    EXPECT_EQ(row.Caption(), c.shown) << c.shown;
    EXPECT_EQ(row.captionIsName, c.keptAsName) << c.shown;
    if (c.keptAsName) {
      EXPECT_TRUE(row.caption.empty()) << c.shown;
    }
  }
}

// The time cell holds any text a change puts there, and an entry's own time.
TEST(ListRow, TimeTextHoldsWhatIsPutThere) {
  ui::TimeCellText text;
  EXPECT_TRUE(text.empty());
  const std::vector<std::string> texts{"2026/12/15 13:30:00", "", "a", std::string(ui::TimeCellText::kCapacity, '9')};
  for (const std::string& put : texts) {
    text = put;
    EXPECT_EQ(text, put);
    EXPECT_EQ(text.str(), put);
  }
  TZipHeader entry;
  entry.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
  entry.FileName = "a.txt";
  le::Put32<kCentralDosTimeOffset>(entry.CentralHeader,
                                   (46u << 25) | (12u << 21) | (15u << 16) | (13u << 11) | (30u << 5) | 5u);
  EXPECT_EQ(ui::MakeListRow(entry, CodePage::Default()).timeText, "2026/12/15 13:30:10");
}

}  // namespace
}  // namespace velmor::test
