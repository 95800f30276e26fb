// The scan hand-over: what reaches the UI thread is what the scanner reported, in its order,
// with the records copied; after the runner is gone nothing arrives.

#include "ui/scan_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>

#include <string>
#include <vector>

#include "support/tool_archives.h"
#include "window_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// One notification: an entry (its position and name) or a progress value.
struct Event {
  bool item = false;
  std::int64_t pos = 0;
  std::string name;
  int percent = 0;
  bool operator==(const Event&) const = default;
};

// The same progress value twice at one place shows nothing new: the hand-over may drop it.
void AddProgress(std::vector<Event>& events, int percent) {
  if (!events.empty() && !events.back().item && events.back().percent == percent) return;
  events.push_back({false, 0, {}, percent});
}

TEST(ScanRunner, HandsOverEveryNotificationInTheScannersOrder) {
  TempDir dir;
  const std::vector<fs::path> archives{MakeNumberedZip(dir / "many.zip", 5000),
                                       MakeJlha(dir, SampleTree(), 2, "l2.lzh")};
  for (const fs::path& archive : archives) {
    std::vector<Event> expected;
    TZipThread direct;
    direct.FFileName = archive.string();
    direct.FOnItem = [&](TZipThread&, const TZipHeader& h) { expected.push_back({true, h.HeaderPos, h.FileName, 0}); };
    direct.FOnProgress = [&](TZipThread&, int percent) { AddProgress(expected, percent); };
    ASSERT_TRUE(direct.Execute().ok());

    QObject receiver;
    std::vector<Event> handed;
    bool ended = false;
    ui::ScanRunner::Handlers handlers;
    handlers.batch = [&](ui::ScanRunner*, ui::ScanBatch& batch) {
      std::size_t next = 0;
      for (std::size_t i = 0; i <= batch.rows.size(); ++i) {
        while (next < batch.progress.size() && batch.progress[next].afterRows == i) {
          AddProgress(handed, batch.progress[next++].percent);
        }
        if (i < batch.rows.size()) {
          handed.push_back({true, batch.rows[i].listed.headerPos, batch.rows[i].listed.fileName, 0});
        }
      }
    };
    handlers.end = [&](ui::ScanRunner*, const ui::ScanResult& result) {
      EXPECT_TRUE(result.ok());
      ended = true;
    };
    ui::ScanRunner runner(archive.string(), CodePage::Default(), &receiver, handlers);
    QElapsedTimer waited;
    waited.start();
    while (!ended && waited.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(ended);
    EXPECT_EQ(handed, expected) << archive;
  }
}

// Rows come built on the worker: the texts MakeListRow gives, and as picture the number of the
// entry's kind (icon key, whatever its letter case) in the order the scan first met it; each
// kind's key comes once, with the batch of its first row.
TEST(ScanRunner, RowsComeBuiltWithTheirKindsNumberedInOrder) {
  TempDir dir;
  const fs::path zip = MakePythonZip(dir, {{"a.TXT", "1"},
                                           {"docs/", ""},
                                           {"b.txt", "2"},
                                           {"Makefile", "3"},
                                           {"c.Txt", "4"},
                                           {"dir.old/readme", "5"},
                                           {"d.TXT", "6"}});
  std::vector<ui::ListRow> expected;
  std::vector<std::string> keys;
  TZipThread direct;
  direct.FFileName = zip.string();
  direct.FOnItem = [&](TZipThread& s, const TZipHeader& h) {
    expected.push_back(ui::MakeListRow(h, s.FCodePage));
    ui::AppendIconKeyText(keys.emplace_back(), h, s.FCodePage);
  };
  ASSERT_TRUE(direct.Execute().ok());

  QObject receiver;
  std::vector<ui::ListRow> handed;
  std::vector<std::string> kindKeys;
  bool ended = false;
  ui::ScanRunner::Handlers handlers;
  handlers.batch = [&](ui::ScanRunner*, ui::ScanBatch& batch) {
    for (ui::ListRow& row : batch.rows) handed.push_back(std::move(row));
    kindKeys.insert(kindKeys.end(), batch.kindKeys.begin(), batch.kindKeys.end());
  };
  handlers.end = [&](ui::ScanRunner*, const ui::ScanResult&) { ended = true; };
  ui::ScanRunner runner(zip.string(), CodePage::Default(), &receiver, handlers);
  QElapsedTimer waited;
  waited.start();
  while (!ended && waited.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(ended);
  ASSERT_EQ(handed.size(), expected.size());
  const std::vector<int> kinds{0, 1, 0, 2, 0, 3, 0};
  for (std::size_t i = 0; i < handed.size(); ++i) {
    EXPECT_EQ(handed[i].listed.headerPos, expected[i].listed.headerPos) << i;
    EXPECT_EQ(handed[i].listed.fileName, expected[i].listed.fileName) << i;
    EXPECT_EQ(handed[i].Caption(), expected[i].Caption()) << i;
    EXPECT_EQ(handed[i].sizeText, expected[i].sizeText) << i;
    EXPECT_EQ(handed[i].timeText, expected[i].timeText) << i;
    EXPECT_EQ(handed[i].picture, kinds[i]) << expected[i].Caption();
  }
  EXPECT_EQ(keys[0], "*.TXT");
  EXPECT_EQ(kindKeys, (std::vector<std::string>{keys[0], keys[1], keys[3], keys[5]}));
}

TEST(ScanRunner, NothingArrivesOnceTheRunnerIsGone) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "large.zip", 100000);
  QObject receiver;
  int batches = 0;
  bool ended = false;
  ui::ScanRunner::Handlers handlers;
  handlers.batch = [&](ui::ScanRunner*, ui::ScanBatch&) { ++batches; };
  handlers.end = [&](ui::ScanRunner*, const ui::ScanResult&) { ended = true; };
  {
    ui::ScanRunner runner(zip.string(), CodePage::Default(), &receiver, handlers);
    QApplication::processEvents();
  }
  // Batches queued before the stop may still arrive (the window checks the sender); no end
  // is sent for a stopped scan, and the worker has ended.
  QApplication::processEvents();
  QApplication::sendPostedEvents();
  EXPECT_FALSE(ended);
  EXPECT_LE(batches, 3);
}

}  // namespace
}  // namespace velmor::test
