#pragma once
// What the window tests share: a window made with a command line, waiting for a scan's end,
// modal boxes answered from a timer (never left to hang), archives of many entries, read-only
// files as a user who cannot write them, and the command line as a witness.

#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "ui/frm_velmor.h"

namespace velmor::test {

// Texts and paths as the window takes them.
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
inline QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The window, built with `velmor` and `arguments` as its command line.
std::unique_ptr<ui::TfrmVelmor> MakeWindow(const QStringList& arguments = {});

// Runs the event loop until the window's scan has ended; false after `timeoutMs`.
bool WaitForScanEnd(ui::TfrmVelmor& window, int timeoutMs = 60000);

// Answers every modal message box while it lives: the answers in turn, then `otherwise`.
// Records each box's text, icon, buttons and caption, and the status text of the window behind it.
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
    QString caption;
    QString statusBehind;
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

// Runs `body` as a user who cannot write a read-only file. Root may write to any file
// (permission bits do not bind it, and the immutable attribute needs a capability that
// containers often lack), so as root the test program runs again as "nobody" with only the
// test `innerTest` (a DISABLED_ test that calls `body`), and the outcome is checked here; as any
// other user `body` runs in this process. Never skipped.
void RunAsUserWhoCannotWrite(const std::string& innerTest, const std::function<void()>& body);

// Makes the file read-only for the lifetime of the object.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::filesystem::path path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

 private:
  std::filesystem::path path_;
};

// velmor-cli with the arguments.
ProcessResult RunCli(const std::vector<std::string>& arguments);

}  // namespace velmor::test
