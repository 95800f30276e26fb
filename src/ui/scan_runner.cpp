#include "ui/scan_runner.h"

#include <QMetaObject>

#include <algorithm>

namespace velmor::ui {

namespace {

// The first batch goes over once it has this many rows, so that the list fills at once; every
// batch goes over once it is this old and the UI thread has handled the one before: rows keep
// appearing while the scan runs, yet a fast scan costs a handful of hand-overs (each costs the
// view a pass over all its rows).
constexpr std::size_t kFirstBatchRows = 1000;
constexpr auto kBatchAge = std::chrono::milliseconds(30);
// While the UI thread is still busy, the worker collects up to this many rows and then waits:
// appending them costs the UI thread a few milliseconds, and memory stays bounded.
constexpr std::size_t kMaxBatchRows = 50000;

}  // namespace

ScanRunner::ScanRunner(const std::string& path, const CodePage& codePage, QObject* receiver, Handlers handlers)
    : receiver_(receiver), handlers_(std::make_shared<const Handlers>(std::move(handlers))) {
  scanner_.FFileName = path;
  scanner_.FCodePage = codePage;
  scanner_.FOnItem = [this](TZipThread&, const TZipHeader& header) {
    AddRow(header);
    Post(false);
  };
  scanner_.FOnProgress = [this](TZipThread&, int percent) {
    if (!pending_.progress.empty() && pending_.progress.back().afterRows == pending_.rows.size() &&
        pending_.progress.back().percent == percent) {
      return;  // the same value again at the same place changes nothing
    }
    pending_.progress.push_back({pending_.rows.size(), percent});
    Post(false);
  };
  lastPost_ = std::chrono::steady_clock::now();
  pending_.rows.reserve(kFirstBatchRows);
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

void ScanRunner::AddRow(const TZipHeader& header) {
  ListRow& row = pending_.rows.emplace_back();
  FillListRow(row, header, scanner_.FCodePage);
  iconKey_.clear();
  AppendIconKeyText(iconKey_, header, scanner_.FCodePage);
  auto known = kindOfKey_.find(iconKey_);
  if (known == kindOfKey_.end()) {
    const QString folded = QString::fromUtf8(iconKey_.data(), static_cast<qsizetype>(iconKey_.size())).toCaseFolded();
    const auto kinds = static_cast<int>(kindOfFoldedKey_.size());
    const int kind = kindOfFoldedKey_.value(folded, kinds);
    if (kind == kinds) {
      kindOfFoldedKey_.insert(folded, kind);
      pending_.kindKeys.push_back(iconKey_);
    }
    known = kindOfKey_.emplace(iconKey_, kind).first;
  }
  row.picture = known->second;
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
  if (!force) {
    const bool first = !posted_ && pending_.rows.size() >= kFirstBatchRows;
    if (!first && std::chrono::steady_clock::now() - lastPost_ < kBatchAge) return;
    // The UI thread is busy with the last batch: go on scanning rather than wait for it.
    if (flow_->inFlight.load() > 0 && pending_.rows.size() < kMaxBatchRows) return;
  }
  if (pending_.empty() || scanner_.StopRequested()) return;
  {
    std::unique_lock lock(flow_->mutex);
    flow_->handled.wait(lock, [this] { return flow_->inFlight.load() == 0 || scanner_.StopRequested(); });
    if (scanner_.StopRequested()) return;
    ++flow_->inFlight;
  }
  lastPost_ = std::chrono::steady_clock::now();
  posted_ = true;
  auto batch = std::make_shared<ScanBatch>(std::move(pending_));
  const std::size_t handed = batch->rows.size();
  pending_ = ScanBatch{};
  // The next batch is likely as large as this one: room for it at once, not by doubling.
  pending_.rows.reserve(std::max(kFirstBatchRows, handed + handed / 2));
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
