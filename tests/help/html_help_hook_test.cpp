// The help hook's mapping of WinHelp commands to HtmlHelpA calls, against a stand-in that records
// every call (with the fields of the records it is handed) and answers as each case asks.

#include "help/html_help_hook.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "help/app_help.h"
#include "ui/window_texts.h"
#include "../ui/window_test_support.h"

namespace velmor::help {
namespace {

using test::BoxAnswerer;
using test::Q;

// Each test puts a Recorder in place of the HtmlHelp function of a THTMLHelp, sends it WinHelp
// commands and compares the calls recorded, in order, with the expected ones built by Init, Plain,
// Popup and LastError. The table test drives HelpHook directly, while the later tests go through
// HelpCommand of the one TApplicationHelp to check how hooks are installed and removed. That
// object is shared by the tests, so the fixture sets its title, help file and program name before
// each test and clears the file, the name and OnHelp afterwards.
struct Call {
  HWND owner = 0;
  std::string file;  // "" for no file
  unsigned command = 0;
  std::uintptr_t data = 0;  // for records: 0
  // HH_POPUP's fields when the command is HH_DISPLAY_TEXT_POPUP.
  std::int32_t size = 0;
  std::uint32_t id = 0;
  std::int32_t x = 0, y = 0, foreground = 0, background = 0;
  std::int32_t margins[4] = {};
  // Compares all the fields, so for commands other than the pop-up the pop-up fields must still
  // hold the values the expected call has, mostly their zero defaults.
  bool operator==(const Call& o) const {
    return owner == o.owner && file == o.file && command == o.command && data == o.data && size == o.size &&
           id == o.id && x == o.x && y == o.y && foreground == o.foreground && background == o.background &&
           std::equal(std::begin(margins), std::end(margins), std::begin(o.margins));
  }
};

// GoogleTest prints the recorded and expected calls through this when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Call& c) {
  out << "{owner " << c.owner << ", \"" << c.file << "\", command " << c.command << ", data " << c.data;
  if (c.command == HH_DISPLAY_TEXT_POPUP)
    out << ", size " << c.size << ", id " << c.id << ", pt (" << c.x << "," << c.y << "), colours " << c.foreground
        << "/" << c.background << ", margins " << c.margins[0] << "," << c.margins[1] << "," << c.margins[2] << ","
        << c.margins[3];
  return out << "}";
}

// The stand-in of HtmlHelpA: records, and answers from its settings.
struct Recorder {
  // In the order received; the tests compare the whole list, so an extra or missing call fails as
  // well as a wrong one.
  std::vector<Call> calls;
  bool initializeLeavesCookie = false;  // leaves the cookie at -1
  // Any value but 0 counts as shown. With 0 the hook goes on to the text pop-up or to asking for
  // the last error.
  HWND displayResult = 7;               // what HH_DISPLAY_TOPIC and HH_HELP_CONTEXT return
  std::int32_t errorCode = HH_E_FILENOTFOUND;
  std::u16string errorText = u"ヘルプ ファイルが見つかりません。";

  // The function returned keeps a pointer to this Recorder, so the Recorder has to outlive every
  // hook that may still call it. The tests declare it before the hook.
  HtmlHelpFunction Function() {
    return [this](HWND owner, const char* file, unsigned command, std::uintptr_t data) -> HWND {
      Call call{owner, file == nullptr ? std::string() : std::string(file), command, data};
      switch (command) {
        case HH_INITIALIZE:
          // The data is an address that no expected call could name, so 0 is recorded in its
          // place.
          call.data = 0;
          // Here data points to the hook's cookie. Any value but -1 written to it keeps the hook
          // from initializing again at its next command.
          if (!initializeLeavesCookie) *reinterpret_cast<std::uint32_t*>(data) = 1234;
          calls.push_back(call);
          return 1;
        case HH_DISPLAY_TEXT_POPUP: {
          // The record belongs to the caller and is sure to exist only during this call, so its
          // fields are copied now instead of keeping the pointer.
          const auto* popup = reinterpret_cast<const HH_POPUP*>(data);
          call.data = 0;
          call.size = popup->cbStruct;
          call.id = popup->idString;
          call.x = popup->pt.x;
          call.y = popup->pt.y;
          call.foreground = popup->clrForeground;
          call.background = popup->clrBackground;
          const RECT& m = popup->rcMargins;
          std::int32_t margins[4] = {m.left, m.top, m.right, m.bottom};
          std::copy(std::begin(margins), std::end(margins), call.margins);
          calls.push_back(call);
          return 9;
        }
        case HH_GET_LAST_ERROR: {
          auto* error = reinterpret_cast<HH_LAST_ERROR*>(data);
          call.data = 0;
          // The size is the caller's to fill in before the call; LastError() expects it to be 12.
          call.size = error->cbStruct;
          error->hr = errorCode;
          // A new string for each request, since by the HTML Help convention the caller frees the
          // description it receives.
          error->description = SysAllocString(errorText.c_str());
          calls.push_back(call);
          return 1;
        }
        // Reached by HH_DISPLAY_TOPIC and HH_HELP_CONTEXT, whose data is a plain number and is
        // recorded as it came.
        default:
          calls.push_back(call);
          return displayResult;
      }
    };
  }
};

constexpr const char* kExe = "/opt/velmor/velmor";
// What the hook is expected to make of kExe while the application names no help file: the same
// path with .chm added.
constexpr const char* kChm = "/opt/velmor/velmor.chm";
constexpr const char* kPopupFile = "/opt/velmor/velmor.chm::/cshelp.txt";

Call Init() { return {0, "", HH_INITIALIZE, 0}; }
Call Plain(const char* file, unsigned command, std::uintptr_t data) { return {0, file, command, data}; }
// The text pop-up expected for a context the help file does not know, at the position last set or
// at 0,0 when none was.
Call Popup(std::uint32_t id, std::int32_t x, std::int32_t y) {
  Call c{0, kPopupFile, HH_DISPLAY_TEXT_POPUP, 0};
  c.size = 52;
  c.id = id;
  c.x = x;
  c.y = y;
  // To HTML Help, -1 in a colour or a margin means its default.
  c.foreground = c.background = -1;
  for (auto& m : c.margins) m = -1;
  return c;
}
Call LastError() {
  Call c{0, "", HH_GET_LAST_ERROR, 0};
  c.size = 12;
  return c;
}

struct Request {
  std::uint16_t command;
  std::int32_t data;
};

// The requests of a case go to one hook in order, so what one leaves behind, such as the cookie or
// the pop-up position, is there for the next.
struct Case {
  const char* what;
  std::vector<Request> requests;
  std::vector<Call> expected;
  const char* helpFile = "";  // the application's help file
  bool initializeLeavesCookie = false;
  HWND displayResult = 7;
  // True means the hook left the command alone, and the application should pass it on to the
  // platform's help.
  bool expectCallHelp = false;  // CallHelp after the last request
  int expectedBoxes = 0;
};

// Puts x in the low half and y in the high half, as HELP_SETPOPUP_POS takes them: Pack(100, 200)
// is 200 * 65536 + 100 = 13107300. The mask keeps the sign bits of a negative x out of y, and
// shifting as unsigned avoids shifting a negative number.
std::int32_t Pack(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF));
}

class HelpHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TApplicationHelp& application = TApplicationHelp::Instance();
    application.Title = Q(ui::kApplicationTitle);
    application.HelpFile.clear();
    // Without this the default help file would follow the name of the test program, and kChm would
    // not match.
    application.ExeNameOverride = QString::fromUtf8(kExe);
  }
  void TearDown() override {
    TApplicationHelp& application = TApplicationHelp::Instance();
    application.HelpFile.clear();
    application.ExeNameOverride.clear();
    // A hook left installed would otherwise be run by the next test that calls HelpCommand.
    application.OnHelp = nullptr;
  }
};

TEST_F(HelpHookTest, MapsEachCommandToItsHtmlHelpCalls) {
  const Case cases[] = {
      {"init once, then the contents",
       {{HELP_CONTENTS, 0}, {HELP_CONTENTS, 0}},
       {Init(), Plain(kChm, HH_DISPLAY_TOPIC, 0), Plain(kChm, HH_DISPLAY_TOPIC, 0)}},
      {"init again while the cookie stays -1", {{HELP_QUIT, 0}, {HELP_QUIT, 0}}, {Init(), Init()}, "", true},
      {"HELP_CONTEXT", {{HELP_CONTEXT, 100}}, {Init(), Plain(kChm, HH_HELP_CONTEXT, 100)}},
      {"HELP_FINDER", {{HELP_FINDER, 55}}, {Init(), Plain(kChm, HH_DISPLAY_TOPIC, 0)}},
      {"the application's .CHM",
       {{HELP_CONTEXT, 5}},
       {Init(), Plain("/h/Other.CHM", HH_HELP_CONTEXT, 5)},
       "/h/Other.CHM"},
      {"the application's .Chm",
       {{HELP_CONTENTS, 0}},
       {Init(), Plain("/h/o.x/Other.Chm", HH_DISPLAY_TOPIC, 0)},
       "/h/o.x/Other.Chm"},
      {"a WinHelp file is not served", {{HELP_CONTENTS, 0}}, {Init()}, "/h/velmor.hlp", false, 7, true},
      {"a .chm folder with a file without extension",
       {{HELP_CONTENTS, 0}},
       {Init()},
       "/h/x.chm/velmor",
       false,
       7,
       true},
      {"pop-up of a known context: no text pop-up",
       {{HELP_CONTEXTPOPUP, 200}},
       {Init(), Plain(kChm, HH_HELP_CONTEXT, 200)}},
      {"pop-up of an unknown context: the text at the stored position",
       {{HELP_CONTEXTPOPUP, 300}},
       {Init(), Plain(kChm, HH_HELP_CONTEXT, 300), Popup(300, 0, 0)},
       "",
       false,
       0},
      {"HELP_SETPOPUP_POS (100,200), then a text pop-up there",
       {{HELP_SETPOPUP_POS, Pack(100, 200)}, {HELP_CONTEXTPOPUP, 42}},
       {Init(), Plain(kChm, HH_HELP_CONTEXT, 42), Popup(42, 100, 200)},
       "",
       false,
       0},
      {"-1 packed in a half is 65535",
       {{HELP_SETPOPUP_POS, Pack(-1, -1)}, {HELP_CONTEXTPOPUP, 1}},
       {Init(), Plain(kChm, HH_HELP_CONTEXT, 1), Popup(1, 65535, 65535)},
       "",
       false,
       0},
      {"HELP_QUIT", {{HELP_QUIT, 0}}, {Init()}},
      {"an unknown command", {{0x0105, 7}}, {Init()}},
      {"a failed HELP_CONTENTS reports the error",
       {{HELP_CONTENTS, 0}},
       {Init(), Plain(kChm, HH_DISPLAY_TOPIC, 0), LastError()},
       "",
       false,
       0,
       false,
       1},
      {"a failed HELP_CONTEXT reports the error",
       {{HELP_CONTEXT, 9}},
       {Init(), Plain(kChm, HH_HELP_CONTEXT, 9), LastError()},
       "",
       false,
       0,
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TApplicationHelp::Instance().HelpFile = QString::fromUtf8(c.helpFile);
    Recorder recorder;
    recorder.initializeLeavesCookie = c.initializeLeavesCookie;
    recorder.displayResult = c.displayResult;
    // A new hook for each case, with no cookie and no position yet; that is why each expected list
    // starts with Init().
    THTMLHelp hook(nullptr);
    hook.HtmlHelp = recorder.Function();
    // Made before the first request, because a failed display opens a message box that has to be
    // answered for the test to go on.
    BoxAnswerer boxes;
    bool callHelp = true;
    for (const Request& request : c.requests) {
      // Set again before each request, so that the value checked after the loop comes from the
      // last one alone.
      callHelp = true;
      EXPECT_FALSE(hook.HelpHook(request.command, request.data, callHelp));
    }
    EXPECT_EQ(recorder.calls, c.expected);
    EXPECT_EQ(callHelp, c.expectCallHelp);
    EXPECT_EQ(static_cast<int>(boxes.seen().size()), c.expectedBoxes);
  }
}

TEST_F(HelpHookTest, TheErrorBoxShowsHtmlHelpsDescriptionCaptionedWithTheApplicationTitle) {
  Recorder recorder;
  recorder.displayResult = 0;
  recorder.errorText = u"ヘルプ ファイル \"x\" が見つかりません。";
  THTMLHelp hook(nullptr);
  hook.HtmlHelp = recorder.Function();
  BoxAnswerer boxes;
  bool callHelp = true;
  hook.HelpHook(HELP_CONTENTS, 0, callHelp);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, QString::fromStdU16String(recorder.errorText));
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(boxes.seen()[0].caption, Q("ミルトナ"));
  // A failure code without a description, or a success code, shows nothing.
  recorder.errorText.clear();
  recorder.errorCode = 0;
  // The display still fails, so the hook asks for the error once more; a count that stays at 1
  // shows that no second box came up.
  hook.HelpHook(HELP_CONTENTS, 0, callHelp);
  EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST_F(HelpHookTest, LoadedInstallsTheHookOnlyWithAutoInstallAndTheApplicationRunsIt) {
  TApplicationHelp& application = TApplicationHelp::Instance();
  int platformCalls = 0;
  // The lambda refers to a local counter, so it is taken out again before the test returns.
  application.PlatformHelp = [&](std::uint16_t, std::int32_t) { ++platformCalls; };
  {
    // The block ends the life of both components while the test still runs, so that the removal of
    // the hook can be checked after it.
    Recorder recorder;
    THTMLHelp off(nullptr);
    off.AutoInstall = false;
    off.Loaded();
    EXPECT_FALSE(application.OnHelp);
    application.HelpCommand(HELP_CONTENTS, 0);
    EXPECT_EQ(platformCalls, 1);

    THTMLHelp on(nullptr);
    on.HtmlHelp = recorder.Function();
    on.Loaded();
    // The hook has cleared its callHelp flag, so the platform counter below stays at 1.
    EXPECT_FALSE(application.HelpCommand(HELP_CONTENTS, 0));
    EXPECT_EQ(platformCalls, 1);  // the hook served it
    EXPECT_EQ(recorder.calls, (std::vector<Call>{Init(), Plain(kChm, HH_DISPLAY_TOPIC, 0)}));
    // A help file the hook leaves alone goes on to the platform's handling.
    application.HelpFile = QStringLiteral("/h/velmor.hlp");
    application.HelpCommand(HELP_CONTENTS, 0);
    EXPECT_EQ(platformCalls, 2);
  }
  // The hook is gone with its component.
  EXPECT_FALSE(application.OnHelp);
  application.PlatformHelp = nullptr;
}

// Guards the removal on destruction: a component may clear OnHelp only while the hook there is its
// own.
TEST_F(HelpHookTest, AComponentGoingAwayLeavesALaterComponentsHookInstalled) {
  Recorder recorder;
  auto first = std::make_unique<THTMLHelp>(nullptr);
  first->Loaded();
  THTMLHelp second(nullptr);
  second.HtmlHelp = recorder.Function();
  second.Loaded();
  first.reset();
  ASSERT_TRUE(TApplicationHelp::Instance().OnHelp);
  TApplicationHelp::Instance().HelpCommand(HELP_CONTENTS, 0);
  // Only the second component calls the recorder, so these calls prove that its hook is the one
  // that ran.
  EXPECT_EQ(recorder.calls, (std::vector<Call>{Init(), Plain(kChm, HH_DISPLAY_TOPIC, 0)}));
}

TEST(HelpFileName, ExtensionsAfterTheLastSeparatorOnly) {
  EXPECT_TRUE(HasChmExtension(QStringLiteral("a/b.chm")));
  EXPECT_TRUE(HasChmExtension(QStringLiteral("a\\b.cHm")));
  EXPECT_FALSE(HasChmExtension(QStringLiteral("a.chm/b")));
  EXPECT_FALSE(HasChmExtension(QStringLiteral("a/b.chmx")));
  EXPECT_FALSE(HasChmExtension(QStringLiteral("a/bchm")));
  // A full-width letter is no ASCII letter, whatever it looks like.
  EXPECT_FALSE(HasChmExtension(QString::fromUtf8("a/b.ｃhm")));
  // The dot in "v.1" belongs to a folder, so the extension is added to the name and nothing is cut
  // off.
  EXPECT_EQ(ChangeFileExt(QStringLiteral("/opt/v.1/velmor"), QStringLiteral(".chm")),
            QStringLiteral("/opt/v.1/velmor.chm"));
  EXPECT_EQ(ChangeFileExt(QStringLiteral("/opt/velmor.bin"), QStringLiteral(".chm")),
            QStringLiteral("/opt/velmor.chm"));
}

}  // namespace
}  // namespace velmor::help
