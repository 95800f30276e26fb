// Where a central record's local header is looked for: the place the prefix shift gives, then
// the offset as stored; a read that fails ends the search. The scanner, its directory walk and
// the writer all look this way.

#include "core/zip_local_header_search.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

const Bytes kHeader = {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00};
const Bytes kCentralSignature = {0x50, 0x4B, 0x01, 0x02, 0x14, 0x00};

// A file with bytes at a few places, and places where a read fails.
struct Places {
  std::map<std::int64_t, Bytes> bytes;
  std::set<std::int64_t> failing;
};

struct Case {
  const char* what;
  std::uint64_t offset;
  std::int64_t shift;
  Places file;
  std::optional<std::int64_t> found;
  bool failed;
  std::vector<std::int64_t> reads;  // the places read, in order
};

TEST(ZipLocalHeaderSearch, LooksWhereTheShiftPutsItThenWhereTheOffsetSays) {
  constexpr std::uint64_t kTooFar = std::uint64_t{1} << 62;
  const std::vector<Case> cases = {
      {"no shift: one place", 200, 0, {{{200, kHeader}}, {}}, 200, false, {200}},
      {"no shift, nothing there", 200, 0, {{{200, kCentralSignature}}, {}}, std::nullopt, false, {200}},
      {"shifted place first", 200, 50, {{{250, kHeader}, {200, kHeader}}, {}}, 250, false, {250}},
      {"then the offset as stored", 200, 50, {{{200, kHeader}}, {}}, 200, false, {250, 200}},
      {"neither", 200, 50, {{{250, kCentralSignature}}, {}}, std::nullopt, false, {250, 200}},
      {"a failed read ends the search", 200, 50, {{{200, kHeader}}, {250}}, std::nullopt, true, {250}},
      {"a failed second read", 200, 50, {{}, {200}}, std::nullopt, true, {250, 200}},
      {"the signature alone counts", 200, 0, {{{200, {0x50, 0x4B, 0x03, 0x04}}}, {}}, 200, false, {200}},
      {"three bytes are no signature", 200, 0, {{{200, {0x50, 0x4B, 0x03}}}, {}}, std::nullopt, false, {200}},
      {"no file holds the shifted place",
       kTooFar - 10,
       20,
       {{{static_cast<std::int64_t>(kTooFar - 10), kHeader}}, {}},
       static_cast<std::int64_t>(kTooFar - 10),
       false,
       {static_cast<std::int64_t>(kTooFar - 10)}},
      {"no file holds either place", ~std::uint64_t{0}, 20, {}, std::nullopt, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> reads;
    const LocalHeaderFound found = FindZipLocalHeader(c.offset, c.shift, [&](std::int64_t at) {
      reads.push_back(at);
      if (c.file.failing.contains(at)) return LocalHeaderRead{{}, true};
      const auto there = c.file.bytes.find(at);
      return LocalHeaderRead{there == c.file.bytes.end() ? std::span<const std::uint8_t>() : there->second, false};
    });
    EXPECT_EQ(found.position, c.found) << c.what;
    EXPECT_EQ(found.readFailed, c.failed) << c.what;
    EXPECT_EQ(reads, c.reads) << c.what;
  }
}

}  // namespace
}  // namespace velmor::test
