// HtmlHelpA served by the program's own viewer. Each call opens the help file anew (it is small)
// so that a file removed or replaced since the last call is seen as it is now; the window of a
// file stays and shows the new reading.

#include "help/html_help_api.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstring>
#include <memory>
#include <string>

#include "help/chm_file.h"
#include "help/help_popup.h"
#include "help/help_text_decoding.h"
#include "help/help_texts.h"
#include "help/help_window.h"
#include "help/help_window_handles.h"
#include "help/utf8_text.h"

namespace velmor::help {

namespace {

// Outcome of the latest command other than HH_GET_LAST_ERROR; a negative hr marks a failure, and
// only then is the description handed out.
struct LastError {
  std::int32_t hr = HH_S_OK;
  QString description;
};

// One record shared by the whole process, with no lock around it, so a failure must be fetched
// before the next command resets it.
LastError& Last() {
  static LastError last;
  return last;
}

HWND Fail(std::int32_t hr, const QString& description) {
  Last() = {hr, description};
  return 0;
}

// "file.chm::/topic.html#part" as the file's path and the object after "::" with its anchor
// ("/topic.html#part"; empty without "::").
struct FileArgument {
  std::string path;
  std::string object;
};
// Splits at the first "::". For "a.chm::/t.html#p" the path is "a.chm" and the local part
// "/t.html#p"; the "#p" found at index 7 is appended to what ObjectPath returns. A null argument
// gives an empty path.
FileArgument SplitFile(const char* file) {
  const std::string text = file == nullptr ? std::string() : std::string(file);
  const std::size_t inside = text.find("::");
  if (inside == std::string::npos) return {text, {}};
  const std::string local = text.substr(inside + 2);
  const std::size_t anchor = local.find('#');
  return {text.substr(0, inside),
          ChmFile::ObjectPath(local) + (anchor == std::string::npos ? std::string() : local.substr(anchor))};
}

// Records the failure itself, so callers that get nullptr just return 0; another Fail would
// overwrite the reason. Missing and unreadable files share a code and differ only in the
// description.
std::shared_ptr<const ChmFile> OpenOrFail(const std::string& path) {
  const QString shown = QString::fromStdString(path);
  auto opened = ChmFile::Open(path);
  if (opened) return std::shared_ptr<const ChmFile>(std::move(opened.value()));
  switch (opened.error().error) {
    case ChmOpenError::Missing:
      Fail(HH_E_FILENOTFOUND, Text(kFileMissingText).arg(shown));
      break;
    case ChmOpenError::NotRegular:
      Fail(HH_E_INVALIDHELPFILE, Text(kFileNotRegularText).arg(shown));
      break;
    case ChmOpenError::Unreadable:
      Fail(HH_E_FILENOTFOUND, Text(kFileUnreadableText).arg(shown));
      break;
    case ChmOpenError::NotChm:
      Fail(HH_E_INVALIDHELPFILE, Text(kFileNotChmText).arg(shown));
      break;
  }
  return nullptr;
}

HWND ShowTopic(const std::shared_ptr<const ChmFile>& file, const std::string& object) {
  // Checked before ForFile, so an unknown page neither creates a window nor alters an open one.
  // Both names go into one arg call, which keeps a "%1" inside the topic's name from being taken
  // for a placeholder.
  if (!file->Has(ChmFile::ObjectPath(object)))
    return Fail(HH_E_TOPICNOTFOUND,
                Text(kTopicMissingText).arg(QString::fromStdString(object), QString::fromStdString(file->path())));
  HelpWindow* window = HelpWindow::ForFile(file);
  window->ShowTopic(object);
  return HandleOf(window);
}

HWND DisplayTopic(const char* fileArgument) {
  const FileArgument argument = SplitFile(fileArgument);
  const auto file = OpenOrFail(argument.path);
  if (!file) return 0;
  const std::string topic = argument.object.empty() ? file->DefaultTopic() : argument.object;
  if (topic.empty())
    return Fail(HH_E_TOPICNOTFOUND, Text(kNoDefaultTopicText).arg(QString::fromStdString(file->path())));
  return ShowTopic(file, topic);
}

// An object after "::" is ignored here, since the number picks the page. A file without a map and
// a number without a topic give different codes.
HWND HelpContext(const char* fileArgument, std::uint32_t number) {
  const FileArgument argument = SplitFile(fileArgument);
  const auto file = OpenOrFail(argument.path);
  if (!file) return 0;
  const QString shown = QString::fromStdString(file->path());
  if (!file->HasContextMap()) return Fail(HH_E_NOCONTEXTIDS, Text(kNoContextMapText).arg(shown));
  const std::string topic = file->TopicForContext(number);
  if (topic.empty()) return Fail(HH_E_CONTEXTIDDOESNTEXIT, Text(kUnknownContextText).arg(number).arg(shown));
  return ShowTopic(file, topic);
}

HWND TextPopup(HWND owner, const char* fileArgument, const HH_POPUP* record) {
  // Compared with 52, not sizeof(HH_POPUP): the pointer fields make our struct larger on 64-bit
  // platforms, while callers fill in the published size.
  if (record == nullptr || record->cbStruct < kHhPopupSize)
    return Fail(HH_E_INVALIDARG, Text(kBadArgumentText).arg(HH_DISPLAY_TEXT_POPUP));
  QString text;
  if (record->idString == 0) {
    // No number: the record's own text.
    if (record->pszText == nullptr) return Fail(HH_E_INVALIDARG, Text(kBadArgumentText).arg(HH_DISPLAY_TEXT_POPUP));
    text = QString::fromUtf8(record->pszText);
  } else {
    const FileArgument argument = SplitFile(fileArgument);
    const auto file = OpenOrFail(argument.path);
    if (!file) return 0;
    const std::string object = argument.object.empty() ? std::string("/cshelp.txt") : argument.object;
    const auto found = file->PopupText(object, record->idString);
    if (!found)
      return Fail(HH_E_CONTEXTIDDOESNTEXIT, Text(kPopupMissingText)
                                                .arg(record->idString)
                                                .arg(QString::fromStdString(argument.path) + QStringLiteral("::") +
                                                     QString::fromStdString(object)));
    // The file's language id goes into the decoding, unlike the record's own text, which is read
    // as UTF-8.
    text = DecodeHelpText(QByteArray::fromStdString(*found), file->System().languageId);
  }
  return HandleOf(HelpPopup::Show(WidgetOf(owner), text, *record));
}

}  // namespace

BSTR SysAllocString(const char16_t* text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::char_traits<char16_t>::length(text);
  auto* copy = new char16_t[length + 1];
  std::char_traits<char16_t>::copy(copy, text, length + 1);
  return copy;
}

// Must pair with the new[] in SysAllocString; nullptr is allowed, as delete[] ignores it.
void SysFreeString(BSTR text) { delete[] text; }

HWND HtmlHelpA(HWND owner, const char* file, unsigned command, std::uintptr_t data) {
  // Answered before the reset below, so asking for the error does not erase it and it can be asked
  // for again.
  if (command == HH_GET_LAST_ERROR) {
    auto* record = reinterpret_cast<HH_LAST_ERROR*>(data);
    if (record == nullptr || record->cbStruct < kHhLastErrorSize) return 0;
    record->hr = Last().hr;
    // Codes such as 0x80040201 are negative as int32, which is the test for failure. The text is
    // copied because utf16() points into the QString, which the next command replaces.
    record->description =
        Last().hr < 0 ? SysAllocString(reinterpret_cast<const char16_t*>(Last().description.utf16())) : nullptr;
    return 1;
  }
  // Every other command starts from an empty record, so a success leaves no older failure behind.
  Last() = {};
  switch (command) {
    case HH_INITIALIZE: {
      auto* cookie = reinterpret_cast<std::uint32_t*>(data);
      if (cookie == nullptr) return Fail(HH_E_INVALIDARG, Text(kBadArgumentText).arg(command));
      // Cookies count up from 1 and are shared by all callers in the process.
      static std::uint32_t next = 0;
      *cookie = ++next;
      return 1;
    }
    case HH_DISPLAY_TOPIC:
      return DisplayTopic(file);
    case HH_HELP_CONTEXT:
      return HelpContext(file, static_cast<std::uint32_t>(data));
    case HH_DISPLAY_TEXT_POPUP:
      return TextPopup(owner, file, reinterpret_cast<const HH_POPUP*>(data));
    default:
      return Fail(HH_E_INVALIDARG, Text(kBadArgumentText).arg(command));
  }
}

}  // namespace velmor::help
