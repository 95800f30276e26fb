#include "window_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>

#include "support/tool_archives.h"

namespace velmor::test {

std::unique_ptr<ui::TfrmVelmor> MakeWindow(const QStringList& arguments) {
  return std::make_unique<ui::TfrmVelmor>(QStringList{QStringLiteral("velmor")} + arguments);
}

bool WaitForScanEnd(ui::TfrmVelmor& window, int timeoutMs) {
  if (!window.FZipThread) return true;
  QSignalSpy ended(&window, &ui::TfrmVelmor::ScanEnded);
  return ended.wait(timeoutMs) || !window.FZipThread;
}

BoxAnswerer::BoxAnswerer(std::vector<QMessageBox::StandardButton> answers, QMessageBox::StandardButton otherwise)
    : answers_(std::move(answers)), otherwise_(otherwise) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
  timer_.start();
}

BoxAnswerer::~BoxAnswerer() { timer_.stop(); }

void BoxAnswerer::Answer() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  Seen seen{box->text(), box->icon(), box->standardButtons(), {}, {}};
  if (auto* ok = box->button(QMessageBox::Ok)) seen.okText = ok->text();
  if (auto* cancel = box->button(QMessageBox::Cancel)) seen.cancelText = cancel->text();
  const std::size_t index = seen_.size();
  seen_.push_back(seen);
  const QMessageBox::StandardButton answer = index < answers_.size() ? answers_[index] : otherwise_;
  QAbstractButton* button = box->button(answer);
  if (button == nullptr) button = box->button(QMessageBox::Ok);
  if (button != nullptr) button->click();
}

std::vector<std::string> BoxAnswerer::texts() const {
  std::vector<std::string> texts;
  for (const Seen& seen : seen_) texts.push_back(seen.text.toStdString());
  return texts;
}

std::filesystem::path MakeNumberedZip(const std::filesystem::path& path, int count, const std::string& prefix) {
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for i in range(int(sys.argv[2])):\n"
      "        z.writestr(zipfile.ZipInfo(sys.argv[3] + '%06d.txt' % i, (2001, 2, 3, 4, 5, 6)), 'x')\n";
  RunTool({"python3", "-c", script, path.string(), std::to_string(count), prefix});
  return path;
}

Unwritable::Unwritable(std::filesystem::path path) : path_(std::move(path)) {
  if (::geteuid() == 0) {
    // Root ignores permission bits, not the immutable attribute.
    immutable_ = Run({"chattr", "+i", path_.string()}).exitCode == 0;
    ok_ = immutable_;
  } else {
    ok_ = ::chmod(path_.c_str(), 0444) == 0;
  }
}

Unwritable::~Unwritable() {
  if (immutable_) Run({"chattr", "-i", path_.string()});
  ::chmod(path_.c_str(), 0644);
}

ProcessResult RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{VELMOR_CLI_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv);
}

}  // namespace velmor::test
