// The viewer behind HtmlHelpA on help files compiled by chmcmd from fixtures/, and on files
// that are no help file at all: missing, a FIFO, truncated, garbage.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "help/chm_file.h"
#include "help/help_popup.h"
#include "help/help_text_decoding.h"
#include "help/help_window.h"
#include "help/help_window_handles.h"
#include "help/html_help_api.h"
#include "help_fixture.h"
#include "../ui/window_test_support.h"

namespace velmor::help {
namespace {

using test::Q;

// A copy of the last error that owns its text, so it stays valid after the API's string has been
// freed.
struct ErrorReport {
  std::int32_t hr = 0;
  QString description;
};

// Asks through the API itself, as a calling program would. The size must be set before the call,
// and the description is copied before it is freed. A null description becomes an empty string, as
// after a success. Call it straight after the command in question, since a later success resets
// the error.
ErrorReport LastErrorReport() {
  HH_LAST_ERROR error{};
  error.cbStruct = kHhLastErrorSize;
  EXPECT_NE(HtmlHelpA(0, nullptr, HH_GET_LAST_ERROR, reinterpret_cast<std::uintptr_t>(&error)), 0u);
  ErrorReport report{error.hr, error.description ? QString::fromUtf16(error.description) : QString()};
  SysFreeString(error.description);
  return report;
}

// Compiles the fixture help afresh into a temporary folder for each test, so a test may rename or
// replace the file without harming the next one.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first because compiling the fixture runs chmcmd.
    VELMOR_REQUIRE_TOOL("chmcmd");
    chm_ = test::CompileFixtureHelp(folder_);
    file_ = chm_.string();
  }
  // Windows and pop-ups outlive the API call that opened them and are found again by later calls,
  // so they are closed here to keep one test's state out of the next. The events are then
  // processed so that the closing takes effect.
  void TearDown() override {
    if (HelpPopup* popup = HelpPopup::Current()) popup->close();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<HelpWindow*>(widget)) widget->close();
    QApplication::processEvents();
  }
  // Gives null when the widget behind the handle is not a help window, which the tests check
  // before using it.
  HelpWindow* Shown(HWND handle) { return qobject_cast<HelpWindow*>(WidgetOf(handle)); }

  test::TempDir folder_;
  std::filesystem::path chm_;
  // The path as a string, since HtmlHelpA takes a char pointer and topics are appended to it after
  // "::".
  std::string file_;
};

// Reads the file without a window, so a failure here points at the reading and not at the display.
TEST_F(ViewerTest, TheFileTellsItsPartsAsWritten) {
  auto opened = ChmFile::Open(file_);
  ASSERT_TRUE(opened);
  const ChmFile& file = *opened.value();
  EXPECT_EQ(file.DefaultTopic(), "/index.html");
  EXPECT_EQ(file.System().title, "Fixture Help");
  EXPECT_EQ(file.System().languageId, 0x0411u);
  EXPECT_EQ(file.TopicForContext(test::kIndexContext), "/index.html");
  EXPECT_EQ(file.TopicForContext(test::kSecondContext), "/second.html");
  // A number missing from the map gives an empty topic, not an error.
  EXPECT_EQ(file.TopicForContext(1), "");
  const auto contents = file.Contents();
  ASSERT_EQ(contents.size(), 2u);
  EXPECT_EQ(contents[1].depth, 1);
  // Contents keep the link as written, without the leading slash that topic paths carry.
  EXPECT_EQ(contents[1].local, "second.html");
  EXPECT_EQ(file.PopupText("/cshelp.txt", test::kNamedPopup), "A named pop-up\non two lines.");
}

TEST_F(ViewerTest, AFileReplacedByAFifoAfterItsCheckIsNeitherWaitedOnNorRead) {
  // The help file was checked as a regular file; before chmlib opens it, its name comes to
  // stand for a FIFO with no writer. The file checked is the one read, and nothing blocks.
  const std::filesystem::path moved = folder_ / "moved.chm";
  // Open runs this between its check and chmlib's opening. The rename has to come first: it frees
  // the name for the FIFO and keeps the real file's data alive under another name.
  const auto replaceByFifo = [&] {
    std::filesystem::rename(file_, moved);
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
  };
  // Shared with the thread, because a blocked thread outlives this test and may still set the
  // value later.
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> title = done->get_future();
  // Detached on purpose: joining a thread stuck on the FIFO would hang the whole run.
  std::thread([done, path = file_, replaceByFifo] {
    auto opened = ChmFile::Open(path, replaceByFifo);
    done->set_value(opened ? opened.value()->System().title : std::string("(not opened)"));
  }).detach();
  // Must stop the test on failure, since get() below would wait without limit.
  ASSERT_EQ(title.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "opening blocks";
  // The title can only come from the file that was checked, as the FIFO has no data to give.
  EXPECT_EQ(title.get(), "Fixture Help");
}

// Follows one window from its first opening through a click, a second call on the same file, an
// anchor and a topic that does not exist. The steps depend on each other, because the same window
// is reused throughout.
TEST_F(ViewerTest, TheDefaultTopicIsShownWithItsImageAndTheContents) {
  const HWND handle = HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0);
  ASSERT_NE(handle, 0u);
  HelpWindow* window = Shown(handle);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), Q("Fixture Help"));
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  EXPECT_TRUE(window->Browser->toPlainText().contains(Q("Fixture index")));
  EXPECT_TRUE(window->Browser->LoadedObjects().contains(Q("/pic.png")))
      << window->Browser->LoadedObjects().join(' ').toStdString();
  // The document keeps the image under its full chm address, so this shows that it was really
  // loaded and not just asked for.
  const QVariant image = window->Browser->document()->resource(QTextDocument::ImageResource, QUrl(Q("chm:///pic.png")));
  EXPECT_TRUE(image.isValid());
  ASSERT_EQ(window->Contents->topLevelItemCount(), 1);
  EXPECT_EQ(window->Contents->topLevelItem(0)->text(0), Q("Index"));
  ASSERT_EQ(window->Contents->topLevelItem(0)->childCount(), 1);
  // The contents carry no charset: the file's language (Japanese) says Shift-JIS.
  EXPECT_EQ(window->Contents->topLevelItem(0)->child(0)->text(0), Q("二番目の頁"));
  // A click in the contents shows its page, decoded from Shift-JIS.
  QTreeWidgetItem* second = window->Contents->topLevelItem(0)->child(0);
  // Emitting the signal stands in for the mouse click and reaches the same handler without needing
  // the item's position on screen.
  emit window->Contents->itemClicked(second, 0);
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_TRUE(window->Browser->toPlainText().contains(Q("二番目の頁"))) << window->Browser->toPlainText().toStdString();
  // The same file again: the same window, on the topic named after "::".
  const std::string named = file_ + "::/second.html";
  EXPECT_EQ(HtmlHelpA(0, named.c_str(), HH_DISPLAY_TOPIC, 0), handle);
  // Naming no topic leads back to the default one, even though the window was showing another
  // page.
  EXPECT_EQ(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0), handle);
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  // The topic is given without a leading slash and still found. The anchor goes to the browser's
  // address and is not part of the current topic.
  const std::string anchored = file_ + "::second.html#part";
  EXPECT_EQ(HtmlHelpA(0, anchored.c_str(), HH_DISPLAY_TOPIC, 0), handle);
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_EQ(window->Browser->source().fragment(), Q("part"));
  const std::string missingTopic = file_ + "::/missing.html";
  // A missing topic makes the call return 0 although the file itself opened well, and the error
  // names both topic and file.
  EXPECT_EQ(HtmlHelpA(0, missingTopic.c_str(), HH_DISPLAY_TOPIC, 0), 0u);
  EXPECT_EQ(LastErrorReport().description,
            Q("トピック \"/missing.html\" はヘルプ ファイル \"%1\" にありません。").arg(Q(chm_)));
}

TEST_F(ViewerTest, ALinkWithAnAnchorOpensTheOtherPage) {
  HelpWindow* window = Shown(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0));
  ASSERT_NE(window, nullptr);
  // Resolving against the current page first turns the relative link into a full address, as
  // following it from that page would.
  window->Browser->setSource(window->Browser->source().resolved(QUrl(Q("second.html#part"))));
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_EQ(window->Browser->source().fragment(), Q("part"));
  // Outside links are not followed inside the viewer.
  window->Browser->setSource(QUrl(Q("https://example.invalid/")));
  // The outside address must leave the page as it was.
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
}

// For this command the last argument is the context number itself, not a pointer to a record.
TEST_F(ViewerTest, ContextNumbersLeadToTheirTopicsAndAnUnknownOneIsDescribed) {
  HelpWindow* window = Shown(HtmlHelpA(0, file_.c_str(), HH_HELP_CONTEXT, test::kSecondContext));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_EQ(HtmlHelpA(0, file_.c_str(), HH_HELP_CONTEXT, 999), 0u);
  const ErrorReport report = LastErrorReport();
  EXPECT_EQ(report.hr, HH_E_CONTEXTIDDOESNTEXIT);
  EXPECT_EQ(report.description, Q("コンテキスト番号 999 はヘルプ ファイル \"%1\" にありません。").arg(Q(chm_)));
  // A success afterwards leaves no error behind.
  EXPECT_NE(HtmlHelpA(0, file_.c_str(), HH_HELP_CONTEXT, test::kIndexContext), 0u);
  EXPECT_EQ(LastErrorReport().hr, HH_S_OK);
}

TEST_F(ViewerTest, APopupTextIsShownAtItsPosition) {
  const std::string popupFile = file_ + "::/cshelp.txt";
  struct Case {
    std::uint32_t id;
    const char* text;
  };
  // The first pop-up is still open when the second is asked for, and Current() must then be the
  // new one, which the handle comparison checks.
  for (const Case& c :
       {Case{test::kIndexContext, "The index pop-up."}, Case{test::kNamedPopup, "A named pop-up\non two lines."}}) {
    HH_POPUP record;
    record.idString = c.id;
    // The position is expected back unchanged as the pop-up's top left corner.
    record.pt = {100, 200};
    const HWND handle =
        HtmlHelpA(0, popupFile.c_str(), HH_DISPLAY_TEXT_POPUP, reinterpret_cast<std::uintptr_t>(&record));
    ASSERT_NE(handle, 0u) << c.id;
    HelpPopup* popup = HelpPopup::Current();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(HandleOf(popup), handle);
    EXPECT_EQ(popup->text(), Q(c.text));
    EXPECT_EQ(popup->pos(), QPoint(100, 200));
    EXPECT_TRUE(popup->isVisible());
  }
  // A key or a click closes it.
  QPointer<HelpPopup> popup = HelpPopup::Current();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(popup, &key);
  QApplication::processEvents();
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
  HH_POPUP again;
  again.idString = test::kIndexContext;
  // A fresh pop-up is needed, as the key has already closed the one before.
  ASSERT_NE(HtmlHelpA(0, popupFile.c_str(), HH_DISPLAY_TEXT_POPUP, reinterpret_cast<std::uintptr_t>(&again)), 0u);
  popup = HelpPopup::Current();
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(popup, &click);
  QApplication::processEvents();
  EXPECT_TRUE(popup.isNull() || !popup->isVisible());
  // A number without a text.
  HH_POPUP record;
  record.idString = 12345;
  EXPECT_EQ(HtmlHelpA(0, popupFile.c_str(), HH_DISPLAY_TEXT_POPUP, reinterpret_cast<std::uintptr_t>(&record)), 0u);
  // Shares the error code of an unknown context number, since both are numbers that lead to
  // nothing.
  EXPECT_EQ(LastErrorReport().hr, HH_E_CONTEXTIDDOESNTEXIT);
}

// Covers two groups: paths that must be refused with an exact error, and damaged copies of a real
// help file for which surviving the attempt is enough.
TEST_F(ViewerTest, FilesThatAreNoHelpFileFailWithADescription) {
  const std::filesystem::path fifo = folder_ / "fifo.chm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const test::Bytes whole = test::ReadBytes(chm_);
  const std::filesystem::path truncated = folder_ / "truncated.chm";
  test::WriteBytes(truncated, test::Bytes(whole.begin(), whole.begin() + whole.size() / 3));
  const std::filesystem::path headerOnly = folder_ / "header.chm";
  // Keeps just the first 0x60 bytes, so whatever they refer to further on is absent.
  test::WriteBytes(headerOnly, test::Bytes(whole.begin(), whole.begin() + 0x60));
  test::Bytes scrambled = whole;
  // Changes every seventh byte after the first 0x60. XOR with a value other than zero alters each
  // byte it touches, so the damage is certain and the same for a given file.
  for (std::size_t i = 0x60; i < scrambled.size(); i += 7) scrambled[i] ^= 0xA5;
  const std::filesystem::path garbage = folder_ / "garbage.chm";
  test::WriteBytes(garbage, scrambled);
  const std::filesystem::path text = folder_ / "text.chm";
  test::WriteBytes(text, test::ToBytes("not a help file\n"));

  struct Case {
    std::filesystem::path path;
    // When false, hr and description are ignored, because the outcome depends on how chmlib takes
    // the damage.
    bool mustFail;
    std::int32_t hr;
    QString description;
  };
  const std::filesystem::path missing = folder_ / "missing.chm";
  const Case cases[] = {
      {missing, true, HH_E_FILENOTFOUND, Q("ヘルプ ファイル \"%1\" が見つかりません。").arg(Q(missing))},
      {fifo, true, HH_E_INVALIDHELPFILE,
       Q("\"%1\" は通常のファイルではないため、ヘルプ ファイルとして開けません。").arg(Q(fifo))},
      {folder_.path(), true, HH_E_INVALIDHELPFILE,
       Q("\"%1\" は通常のファイルではないため、ヘルプ ファイルとして開けません。").arg(Q(folder_.path()))},
      {text, true, HH_E_INVALIDHELPFILE,
       Q("ヘルプ ファイル \"%1\" を開けません。コンパイル済み HTML ヘルプ ファイルではないか、壊れています。")
           .arg(Q(text))},
      // Damaged files: whatever chmlib makes of them, no crash and no hang.
      {truncated, false, 0, {}},
      {headerOnly, false, 0, {}},
      {garbage, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::string path = c.path.string();
    // Each command on its own, on a worker, so that a blocking open fails the test instead of hanging it.
    for (unsigned command : {HH_DISPLAY_TOPIC, HH_HELP_CONTEXT}) {
      // If a damaged file does open, each object, the contents and a pop-up text are read as well,
      // so that damage deeper in the file is reached too. The results are deliberately not
      // compared.
      if (!c.mustFail) {
        HtmlHelpA(0, path.c_str(), command, test::kIndexContext);
        auto opened = ChmFile::Open(path);
        if (opened) {
          for (const std::string& object : opened.value()->Objects()) opened.value()->Read(object);
          opened.value()->Contents();
          opened.value()->PopupText("/cshelp.txt", test::kNamedPopup);
        }
        continue;
      }
      // A thread left behind if it blocks: the test then fails instead of hanging.
      auto opened = std::make_shared<std::promise<bool>>();
      std::future<bool> open = opened->get_future();
      // Opening is tried on a worker first, because the HtmlHelpA call below runs on the test's
      // own thread, where a block could not be timed out.
      std::thread([opened, path] { opened->set_value(ChmFile::Open(path).ok()); }).detach();
      ASSERT_EQ(open.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "opening blocks";
      EXPECT_FALSE(open.get());
      EXPECT_EQ(HtmlHelpA(0, path.c_str(), command, test::kIndexContext), 0u);
      // Read directly after the failing call, before another command can replace the error.
      const ErrorReport report = LastErrorReport();
      EXPECT_EQ(report.hr, c.hr);
      EXPECT_EQ(report.description, c.description);
    }
  }
}

// The search for the semicolon is bounded: in "&#00000065;" it sits exactly ten characters after
// the ampersand and still counts. Whatever is not recognised stays as written, such as &nbsp;, the
// number 0, or 0x110000, which lies just past the last Unicode code point. In "&&amp;" the first
// ampersand stays and the second starts the entity.
TEST(HelpTextDecoding, EntitiesAreReplacedOnlyWhenTheirNameEndsWithinTenCharacters) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a &amp; b &lt;&gt; &quot;&apos;", "a & b <> \"'"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&#00000065;", "A"},              // the ';' ten characters after the '&'
      {"&#000000065;", "&#000000065;"},  // eleven: no entity
      {"&nbsp; &#0; &#x110000; &#xZZ;", "&nbsp; &#0; &#x110000; &#xZZ;"},
      {"&&amp; & ;", "&& & ;"},
      {"&amp", "&amp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeEntities(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(HtmlHelpApi, InitializeHandsOutACookieAndRecordsAreChecked) {
  // Preset to a value that the call must overwrite, so an untouched cookie is noticed.
  std::uint32_t cookie = 0xFFFFFFFFu;
  EXPECT_NE(HtmlHelpA(0, nullptr, HH_INITIALIZE, reinterpret_cast<std::uintptr_t>(&cookie)), 0u);
  EXPECT_NE(cookie, 0xFFFFFFFFu);
  EXPECT_NE(cookie, 0u);
  HH_POPUP small;
  // Too small for the record. The error must concern the argument and not the file, which shows
  // that the size is checked before "x.chm" is looked for.
  small.cbStruct = 20;
  EXPECT_EQ(HtmlHelpA(0, "x.chm::/cshelp.txt", HH_DISPLAY_TEXT_POPUP, reinterpret_cast<std::uintptr_t>(&small)), 0u);
  HH_LAST_ERROR error{};
  error.cbStruct = kHhLastErrorSize;
  HtmlHelpA(0, nullptr, HH_GET_LAST_ERROR, reinterpret_cast<std::uintptr_t>(&error));
  EXPECT_EQ(error.hr, HH_E_INVALIDARG);
  SysFreeString(error.description);
  // An unknown command returns 0.
  EXPECT_EQ(HtmlHelpA(0, nullptr, 9999, 0), 0u);
}

}  // namespace
}  // namespace velmor::help
