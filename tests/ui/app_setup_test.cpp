// The program's set-up: the window's font. ctest runs these under a C locale and again under a
// Japanese one, where Qt names the fonts in Japanese.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace velmor::test {
namespace {

// The proportional IPA Gothic, never its fixed-pitch sister: Latin letters of a name keep
// their natural widths. The font is one the project installs, so its absence is a failure.
TEST(ApplicationSetup, WindowFontIsTheProportionalJapaneseGothic) {
  // Qt names a font by the locale: its English or its Japanese family name.
  const auto isIpaPGothic = [](const QString& family) {
    return family == QStringLiteral("IPAPGothic") || family == QStringLiteral("IPA Pゴシック");
  };
  const QStringList installed = QFontDatabase::families();
  ASSERT_TRUE(std::any_of(installed.begin(), installed.end(), isIpaPGothic)) << "fonts-ipafont-gothic is not installed";
  const QFont font = QApplication::font();
  EXPECT_TRUE(isIpaPGothic(QFontInfo(font).family())) << QFontInfo(font).family().toStdString();
  EXPECT_FALSE(QFontInfo(font).fixedPitch());
  const QFontMetrics metrics(font);
  EXPECT_LT(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
}

}  // namespace
}  // namespace velmor::test
