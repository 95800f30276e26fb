#include "ui/scan_runner.h"

#include <QMetaObject>

namespace velmor::ui {

namespace {

// A batch goes over when it is this large or this old: rows keep appearing while the scan
// runs, and the UI thread is never handed more than a few milliseconds of work at once.
constexpr std::size_t kBatchItems = 1000;
constexpr auto kBatchAge = std::chrono::milliseconds(30);
constexpr int kMaxInFlight = 2;

}  // namespace

ScanRunner::ScanRunner(const std::string& path, const CodePage& codePage, QObject* receiver, Handlers handlers)
    : receiver_(receiver), handlers_(std::make_shared<const Handlers>(std::move(handlers))) {
  scanner_.FFileName = path;
  scanner_.FCodePage = codePage;
  scanner_.FOnItem = [this](TZipThread&, const TZipHeader& header) {
    pending_.items.push_back(header);  // the scanner reuses its record: keep a copy
    Post(false);
  };
  scanner_.FOnProgress = [this](TZipThread&, int percent) {
    if (!pending_.progress.empty() && pending_.progress.back().afterItems == pending_.items.size() &&
        pending_.progress.back().percent == percent) {
      return;  // the same value again at the same place changes nothing
    }
    pending_.progress.push_back({pending_.items.size(), percent});
    Post(false);
  };
  lastPost_ = std::chrono::steady_clock::now();
  worker_ = std::thread([this] { Run(); });
}

void ScanRunner::RequestStop() {
  scanner_.RequestStop();
  const std::lock_guard lock(flow_->mutex);
  flow_->handled.notify_all();
}

ScanRunner::~ScanRunner() {
  RequestStop();
  if (worker_.joinable()) worker_.join();
}

void ScanRunner::Run() {
  auto result = std::make_shared<ScanResult>(scanner_.Execute());
  Post(true);
  if (scanner_.StopRequested()) return;
  // Queued after the last batch, so the end is handled after every notification.
  QMetaObject::invokeMethod(
      receiver_, [self = this, handlers = handlers_, result] { handlers->end(self, *result); }, Qt::QueuedConnection);
}

void ScanRunner::Post(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && pending_.items.size() < kBatchItems && now - lastPost_ < kBatchAge) return;
  lastPost_ = now;
  if (pending_.empty() || scanner_.StopRequested()) return;
  {
    std::unique_lock lock(flow_->mutex);
    flow_->handled.wait(lock, [this] { return flow_->inFlight < kMaxInFlight || scanner_.StopRequested(); });
    if (scanner_.StopRequested()) return;
    ++flow_->inFlight;
  }
  auto batch = std::make_shared<ScanBatch>(std::move(pending_));
  pending_ = ScanBatch{};
  pending_.items.reserve(kBatchItems);
  QMetaObject::invokeMethod(
      receiver_,
      [self = this, handlers = handlers_, flow = flow_, batch] {
        handlers->batch(self, *batch);
        const std::lock_guard lock(flow->mutex);
        --flow->inFlight;
        flow->handled.notify_all();
      },
      Qt::QueuedConnection);
}

}  // namespace velmor::ui
