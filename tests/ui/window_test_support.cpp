/*
 * Drives the window from outside: builds it with a command line, runs the event loop until its
 * scan ends, and presses the buttons of message boxes from a timer. The timer is needed because a
 * modal box holds the test's own code in a nested event loop, where timers still fire. Archives,
 * the switch to another user and the command line go through child processes, so python3 and, for
 * root, setpriv have to be installed.
 */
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
  // Without this the spy would wait the full time for a signal that has already been sent.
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
  Seen seen{box->text(), box->icon(), box->standardButtons(), {}, {}, box->windowTitle(), {}};
  if (auto* ok = box->button(QMessageBox::Ok)) seen.okText = ok->text();
  if (auto* cancel = box->button(QMessageBox::Cancel)) seen.cancelText = cancel->text();
  if (auto* window = qobject_cast<ui::TfrmVelmor*>(box->parentWidget())) seen.statusBehind = window->StatusText();
  // The number of boxes seen so far picks the answer: with answers {Cancel} the first box finds
  // index 0 and gets Cancel, the second finds index 1 and gets otherwise_.
  const std::size_t index = seen_.size();
  // Recorded before the click, since the click closes the box and lets the waiting code go on.
  seen_.push_back(seen);
  const QMessageBox::StandardButton answer = index < answers_.size() ? answers_[index] : otherwise_;
  QAbstractButton* button = box->button(answer);
  // A box that lacks the chosen button is closed with OK instead of being left open.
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

void RunAsUserWhoCannotWrite(const std::string& innerTest, const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  constexpr const char* kNobody = "65534";
  // Resolved in this process, because in the child /proc/self would at first mean setpriv.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ProcessResult run =
      Run({"setpriv", std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody, "--clear-groups", "--",
           self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + innerTest});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The inner test must have run, not been filtered away or skipped.
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test."), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;
}

ReadOnlyFile::ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
  EXPECT_EQ(::chmod(path_.c_str(), 0444), 0);
}

ReadOnlyFile::~ReadOnlyFile() { ::chmod(path_.c_str(), 0644); }

ProcessResult RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{VELMOR_CLI_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv, {}, {}, kJapanese);
}

}  // namespace velmor::test
