#pragma once
// Runs one TZipThread on a worker thread of its own and hands its notifications to the UI
// thread, in the scanner's order: entries (copied records) and progress values travel in
// batches, so that a large archive costs a few hundred hand-overs, not one per entry, and
// the worker waits while two batches are still unhandled; the end comes last. Destroying the runner asks the scan to stop and waits for the worker.

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/zip_header.h"
#include "scan/zip_thread.h"

namespace velmor::ui {

struct ScanBatch {
  std::vector<TZipHeader> items;
  // A progress value and the number of items of this batch handled before it.
  struct Progress {
    std::size_t afterItems = 0;
    int percent = 0;
  };
  std::vector<Progress> progress;
  bool empty() const { return items.empty() && progress.empty(); }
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

  // Batches handed over and not yet handled: the worker waits while too many are, so that
  // the UI thread is never handed a pile of them at once and memory stays bounded.
  struct Flow {
    std::mutex mutex;
    std::condition_variable handled;
    int inFlight = 0;
  };

  TZipThread scanner_;
  std::shared_ptr<Flow> flow_ = std::make_shared<Flow>();
  QObject* receiver_;  // outlives the runner: its owner destroys the runner first
  std::shared_ptr<const Handlers> handlers_;  // shared with the hand-overs still queued
  ScanBatch pending_;  // worker thread only
  std::chrono::steady_clock::time_point lastPost_;
  std::thread worker_;
};

}  // namespace velmor::ui
