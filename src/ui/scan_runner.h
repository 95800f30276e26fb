#pragma once
// Runs one TZipThread on a worker thread of its own and hands its notifications to the UI
// thread, in the scanner's order: entries, as list rows already built on the worker, and
// progress values travel in batches; the end comes last. One batch is handed over at a time:
// while the UI thread handles it the worker goes on scanning and collects the next, so a large
// archive costs a handful of hand-overs and the UI thread only appends. Destroying the runner
// asks the scan to stop and waits for the worker.

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "core/zip_header.h"
#include "scan/zip_thread.h"
#include "ui/list_row.h"

namespace velmor::ui {

struct ScanBatch {
  // Each entry's row, built in the scan's code page. Its `picture` is the number of its kind of
  // entry (icon key, whatever the letter case): kinds are numbered from 0 in the order the scan
  // first meets them, so a row whose number is new is the first of its kind.
  std::vector<ListRow> rows;
  // The icon key of each kind first met in this batch, in the order of their numbers.
  std::vector<std::string> kindKeys;
  // A progress value and the number of rows of this batch handled before it.
  struct Progress {
    std::size_t afterRows = 0;
    int percent = 0;
  };
  std::vector<Progress> progress;
  bool empty() const { return rows.empty() && progress.empty(); }
};

using ScanResult = Result<ScanOutcome, ScanFailure>;

class ScanRunner {
 public:
  struct Handlers {
    // `sender` identifies the runner and may be gone by the time a handler runs: check it
    // against the runner still held before using it.
    std::function<void(ScanRunner* sender, ScanBatch&)> batch;
    std::function<void(ScanRunner* sender, const ScanResult&)> end;
  };

  // Starts at once. The handlers run on `receiver`'s thread; `receiver` must outlive the runner.
  // Once a stop is asked for, nothing more is handed over.
  ScanRunner(const std::string& path, const CodePage& codePage, QObject* receiver, Handlers handlers);
  ~ScanRunner();
  ScanRunner(const ScanRunner&) = delete;
  ScanRunner& operator=(const ScanRunner&) = delete;

  TZipThread& scanner() { return scanner_; }
  // Asks the scan to end and wakes the worker if it waits for the UI thread.
  void RequestStop();

 private:
  void Run();
  void Post(bool force);

  void AddRow(const TZipHeader& header);

  // Batches handed over and not yet handled (0 or 1): the next one waits until the UI thread
  // is free, and the worker waits only once it has collected a batch's worth of rows.
  struct Flow {
    std::mutex mutex;
    std::condition_variable handled;
    std::atomic<int> inFlight = 0;
  };

  TZipThread scanner_;
  std::shared_ptr<Flow> flow_ = std::make_shared<Flow>();
  QObject* receiver_;                         // outlives the runner: its owner destroys the runner first
  std::shared_ptr<const Handlers> handlers_;  // shared with the hand-overs still queued
  ScanBatch pending_;                         // worker thread only
  // The kinds of entry met so far (worker thread only): by the key's exact text, which finds
  // nearly every row without folding its case, and by the case-folded key.
  std::unordered_map<std::string, int> kindOfKey_;
  std::string iconKey_;  // the entry's, kept from entry to entry
  QHash<QString, int> kindOfFoldedKey_;
  std::chrono::steady_clock::time_point lastPost_;
  bool posted_ = false;
  std::thread worker_;
};

}  // namespace velmor::ui
