/*
 * Parses the small formats of a compiled help file from bytes already in memory. The binary
 * parsers stop at or skip a broken record and keep what they read before it. The HTML parsers
 * share one scanner, ForEachTag over ReadTag, and hold their own state in the callback, whose
 * false result ends the scan. Pop-up texts and header defines are parsed apart and meet in
 * FindPopup, which turns a number into a text. Results own their strings, so the input may be
 * freed afterwards.
 */
#include "help/chm_formats.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "core/byte_order.h"

namespace velmor::help {

namespace {

constexpr std::size_t kSystemVersionSize = 4;
constexpr std::size_t kSystemRecordHeaderSize = 4;  // u16 code, u16 length
constexpr std::size_t kIvbCountSize = 4;
constexpr std::size_t kIvbPairSize = 8;
// Deeper lists than this are shown at this depth: a tree of the contents stays small.
constexpr int kMaxSitemapDepth = 64;
// An index keyword names a handful of pages; more than this are left out.
constexpr std::size_t kMaxSitemapLocals = 256;

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A zero-terminated string inside `bytes`, cut at the end of the bytes when unterminated.
std::string CString(ByteSpan bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

// One tag of an HTML document: its name in lower case ("/ul" for an end tag) and attributes.
struct Tag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case

  // A missing attribute and an empty one look alike, and with duplicates the first wins. The view
  // points into this tag, so callers copy what must outlive it.
  std::string_view Attribute(std::string_view wanted) const {
    for (const auto& [name, value] : attributes)
      if (name == wanted) return value;
    return {};
  }
};

// Reads the tag starting at html[pos] == '<'; pos ends after its '>' (or at the end).
Tag ReadTag(std::string_view html, std::size_t& pos) {
  Tag tag;
  ++pos;
  auto atEnd = [&] { return pos >= html.size(); };
  // A '/' belongs to the name only as its first character: "</UL>" gives "/ul", while "<br/>"
  // gives "br".
  while (!atEnd() && !IsSpace(html[pos]) && html[pos] != '>' && !(html[pos] == '/' && !tag.name.empty()))
    tag.name += LowerAscii(html[pos++]);
  while (!atEnd() && html[pos] != '>') {
    if (IsSpace(html[pos]) || html[pos] == '/') {
      ++pos;
      continue;
    }
    std::string name;
    while (!atEnd() && !IsSpace(html[pos]) && html[pos] != '=' && html[pos] != '>') name += LowerAscii(html[pos++]);
    while (!atEnd() && IsSpace(html[pos])) ++pos;
    std::string value;
    if (!atEnd() && html[pos] == '=') {
      ++pos;
      while (!atEnd() && IsSpace(html[pos])) ++pos;
      if (!atEnd() && (html[pos] == '"' || html[pos] == '\'')) {
        const char quote = html[pos++];
        // A quoted value may hold '>' without ending the tag. With no closing quote the value
        // takes the rest of the document, and the scan ends there.
        const std::size_t close = html.find(quote, pos);
        const std::size_t end = close == std::string_view::npos ? html.size() : close;
        value = std::string(html.substr(pos, end - pos));
        pos = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        while (!atEnd() && !IsSpace(html[pos]) && html[pos] != '>') value += html[pos++];
      }
    }
    // Attributes past the limit are still read, so that pos ends behind the tag, but they are not
    // stored.
    if (!name.empty() && tag.attributes.size() < 64) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  if (!atEnd()) ++pos;
  return tag;
}

// Calls `onTag` for every tag of `html` in order, comments passed over.
template <class OnTag>
void ForEachTag(std::string_view html, OnTag onTag) {
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos, 4) == "<!--") {
      const std::size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) return;
      pos = end + 3;
      continue;
    }
    if (!onTag(ReadTag(html, pos))) return;
  }
}

}  // namespace

std::optional<SystemInfo> ParseSystem(ByteSpan bytes) {
  if (bytes.size() < kSystemVersionSize) return std::nullopt;
  SystemInfo info;
  std::size_t pos = kSystemVersionSize;
  while (true) {
    const auto code = le::Read16(bytes, pos);
    const auto length = le::Read16(bytes, pos + 2);
    if (!code || !length || !le::Fits(bytes.size(), pos + kSystemRecordHeaderSize, *length)) break;
    const ByteSpan data = bytes.subspan(pos + kSystemRecordHeaderSize, *length);
    switch (*code) {
      case kSystemContentsFile:
        info.contentsFile = CString(data);
        break;
      case kSystemIndexFile:
        info.indexFile = CString(data);
        break;
      case kSystemDefaultTopic:
        info.defaultTopic = CString(data);
        break;
      case kSystemTitle:
        info.title = CString(data);
        break;
      case kSystemLanguage:
        if (auto id = le::Read32(data, 0)) info.languageId = *id;
        break;
      default:
        break;
    }
    // Unknown codes are stepped over the same way. A record at 4 with length 10 has its data at 8
    // and its successor at 18; a zero length still moves pos by 4, so the loop ends.
    pos += kSystemRecordHeaderSize + *length;
  }
  return info;
}

std::vector<ContextEntry> ParseContextMap(ByteSpan ivb, ByteSpan strings) {
  std::vector<ContextEntry> entries;
  const auto count = le::Read32(ivb, 0);
  if (!count) return entries;
  // Cannot wrap below zero: the count was read, so ivb holds at least its 4 bytes.
  const std::size_t available = ivb.size() - kIvbCountSize;
  const std::size_t used = std::min<std::size_t>(*count, available);
  // A pair that the count cuts off is dropped: with a count of 20 the pairs at 0 and 8 are read,
  // while the one at 16 would end at 24.
  for (std::size_t pos = 0; pos + kIvbPairSize <= used && entries.size() < kMaxEntries; pos += kIvbPairSize) {
    const auto number = le::Read32(ivb, kIvbCountSize + pos);
    const auto offset = le::Read32(ivb, kIvbCountSize + pos + 4);
    if (!number || !offset || *offset >= strings.size()) continue;
    entries.push_back({*number, CString(strings.subspan(*offset))});
  }
  return entries;
}

std::string MatchStoredPath(std::string_view stored, const std::vector<std::string>& objects) {
  return StoredPathMatcher(objects).Match(stored);
}

StoredPathMatcher::StoredPathMatcher(const std::vector<std::string>& objects) {
  for (const std::string& object : objects) {
    std::string key = object;
    std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
    // emplace keeps the entry already there, so among objects that differ only in case the first
    // one wins. Both strings are copies, so the matcher does not need the vector later.
    byLowerCase_.emplace(std::move(key), object);
    longest_ = std::max(longest_, object.size());
  }
}

std::string StoredPathMatcher::Match(std::string_view stored) const {
  const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
  // The tail that starts at `at` as an object path: '/', then the rest with '\\' as '/'.
  const auto find = [&](std::size_t at) -> std::string {
    std::string tail = "/" + std::string(stored.substr(at));
    std::replace(tail.begin(), tail.end(), '\\', '/');
    std::transform(tail.begin(), tail.end(), tail.begin(), LowerAscii);
    const auto found = byLowerCase_.find(tail);
    return found == byLowerCase_.end() ? std::string() : found->second;
  };
  // Tails from the longest down, each starting a name after its separators (a run of them
  // gives the same tail whichever one it is cut at).
  for (std::size_t at = 0; at < stored.size(); ++at) {
    // Only the start of a name passes. For "C:\proj\html\intro.htm" (22 characters) with
    // "/html/intro.htm" (15) as the longest object, the tails at 0 and 3 would be 23 and 20 long
    // with their leading '/' and are skipped; the one at 8 is exactly 15 and is found. An object
    // "/intro.htm" would be tried only after it.
    if (isSeparator(stored[at]) || (at > 0 && !isSeparator(stored[at - 1]))) continue;
    if (stored.size() - at + 1 > longest_) continue;
    if (std::string object = find(at); !object.empty()) return object;
  }
  // Nothing after the last separator: the tail is "/".
  if (stored.empty() || isSeparator(stored.back())) return find(stored.size());
  return {};
}

std::vector<SitemapEntry> ParseSitemap(std::string_view html) {
  std::vector<SitemapEntry> entries;
  int depth = -1;  // outside any list
  bool inSitemapObject = false;
  SitemapEntry current;
  ForEachTag(html, [&](const Tag& tag) {
    if (tag.name == "ul") {
      depth = std::min(depth + 1, kMaxSitemapDepth);
    } else if (tag.name == "/ul") {
      // The floor of -1 keeps surplus end tags from pushing later lists below depth 0.
      depth = std::max(depth - 1, -1);
    } else if (tag.name == "object") {
      inSitemapObject = EqualsAsciiNoCase(Trim(tag.Attribute("type")), "text/sitemap");
      // The depth is taken at the start tag, and each object tag clears the entry before it, so no
      // name or page carries over. An object before any list counts as depth 0.
      current = SitemapEntry{std::max(depth, 0), {}, {}, {}};
    } else if (tag.name == "param" && inSitemapObject) {
      const std::string_view name = Trim(tag.Attribute("name"));
      // The first Name and Local count, as a viewer shows one title and one page.
      if (EqualsAsciiNoCase(name, "name") && current.name.empty()) current.name = tag.Attribute("value");
      if (EqualsAsciiNoCase(name, "local") && current.local.empty()) current.local = tag.Attribute("value");
      if (EqualsAsciiNoCase(name, "local") && current.locals.size() < kMaxSitemapLocals)
        current.locals.emplace_back(tag.Attribute("value"));
    } else if (tag.name == "/object") {
      // An entry is stored only at its end tag, and only when it has a name or a page.
      if (inSitemapObject && (!current.name.empty() || !current.local.empty())) entries.push_back(current);
      inSitemapObject = false;
    }
    return entries.size() < kMaxEntries;
  });
  return entries;
}

std::string HtmlCharset(std::string_view html) {
  std::string charset;
  ForEachTag(html, [&](const Tag& tag) {
    // Only the head counts, so a meta tag in the body has no effect.
    if (tag.name == "/head" || tag.name == "body") return false;
    if (tag.name != "meta") return true;
    if (auto direct = Trim(tag.Attribute("charset")); !direct.empty()) {
      charset = direct;
      return false;
    }
    const std::string_view content = tag.Attribute("content");
    std::string lower(content);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    const std::size_t at = lower.find("charset=");
    if (at == std::string::npos) return true;
    // Lowering ASCII letters keeps every byte in place, so a position in the lowered copy fits the
    // original, whose case is returned. In "text/html; charset=Shift_JIS" the match is at 11 and
    // the value starts at 19, after the 8 characters of "charset=".
    std::string_view value = content.substr(at + 8);
    value = value.substr(0, value.find_first_of("; \t\"'"));
    charset = Trim(value);
    return false;
  });
  return charset;
}

std::vector<PopupText> ParsePopups(std::string_view text) {
  std::vector<PopupText> popups;
  std::string body;
  bool inTopic = false;
  auto finish = [&] {
    if (inTopic) popups.back().text = std::string(Trim(body));
    body.clear();
  };
  std::size_t pos = 0;
  // One topic beyond the limit is let in: its ".topic" line makes finish store the text of the
  // last one kept, and the resize below drops the extra.
  while (pos <= text.size() && popups.size() <= kMaxEntries) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    const std::string_view trimmed = Trim(line);
    if (trimmed.size() >= 6 && EqualsAsciiNoCase(trimmed.substr(0, 6), ".topic") &&
        (trimmed.size() == 6 || IsSpace(trimmed[6]))) {
      finish();
      popups.push_back({std::string(Trim(trimmed.substr(6))), {}});
      inTopic = true;
    } else if (inTopic && !(trimmed.size() > 0 && trimmed.front() == ';')) {
      // The untrimmed line goes in, so indentation and blank lines inside a text survive.
      body.append(line).push_back('\n');
    }
    if (end == text.size()) break;
  }
  finish();
  if (popups.size() > kMaxEntries) popups.resize(kMaxEntries);
  return popups;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  text = Trim(text);
  int base = 10;
  // A bare "0x" is too short for this branch and fails below, where the decimal reading stops at
  // the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up: "10L" stops at the 'L', "4294967296" overflows, and a minus
  // sign is refused for an unsigned type.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<Define> ParseDefines(std::string_view header) {
  std::vector<Define> defines;
  std::size_t pos = 0;
  while (pos < header.size() && defines.size() < kMaxEntries) {
    const std::size_t end = std::min(header.find('\n', pos), header.size());
    std::string_view line = Trim(header.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() != '#') continue;
    line = Trim(line.substr(1));
    // The space test turns away words such as "defined"; the size test before it keeps line[6]
    // inside the line.
    if (line.substr(0, 6) != "define" || line.size() == 6 || !IsSpace(line[6])) continue;
    line = Trim(line.substr(6));
    const std::size_t nameEnd = std::min(line.find_first_of(" \t"), line.size());
    std::string_view value = Trim(line.substr(nameEnd));
    // A trailing comment is not part of the number.
    value = Trim(value.substr(0, std::min({value.find("//"), value.find("/*"), value.size()})));
    // "#define A 0x10 // x" gives A the value 16, while an expression such as "(100)" is no number
    // here and its line is left out.
    if (auto number = ParseNumber(value)) defines.push_back({std::string(line.substr(0, nameEnd)), *number});
  }
  return defines;
}

std::optional<std::string> FindPopup(const std::vector<PopupText>& popups, const std::vector<Define>& defines,
                                     std::uint32_t number) {
  // The names that stand for `number`, gathered once: a lookup per text, not a pass over every
  // define per text (a large cshelp.txt with large headers would take minutes).
  std::unordered_set<std::string_view> names;
  // The set holds views into defines, which outlives it; several names may share the number.
  for (const Define& define : defines)
    if (define.value == number) names.insert(define.name);
  for (const PopupText& popup : popups) {
    // An id that reads as a number is judged by its value alone and never looked up as a name. For
    // 16, a text with id "0x10" and one whose name is defined as 16 both match, and the earlier
    // one is returned.
    if (auto own = ParseNumber(popup.id)) {
      if (*own == number) return popup.text;
      continue;
    }
    if (names.contains(popup.id)) return popup.text;
  }
  return std::nullopt;
}

}  // namespace velmor::help
