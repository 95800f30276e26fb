#pragma once
// The small formats found inside a compiled help file (.chm), read from bytes alone so that
// they can be tested and fuzzed without a file: the /#SYSTEM records, the context map
// (/#IVB with /#STRINGS), the table of contents (an HTML "sitemap"), the text pop-ups of
// cshelp.txt and the #define lines of a C header. Texts stay bytes in the file's own
// encoding; the viewer decodes them. Every offset and length taken from the bytes is checked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmor::help {

using ByteSpan = std::span<const std::uint8_t>;

// Codes of /#SYSTEM records.
inline constexpr std::uint16_t kSystemContentsFile = 0;
inline constexpr std::uint16_t kSystemIndexFile = 1;
inline constexpr std::uint16_t kSystemDefaultTopic = 2;
inline constexpr std::uint16_t kSystemTitle = 3;
inline constexpr std::uint16_t kSystemLanguage = 4;

struct SystemInfo {
  std::string contentsFile;  // the .hhc, as named in the project
  std::string indexFile;     // the .hhk, likewise
  std::string defaultTopic;
  std::string title;
  std::uint32_t languageId = 0;  // 0 when the file names none
};

// Records that run past the end stop the reading; what was read before them is kept.
// nullopt only when the 4-byte version is missing.
std::optional<SystemInfo> ParseSystem(ByteSpan bytes);

struct ContextEntry {
  std::uint32_t number = 0;
  std::string path;  // as stored: chmcmd writes the topic's full source path
};

// /#IVB: a u32 byte count, then pairs {u32 context number, u32 offset into /#STRINGS}, each
// naming a zero-terminated string. Pairs outside the count or the bytes, and offsets outside
// /#STRINGS, are left out.
std::vector<ContextEntry> ParseContextMap(ByteSpan ivb, ByteSpan strings);

// The object inside the file that a stored topic path names: the longest tail of `stored`
// (cut at a '/' or '\\') that equals one of `objects` ("/index.html"), compared without the
// case of ASCII letters. Empty when none does.
std::string MatchStoredPath(std::string_view stored, const std::vector<std::string>& objects);

// MatchStoredPath for many stored paths against the same objects: each path costs a few lookups
// instead of a pass over every object per tail, and only tails no longer than the longest
// object are formed (a context map of long paths over many objects stays fast).
class StoredPathMatcher {
 public:
  explicit StoredPathMatcher(const std::vector<std::string>& objects);
  std::string Match(std::string_view stored) const;

 private:
  std::unordered_map<std::string, std::string> byLowerCase_;  // the first object of each spelling
  std::size_t longest_ = 0;
};

struct SitemapEntry {
  int depth = 0;  // 0 for the outermost list
  std::string name;
  std::string local;  // empty for a heading without a page
  // Every Local of the entry, `local` first: a keyword of an index may lead to several pages.
  std::vector<std::string> locals;
};

// The <OBJECT type="text/sitemap"> entries of a table of contents in document order, each
// with the depth of the <UL> it stands in. Tag and attribute names in any case, attribute
// values quoted with " or ' or bare; anything else is passed over. The same format serves the
// index (.hhk): there the first Name is the keyword and each Local one of its pages.
std::vector<SitemapEntry> ParseSitemap(std::string_view html);

// Names the document's charset from its <meta> tags ("Shift_JIS", "utf-8"), empty when none.
std::string HtmlCharset(std::string_view html);

struct PopupText {
  std::string id;    // as written after ".topic": a number or a symbolic name
  std::string text;  // the lines up to the next ".topic", trimmed
};

// cshelp.txt: ".topic ID" lines, each followed by its text up to the next ".topic" line.
// Text before the first ".topic" and ";" comment lines are passed over.
std::vector<PopupText> ParsePopups(std::string_view text);

struct Define {
  std::string name;
  std::uint32_t value = 0;
};

// "#define NAME NUMBER" lines of a C header (decimal or 0x hexadecimal); other lines are passed over.
std::vector<Define> ParseDefines(std::string_view header);

// A decimal or 0x hexadecimal number that fits in 32 bits, nothing else on either side.
std::optional<std::uint32_t> ParseNumber(std::string_view text);

// The text whose id is `number` itself or a name that `defines` gives that number.
std::optional<std::string> FindPopup(const std::vector<PopupText>& popups, const std::vector<Define>& defines,
                                     std::uint32_t number);

// Reads at most this many bytes of one object: a help file's parts are small.
inline constexpr std::uint64_t kMaxObjectSize = 64u << 20;
// At most this many entries of any list are kept.
inline constexpr std::size_t kMaxEntries = 100000;

}  // namespace velmor::help
