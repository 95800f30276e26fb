#pragma once
// HtmlHelpA and the parts of the HTML Help interface the program uses, served by our own
// viewer (help_window.h) on chmlib: the commands, the records (our own structs: they are passed
// in memory, never read from a file) and the error text handed out as a UTF-16 string.
//
// Handles: a window is named by a non-zero number that stays the same while it lives (0 is
// the desktop window, that is no owner). Records travel in `data` as their address.

#include <cstdint>
#include <functional>

namespace velmor::help {

using HWND = std::uintptr_t;
using BSTR = char16_t*;

// WinHelp commands, as the application's help command receives them.
inline constexpr std::uint16_t HELP_CONTEXT = 1;
inline constexpr std::uint16_t HELP_QUIT = 2;
inline constexpr std::uint16_t HELP_CONTENTS = 3;
inline constexpr std::uint16_t HELP_CONTEXTPOPUP = 8;
inline constexpr std::uint16_t HELP_FINDER = 11;
inline constexpr std::uint16_t HELP_SETPOPUP_POS = 13;

// HtmlHelpA commands.
inline constexpr unsigned HH_DISPLAY_TOPIC = 0;
inline constexpr unsigned HH_DISPLAY_TEXT_POPUP = 14;
inline constexpr unsigned HH_HELP_CONTEXT = 15;
inline constexpr unsigned HH_GET_LAST_ERROR = 20;
inline constexpr unsigned HH_INITIALIZE = 28;

// Result codes of HH_GET_LAST_ERROR: HTML Help's own values (severity error, facility ITF).
inline constexpr std::int32_t HH_S_OK = 0;
inline constexpr std::int32_t HH_E_FILENOTFOUND = static_cast<std::int32_t>(0x80040201u);
inline constexpr std::int32_t HH_E_INVALIDHELPFILE = static_cast<std::int32_t>(0x80040203u);
inline constexpr std::int32_t HH_E_NOCONTEXTIDS = static_cast<std::int32_t>(0x8004020Au);
inline constexpr std::int32_t HH_E_CONTEXTIDDOESNTEXIT = static_cast<std::int32_t>(0x8004020Bu);
inline constexpr std::int32_t HH_E_TOPICNOTFOUND = static_cast<std::int32_t>(0x80040205u);  // ours: no such page
inline constexpr std::int32_t HH_E_INVALIDARG = static_cast<std::int32_t>(0x80070057u);     // E_INVALIDARG

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct RECT {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The text pop-up's record. cbStruct is the published record's size on 32-bit Windows.
struct HH_POPUP {
  std::int32_t cbStruct = 52;
  std::uintptr_t hinst = 0;
  std::uint32_t idString = 0;       // the text's number in the text file named with the call
  const char* pszText = nullptr;    // shown as it is when idString is 0
  POINT pt;                         // the pop-up's top-left corner, in screen coordinates
  std::int32_t clrForeground = -1;  // 0x00BBGGRR, or -1 for the default
  std::int32_t clrBackground = -1;
  RECT rcMargins{-1, -1, -1, -1};  // pixels, or -1 for the default
  const char* pszFont = nullptr;   // "family, points", or none for the default
};
inline constexpr std::int32_t kHhPopupSize = 52;

struct HH_LAST_ERROR {
  std::int32_t cbStruct = 12;
  std::int32_t hr = 0;
  BSTR description = nullptr;  // allocated by SysAllocString: the caller frees it with SysFreeString
};
inline constexpr std::int32_t kHhLastErrorSize = 12;

// The UTF-16 text's copy, zero-terminated; nullptr for nullptr.
BSTR SysAllocString(const char16_t* text);
void SysFreeString(BSTR text);

// `file` is a .chm's path in UTF-8, optionally followed by "::/topic.html". Returns the help
// window's handle for the display commands, 1 for the others when they succeed, 0 on failure.
HWND HtmlHelpA(HWND owner, const char* file, unsigned command, std::uintptr_t data);

using HtmlHelpFunction = std::function<HWND(HWND owner, const char* file, unsigned command, std::uintptr_t data)>;

}  // namespace velmor::help
