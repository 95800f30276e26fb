#pragma once
// What the window tests share: a window made with a command line, waiting for a scan's end,
// modal boxes answered from a timer (never left to hang), archives of many entries, files
// that even root cannot open for writing, and the command line as a witness.

#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "ui/frm_velmor.h"

namespace velmor::test {

// The window, built with `velmor` and `arguments` as its command line.
std::unique_ptr<ui::TfrmVelmor> MakeWindow(const QStringList& arguments = {});

// Runs the event loop until the window's scan has ended; false after `timeoutMs`.
bool WaitForScanEnd(ui::TfrmVelmor& window, int timeoutMs = 60000);

// Answers every modal message box while it lives: the answers in turn, then `otherwise`.
// Records each box's text and icon.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::vector<QMessageBox::StandardButton> answers = {},
                       QMessageBox::StandardButton otherwise = QMessageBox::Ok);
  ~BoxAnswerer();

  struct Seen {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString okText;
    QString cancelText;
  };
  const std::vector<Seen>& seen() const { return seen_; }
  std::vector<std::string> texts() const;

 private:
  void Answer();
  std::vector<QMessageBox::StandardButton> answers_;
  QMessageBox::StandardButton otherwise_;
  std::vector<Seen> seen_;
  QTimer timer_;
};

// A ZIP (Python's zipfile) of `count` entries named with `prefix` and a number, stored,
// dated 2001-02-03 04:05:06.
std::filesystem::path MakeNumberedZip(const std::filesystem::path& path, int count, const std::string& prefix = "f");

// Makes a file that cannot be opened for writing, also by root (which ignores permission
// bits): immutable through chattr when running as root, else read-only. Undone on
// destruction.
class Unwritable {
 public:
  explicit Unwritable(std::filesystem::path path);
  ~Unwritable();
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;
  bool ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  bool immutable_ = false;
  bool ok_ = false;
};

// velmor-cli with the arguments.
ProcessResult RunCli(const std::vector<std::string>& arguments);

}  // namespace velmor::test
