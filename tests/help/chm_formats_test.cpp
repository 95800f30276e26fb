// The formats inside a help file, on bytes made here: what chmcmd writes, and hostile variants
// whose counts, offsets and lengths point past the bytes.

#include "help/chm_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmor::help {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, the order in which the parsers read the bytes back: 0x0411 becomes 11
// 04.
void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Also lowest byte first, so a count of 0xFFFFFFF0 is stored as F0 FF FF FF.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The stored length counts the closing zero as well: "toc.hhc" has 7 characters, so the record
// says 8 and 8 bytes follow. The length field has 16 bits, so texts must stay below 65535
// characters for the length and the bytes to agree.
void PutRecord(Bytes& b, std::uint16_t code, const std::string& text) {
  Put16(b, code);
  Put16(b, static_cast<std::uint16_t>(text.size() + 1));
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}

// A well-formed set of records: one 32-bit word ahead of them, four text records, then the
// language. The tests below break single parts of this layout by hand.
Bytes SystemBytes() {
  Bytes b;
  Put32(b, 3);
  PutRecord(b, kSystemContentsFile, "toc.hhc");
  PutRecord(b, kSystemIndexFile, "keys.hhk");
  PutRecord(b, kSystemDefaultTopic, "index.html");
  PutRecord(b, kSystemTitle, "Title");
  // The language record is binary, so PutRecord, which adds a zero after a text, does not fit. Its
  // length of 8 must match the two 32-bit words that follow, and the id is the first of them.
  Put16(b, kSystemLanguage);
  Put16(b, 8);
  Put32(b, 0x0411);
  Put32(b, 0);
  return b;
}

TEST(ChmSystem, ReadsTheRecordsChmcmdWrites) {
  const auto info = ParseSystem(SystemBytes());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->contentsFile, "toc.hhc");
  EXPECT_EQ(info->indexFile, "keys.hhk");
  EXPECT_EQ(info->defaultTopic, "index.html");
  EXPECT_EQ(info->title, "Title");
  EXPECT_EQ(info->languageId, 0x0411u);
}

// A bad length ends the reading without making the whole parse fail, so records read earlier keep
// their values and later fields stay empty.
TEST(ChmSystem, ARecordRunningPastTheEndStopsTheReadingAndKeepsWhatCameBefore) {
  Bytes b;
  Put32(b, 3);
  PutRecord(b, kSystemDefaultTopic, "index.html");
  Put16(b, kSystemTitle);
  // The record claims 200 bytes but only three follow. The title must come out empty, not as the
  // part "Tit" that is present.
  Put16(b, 200);  // longer than what follows
  b.insert(b.end(), {'T', 'i', 't'});
  const auto info = ParseSystem(b);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->defaultTopic, "index.html");
  EXPECT_EQ(info->title, "");
  // Three bytes cannot hold the leading 32-bit word, and only then is there no result at all.
  EXPECT_FALSE(ParseSystem(Bytes{3, 0, 0}));
  // A language record too short for its id leaves the language unknown.
  Bytes shortLanguage;
  Put32(shortLanguage, 3);
  Put16(shortLanguage, kSystemLanguage);
  // Two bytes hold the low half of the id, yet the parser must not take 0x0411 from them: the id
  // is a 32-bit value.
  Put16(shortLanguage, 2);
  Put16(shortLanguage, 0x0411);
  EXPECT_EQ(ParseSystem(shortLanguage)->languageId, 0u);
}

TEST(ChmContextMap, PairsOutsideTheCountTheBytesOrTheStringsAreLeftOut) {
  // The explicit length is needed because the text begins with a zero, which would otherwise end
  // it at once. The paths start at offsets 1 and 19, and valid offsets run from 0 to 37.
  const std::string stringsText = std::string("\0/tmp/p/index.html\0/tmp/p/second.html", 38);
  const Bytes strings(stringsText.begin(), stringsText.end());  // the last one unterminated
  struct Case {
    const char* what;
    // Counts bytes, not pairs: each pair takes 8, so 16 covers two. It is written as given,
    // whatever the number of pairs, so the two can disagree. With 12, one pair is whole and the
    // half pair after it is dropped.
    std::uint32_t count;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<std::pair<std::uint32_t, std::string>> expected;
  };
  const Case cases[] = {
      {"both pairs", 16, {{100, 1}, {200, 19}}, {{100, "/tmp/p/index.html"}, {200, "/tmp/p/second.html"}}},
      {"count covers one pair", 8, {{100, 1}, {200, 19}}, {{100, "/tmp/p/index.html"}}},
      {"count past the bytes", 0xFFFFFFF0u, {{100, 1}}, {{100, "/tmp/p/index.html"}}},
      {"offset past the strings", 16, {{100, 1000}, {200, 19}}, {{200, "/tmp/p/second.html"}}},
      {"offset at the very end", 8, {{100, 38}}, {}},
      {"count not a whole pair", 12, {{100, 1}, {200, 19}}, {{100, "/tmp/p/index.html"}}},
  };
  // Each row becomes the count followed by number and offset pairs. The result is copied into
  // plain pairs so that one comparison covers the values, their order and any surplus entry.
  for (const Case& c : cases) {
    Bytes ivb;
    Put32(ivb, c.count);
    for (auto [number, offset] : c.pairs) {
      Put32(ivb, number);
      Put32(ivb, offset);
    }
    std::vector<std::pair<std::uint32_t, std::string>> got;
    for (const ContextEntry& entry : ParseContextMap(ivb, strings)) got.emplace_back(entry.number, entry.path);
    EXPECT_EQ(got, c.expected) << c.what;
  }
  // Two bytes are too few even for the count, which gives an empty map and not a failure.
  EXPECT_TRUE(ParseContextMap(Bytes{1, 0}, strings).empty());
}

// Stored paths come from the machine that built the file, so only their ends can name an object.
// Both "/sub/index.html" and "/index.html" end the first path, and the longer one must win or the
// wrong page opens. Case and the kind of slash are ignored, but the object's own spelling is
// returned.
TEST(ChmContextMap, TheLongestTailNamingAnObjectWins) {
  const std::vector<std::string> objects = {"/index.html", "/sub/index.html", "/Other.htm"};
  EXPECT_EQ(MatchStoredPath("/home/u/project/sub/index.html", objects), "/sub/index.html");
  EXPECT_EQ(MatchStoredPath("/home/u/project/index.html", objects), "/index.html");
  EXPECT_EQ(MatchStoredPath("C:\\help\\other.HTM", objects), "/Other.htm");
  EXPECT_EQ(MatchStoredPath("index.html", objects), "/index.html");
  EXPECT_EQ(MatchStoredPath("/home/u/missing.html", objects), "");
  EXPECT_EQ(MatchStoredPath("", objects), "");
}

TEST(ChmContextMap, TailsAreCutAtRunsOfSeparatorsAndTheFirstSpellingWins) {
  // "/A.htm" and "/a.htm" differ only in case, so their order here decides the first expectation
  // below: swapping them would change the result.
  const std::vector<std::string> objects = {"/", "/A.htm", "/a.htm", "/d/a.htm", "/x//y.htm"};
  const struct {
    std::string_view stored;
    std::string_view expected;
  } cases[] = {
      {"C:\\\\src//\\a.HTM", "/A.htm"},  // a run of separators cuts once
      {"/src/D\\a.htm", "/d/a.htm"},
      {"x//y.htm", "/x//y.htm"},  // separators inside a tail stay as they are
      {"/src/x//y.htm", "/x//y.htm"},
      {"dir/", "/"},  // nothing after the last separator
      {"//", "/"},
      {"a.htm/more", ""},
      {std::string_view("/src/\0a.htm", 11), ""},
  };
  // The matcher is built once for many lookups, while MatchStoredPath takes the list on each call.
  // Both must agree on each row. The row with a zero inside has an explicit length, so the zero
  // belongs to the tail and keeps it from matching "/a.htm".
  const StoredPathMatcher matcher(objects);
  for (const auto& c : cases) {
    EXPECT_EQ(MatchStoredPath(c.stored, objects), c.expected) << c.stored;
    EXPECT_EQ(matcher.Match(c.stored), c.expected) << c.stored;
  }
}

// Only complete sitemap objects outside comments become entries. The surplus closing tags must not
// upset the reading, and the object cut off at the end of the text must add nothing.
TEST(ChmSitemap, ReadsNestedListsInTheUsualLooseHtml) {
  const std::string html =
      "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\"><html><body>\n"
      "<object type=\"text/site properties\"><param name=\"Name\" value=\"not an entry\"></object>\n"
      "<!-- <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"commented\"></OBJECT> -->\n"
      "<UL>\n"
      " <LI> <OBJECT TYPE='text/sitemap'><PARAM NAME=Name VALUE='First &amp; one'>\n"
      "      <param name=\"Local\" value=\"index.html\"></OBJECT>\n"
      " <UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Inner\">"
      "<param name=\"Local\" value=\"sub\\inner.html#part\"/></OBJECT></UL>\n"
      " <LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Heading\"></OBJECT>\n"
      "</UL></ul></UL>\n"
      "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Unterminated";
  const std::vector<SitemapEntry> entries = ParseSitemap(html);
  ASSERT_EQ(entries.size(), 3u);
  // Depth counts from the outermost list as 0, so "Inner", one list further in, has 1 and
  // "Heading", after that list closes, is back at 0.
  EXPECT_EQ(entries[0].depth, 0);
  // Entities are left as written at this stage.
  EXPECT_EQ(entries[0].name, "First &amp; one");
  EXPECT_EQ(entries[0].local, "index.html");
  EXPECT_EQ(entries[1].depth, 1);
  EXPECT_EQ(entries[1].local, "sub\\inner.html#part");
  EXPECT_EQ(entries[2].depth, 0);
  EXPECT_EQ(entries[2].name, "Heading");
  EXPECT_EQ(entries[2].local, "");
}

// The first Name is the keyword. Later Name parameters are titles of single pages and must not
// replace it, while each Local is added to the list and the first one is also kept in local.
TEST(ChmSitemap, AnIndexKeywordKeepsEveryPageItLeadsTo) {
  // The .hhk of a keyword with two topics: the keyword, then a title and a page for each.
  const std::string html =
      "<UL><LI><OBJECT type=\"text/sitemap\">"
      "<param name=\"Name\" value=\"Keyword\">"
      "<param name=\"Name\" value=\"First topic\"><param name=\"Local\" value=\"a.html\">"
      "<param name=\"Name\" value=\"Second topic\"><param name=\"Local\" value=\"b.html#x\">"
      "</OBJECT>"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Single\">"
      "<param name=\"Local\" value=\"c.html\"></OBJECT></UL>";
  const std::vector<SitemapEntry> entries = ParseSitemap(html);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Keyword");
  EXPECT_EQ(entries[0].local, "a.html");
  EXPECT_EQ(entries[0].locals, (std::vector<std::string>{"a.html", "b.html#x"}));
  EXPECT_EQ(entries[1].locals, (std::vector<std::string>{"c.html"}));
  // A keyword naming pages without end keeps a bounded number of them.
  std::string many = "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Many\">";
  // The two limits below allow any cap from 16 to 999 pages, so the cap can change without
  // touching this test.
  for (int i = 0; i < 1000; ++i) many += "<param name=\"Local\" value=\"p.html\">";
  const std::vector<SitemapEntry> bounded = ParseSitemap(many + "</OBJECT>");
  ASSERT_EQ(bounded.size(), 1u);
  EXPECT_LT(bounded[0].locals.size(), 1000u);
  EXPECT_GE(bounded[0].locals.size(), 16u);
}

TEST(ChmSitemap, CharsetFromEitherFormOfMeta) {
  EXPECT_EQ(HtmlCharset("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"),
            "Shift_JIS");
  EXPECT_EQ(HtmlCharset("<HTML><HEAD><META charset='utf-8'></HEAD>"), "utf-8");
  // A meta tag after the body has begun is not taken into account.
  EXPECT_EQ(HtmlCharset("<html><body><meta charset=\"utf-8\">"), "");
  EXPECT_EQ(HtmlCharset("<meta content=\"text/html\">"), "");
}

// Lines before the first topic and lines starting with a semicolon are dropped. The rest are
// joined with a single newline whether they ended in CRLF or LF, and the blank line closing a
// topic is trimmed.
TEST(ChmPopups, TopicsWithNumbersAndNamesTheirTextsUpToTheNextTopic) {
  const std::string text =
      "; comment before any topic\r\n"
      "ignored\r\n"
      ".topic 100\r\n"
      "First text.\r\n"
      "\r\n"
      ".TOPIC IDH_NAMED\r\n"
      "Named text\r\n"
      "; a comment line\r\n"
      "on two lines.\r\n"
      ".topics are not a topic line\r\n"
      ".topic 0x20\n"
      "Hex.";
  const std::vector<PopupText> popups = ParsePopups(text);
  ASSERT_EQ(popups.size(), 3u);
  EXPECT_EQ(popups[0].id, "100");
  EXPECT_EQ(popups[0].text, "First text.");
  EXPECT_EQ(popups[1].id, "IDH_NAMED");
  // ".topics" only begins like the keyword, so the line stays part of the text.
  EXPECT_EQ(popups[1].text, "Named text\non two lines.\n.topics are not a topic line");
  const std::vector<Define> defines = ParseDefines(
      "#define IDH_NAMED 300 // the named one\n#  define OTHER 0x10\n#define NOT_A_NUMBER abc\n#defineX 1\n");
  // Two of the four lines count: "abc" is no number, and "#defineX" is another word.
  ASSERT_EQ(defines.size(), 2u);
  EXPECT_EQ(defines[0].name, "IDH_NAMED");
  EXPECT_EQ(defines[0].value, 300u);
  EXPECT_EQ(defines[1].value, 16u);
  // A topic is found by its number in either notation, so 32 finds "0x20", or through a define, so
  // 300 leads to IDH_NAMED and its text. The value 16 belongs to OTHER, which has no topic, and
  // without the defines 300 leads nowhere.
  EXPECT_EQ(FindPopup(popups, defines, 100), "First text.");
  EXPECT_EQ(FindPopup(popups, defines, 300), popups[1].text);
  EXPECT_EQ(FindPopup(popups, defines, 32), "Hex.");
  EXPECT_FALSE(FindPopup(popups, defines, 16));
  EXPECT_FALSE(FindPopup(popups, {}, 300));
}

// Blanks around the number are accepted, but other characters are not. 4294967296 is one more than
// 32 bits hold and must be refused, not wrapped to 0.
TEST(ChmPopups, NumbersFitIn32BitsWithNothingBesideThem) {
  EXPECT_EQ(ParseNumber(" 42 "), 42u);
  EXPECT_EQ(ParseNumber("0xFFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_FALSE(ParseNumber("4294967296"));
  EXPECT_FALSE(ParseNumber("12a"));
  EXPECT_FALSE(ParseNumber("-1"));
  EXPECT_FALSE(ParseNumber(""));
  EXPECT_FALSE(ParseNumber("0x"));
}

}  // namespace
}  // namespace velmor::help
