// バージョン情報 from the menu: one information box with the program's version from its own
// version resource (this test program links it) and the archive last opened.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include <filesystem>

#include "support/tool_archives.h"
#include "ui/about_text.h"
#include "window_test_support.h"

namespace velmor {
namespace {

using test::BoxAnswerer;
using test::Q;

const QString kProductVersion = QStringLiteral(VELMOR_PROJECT_VERSION);
const QString kCopyright = QStringLiteral(VELMOR_COPYRIGHT_LINE);

TEST(WindowAbout, MenuShowsTheVersionAndTheArchive) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "Zip");
  const auto archive = test::MakeNumberedZip(dir / "Zip" / "a.ZIP", 1);
  struct Case {
    QStringList arguments;
    QString shownArchive;
  };
  const Case cases[] = {
      {{}, Q("なし")},
      {{Q(archive)}, Q(archive)},
  };
  for (const Case& c : cases) {
    auto window = test::MakeWindow(c.arguments);
    ASSERT_TRUE(test::WaitForScanEnd(*window));
    BoxAnswerer answerer;
    window->mnuAbout->trigger();
    ASSERT_EQ(answerer.seen().size(), 1u);
    const BoxAnswerer::Seen& box = answerer.seen()[0];
    EXPECT_EQ(box.caption, Q("バージョン情報"));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.text.toStdString(),
              ui::AboutText(Q("ミルトナ"), kProductVersion, window->FArchiveName, kCopyright).toStdString());
    EXPECT_TRUE(box.text.startsWith(Q("ミルトナ Version ") + kProductVersion + Q("\r\n")));
    EXPECT_TRUE(box.text.contains(Q("（現在開いているファイル = ") + c.shownArchive + Q("）\r\n")));
    EXPECT_TRUE(box.text.endsWith(Q("\r\n\r\n") + kCopyright + Q("\r\n")));
  }
}

// The box gets the lines with CR LF: a label draws them exactly as with LF alone.
TEST(WindowAbout, CarriageReturnsDrawNothing) {
  const QString text = ui::AboutText(Q("ミルトナ"), kProductVersion, Q("/tmp/a.zip"), kCopyright);
  auto draw = [](const QString& t) {
    QLabel label(t);
    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    return image;
  };
  QString lf = text;
  lf.replace(Q("\r\n"), Q("\n"));
  ASSERT_NE(lf, text);
  EXPECT_EQ(draw(text), draw(lf));
}

}  // namespace
}  // namespace velmor
