// The window on a large archive, offscreen: the time until the scan has ended (ZipTerminate), the
// longest stall of the UI thread meanwhile, a header-click sort of every row by each column, and the
// change command on every row; each beside velmor-cli doing the same work on the same file in this run.
//
// Usage: velmor-window-bench VELMOR_CLI ARCHIVE [RUNS]
// The archive is copied twice into a temporary folder: the change commands write into the copies.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/app_setup.h"
#include "ui/frm_velmor.h"

namespace {

using velmor::ui::TfrmVelmor;

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Wall time of one velmor-cli run with its output thrown away; exits the bench when it fails.
double TimeCli(const QString& cli, const QStringList& arguments) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  process.start(cli, arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "velmor-cli %s failed: %s\n", qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
    std::exit(1);
  }
  return Milliseconds(timer);
}

// A timer on the UI thread that asks to run every `kTick` and notes how late it comes: the longest
// time the thread was busy elsewhere, as a user would feel it.
class StallMeter : public QObject {
 public:
  static constexpr int kTickMs = 5;
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      const double late = Milliseconds(since_) - kTickMs;
      if (late > longest_) {
        longest_ = late;
        longestEndedAt_ = Milliseconds(started_);
      }
      since_.start();
    });
  }
  void Start() {
    longest_ = 0;
    longestEndedAt_ = 0;
    started_.start();
    since_.start();
    timer_.start();
  }
  double Stop() {
    timer_.stop();
    return longest_;
  }
  // When the longest stall ended, in ms from Start().
  double LongestEndedAt() const { return longestEndedAt_; }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  QElapsedTimer started_;
  double longest_ = 0;
  double longestEndedAt_ = 0;
};

// Clicks the default (OK) button of the next modal message box, once it shows.
void AnswerNextBoxWithOk() {
  auto* poll = new QTimer;
  poll->setInterval(1);
  QObject::connect(poll, &QTimer::timeout, poll, [poll] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      (ok != nullptr ? ok : box->defaultButton())->click();
    }
  });
  poll->start();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Figures {
  double scanMs = 0;
  double stallMs = 0;
  double stallEndedAtMs = 0;
  double sortMs[3] = {0, 0, 0};
  double changeMs = 0;
  int rows = 0;
};

Figures MeasureWindow(const QString& archive, const QString& changeCopy) {
  Figures figures;
  StallMeter stalls;
  {
    TfrmVelmor window({QApplication::applicationFilePath()});
    window.show();
    QApplication::processEvents();

    QEventLoop ended;
    QObject::connect(&window, &TfrmVelmor::ScanEnded, &ended, &QEventLoop::quit);
    QElapsedTimer timer;
    stalls.Start();
    timer.start();
    window.OpenArchive(archive);
    ended.exec();
    figures.scanMs = Milliseconds(timer);
    figures.stallMs = stalls.Stop();
    figures.stallEndedAtMs = stalls.LongestEndedAt();
    figures.rows = window.ListView1->model()->rowCount();

    // What a click on a header does: the list's header reports the section clicked.
    QHeaderView* header = window.ListView1->horizontalHeader();
    for (int column = 0; column < 3; ++column) {
      timer.start();
      emit header->sectionClicked(column);
      QApplication::processEvents();  // the repaint the user waits for
      figures.sortMs[column] = Milliseconds(timer);
    }
  }
  {
    TfrmVelmor window({QApplication::applicationFilePath()});
    window.show();
    QEventLoop ended;
    QObject::connect(&window, &TfrmVelmor::ScanEnded, &ended, &QEventLoop::quit);
    window.OpenArchive(changeCopy);
    ended.exec();
    window.actSelect->trigger();
    AnswerNextBoxWithOk();
    QElapsedTimer timer;
    timer.start();
    window.actChange->trigger();
    QApplication::processEvents();
    figures.changeMs = Milliseconds(timer);
  }
  // A change the confirmation did not let through would time nothing.
  if (ReadAll(changeCopy) == ReadAll(archive)) {
    std::fprintf(stderr, "the change command wrote nothing into %s\n", qPrintable(changeCopy));
    std::exit(1);
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  velmor::ui::SetUpApplication(app);  // theme icons, translations and font, as the program has them
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s VELMOR_CLI ARCHIVE [RUNS]\n", argv[0]);
    return 2;
  }
  const QString cli = QString::fromLocal8Bit(argv[1]);
  const QString source = QString::fromLocal8Bit(argv[2]);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  QTemporaryDir work;
  const QString windowCopy = work.filePath("window.zip");
  const QString cliCopy = work.filePath("cli.zip");
  if (!QFile::copy(source, windowCopy) || !QFile::copy(source, cliCopy)) {
    std::fprintf(stderr, "cannot copy %s into %s\n", qPrintable(source), qPrintable(work.path()));
    return 1;
  }

  std::printf("%s, %d runs, best of each (ms)\n", qPrintable(QDir::toNativeSeparators(source)), runs);
  std::printf("%-5s %10s %10s %10s %10s %10s %10s | %10s %10s\n", "run", "scan", "stall", "sort name", "sort size",
              "sort time", "change", "cli list", "cli set");
  Figures best;
  double bestList = 1e18, bestSet = 1e18;
  best.scanMs = best.stallMs = best.changeMs = 1e18;
  std::fill(std::begin(best.sortMs), std::end(best.sortMs), 1e18);
  for (int run = 1; run <= runs; ++run) {
    const double list = TimeCli(cli, {"list", source});
    const Figures f = MeasureWindow(source, windowCopy);
    const double set = TimeCli(cli, {"set-time", "--time", "2010/05/01 12:34:57", "--all", cliCopy});
    std::printf(
        "%-5d %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f | %10.1f %10.1f   (%d rows; longest stall ended %.0f ms in)\n",
        run, f.scanMs, f.stallMs, f.sortMs[0], f.sortMs[1], f.sortMs[2], f.changeMs, list, set, f.rows,
        f.stallEndedAtMs);
    best.scanMs = std::min(best.scanMs, f.scanMs);
    best.stallMs = std::min(best.stallMs, f.stallMs);
    for (int c = 0; c < 3; ++c) best.sortMs[c] = std::min(best.sortMs[c], f.sortMs[c]);
    best.changeMs = std::min(best.changeMs, f.changeMs);
    bestList = std::min(bestList, list);
    bestSet = std::min(bestSet, set);
  }
  std::printf("%-5s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f | %10.1f %10.1f\n", "best", best.scanMs, best.stallMs,
              best.sortMs[0], best.sortMs[1], best.sortMs[2], best.changeMs, bestList, bestSet);
  std::printf(
      "listing in the window / velmor-cli list: %.2fx; change in the window / velmor-cli set-time --all: %.2fx\n",
      best.scanMs / bestList, best.changeMs / bestSet);
  return 0;
}
