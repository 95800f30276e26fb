// The scanner and the writer read LZH headers with one reader: every header the scanner lists,
// the writer accepts, and every header it refuses, the writer refuses too. A table of headers at
// the edges of the size rules (each level, each extended type at its minimum size and one byte
// short, level-1 base headers around their minimum, a header running past the end of the file,
// a level-1 chain longer than the compressed size that counts it, names with separators, level-2
// headers of other archivers), each listed and written from a file; what is written passes lhasa.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/lzh_layout.h"
#include "scan/zip_thread.h"
#include "support/byte_fixtures.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

struct HeaderCase {
  const char* what;
  Bytes bytes;                 // the header under test at 0, and whatever follows it
  bool listed;                 // and so written
  const char* name = nullptr;  // the listed name, when listed
};

LzhFixture Entry(int level, std::string name, std::vector<LzhExtendedFixture> extended = {}) {
  LzhFixture entry;
  entry.level = level;
  entry.name = std::move(name);
  entry.data = ToBytes("abc");
  entry.time = level == 2 ? 0x4B000000 : 0x3C216000;
  entry.extended = std::move(extended);
  return entry;
}

LzhExtendedFixture Extended(std::uint8_t type, std::size_t size, std::uint8_t fill = 0) {
  return {type, Bytes(size - kLzhExtendedMinimumSize, fill)};
}

// A level-1 header with an empty base name and its name in a 0x01 header, its base header cut
// to `baseSize` bytes by dropping bytes of the data CRC, OS id and first size from the front.
Bytes Level1WithBaseSize(std::size_t baseSize) {
  Bytes bytes = BuildLzhArchive({Entry(1, "", {{kLzhExtendedName, ToBytes("a.txt")}})});
  const std::size_t full = bytes[kLzhSizeOffset] + kLzhBytesBeforeH;  // 27: 22 + 5
  bytes.erase(bytes.begin() + kLzhNameOffset,
              bytes.begin() + static_cast<std::ptrdiff_t>(kLzhNameOffset + full - baseSize));
  bytes[kLzhSizeOffset] = static_cast<std::uint8_t>(baseSize - kLzhBytesBeforeH);
  FixLzhChecks(bytes);
  return bytes;
}

// A level-1 header whose last extended header announces one more past the end of the file.
Bytes Level1ChainPastEnd() {
  LzhFixture entry = Entry(1, "a.txt", {{kLzhExtendedUnixTime, Bytes(4, 0)}});
  entry.data.clear();
  Bytes bytes = BuildLzhEntry(entry);
  le::Store16(bytes.data() + bytes.size() - kLzhNextSizeWidth, 40);
  return bytes;
}

// A level-1 header without data whose compressed size, which counts the extended headers,
// leaves `room` bytes for them: a chain of 10 bytes.
Bytes Level1WithRoom(std::uint32_t room) {
  LzhFixture entry = Entry(1, "a.txt", {{kLzhExtendedUnixTime, Bytes(4, 0)}, {0x7F, Bytes(0)}});
  entry.data.clear();
  Bytes bytes = BuildLzhEntry(entry);
  le::Store32(bytes.data() + kLzhCompressedSizeOffset, room);
  FixLzhChecks(bytes);
  bytes.push_back(0);
  return bytes;
}

// A level-2 header whose T takes in padding after its chain that the file cuts short: the
// chain lies whole in the file, the header still runs past the end.
Bytes Level2PastEnd() {
  LzhFixture entry = Entry(2, "", {{kLzhExtendedName, ToBytes("a.txt")}});
  entry.data.clear();
  entry.paddingInsideT = 4;
  Bytes bytes = BuildLzhEntry(entry);
  bytes.resize(bytes.size() - 2);
  return bytes;
}

std::vector<HeaderCase> Cases() {
  const Bytes name = ToBytes("a.txt");
  std::vector<HeaderCase> cases = {
      {"level 0", BuildLzhArchive({Entry(0, "a.txt")}), true, "a.txt"},
      {"level 0, \"\\\" separator", BuildLzhArchive({Entry(0, "dir\\a.txt")}), true, "dir/a.txt"},
      // Its data CRC of zero is cut off: read as zeros, the checksum would still hold.
      {"level 0 cut by the end of the file",
       [] {
         Bytes b = BuildLzhEntry(Entry(0, "a.txt"));
         le::Store16(b.data() + kLzhNameOffset + 5, 0);
         FixLzhChecks(b);
         b.resize(kLzhNameOffset + 5);
         return b;
       }(),
       false},
      {"level 1", BuildLzhArchive({Entry(1, "a.txt")}), true, "a.txt"},
      {"level 1, 0xFF separator in a directory header",
       BuildLzhArchive({Entry(1, "a.txt", {{kLzhExtendedDirectory, ToBytes("dir\xFF")}})}), true, "dir/a.txt"},
      {"level 1 base header of 24 bytes", Level1WithBaseSize(24), false},
      {"level 1 base header of 25 bytes", Level1WithBaseSize(25), false},
      {"level 1 base header of 26 bytes", Level1WithBaseSize(26), false},
      {"level 1 base header of 27 bytes", Level1WithBaseSize(27), true, "a.txt"},
      {"level 1 chain running past the end of the file", Level1ChainPastEnd(), false},
      {"level 1 chain as long as the compressed size", Level1WithRoom(10), true, "a.txt"},
      {"level 1 chain longer than the compressed size", Level1WithRoom(9), false},
      {"level 2", BuildLzhArchive({Entry(2, "", {{kLzhExtendedName, name}})}), true, "a.txt"},
      {"level 2, 0xFF separator in a directory header",
       BuildLzhArchive({Entry(2, "", {{kLzhExtendedDirectory, ToBytes("dir\xFF")}, {kLzhExtendedName, name}})}), true,
       "dir/a.txt"},
      {"level 2 running past the end of the file", Level2PastEnd(), false},
  };
  // Level-2 headers of other archivers: padding after the chain, T two short, no 0x00 header.
  for (const Level2Shape& shape : OtherArchiversLevel2Shapes()) {
    cases.push_back({shape.what, BuildLzhArchive({shape.entry}), true, "shape.txt"});
  }
  // Each extended type at its minimum size and one byte short, at levels 1 and 2.
  struct Minimum {
    std::uint8_t type;
    std::size_t size;
  };
  for (const Minimum m : {Minimum{kLzhExtendedCrc, 5}, Minimum{kLzhExtendedWindowsTime, 27},
                          Minimum{kLzhExtendedUnixTime, 7}, Minimum{0x7F, 3}}) {
    for (const int level : {1, 2}) {
      for (const std::size_t size : {m.size, m.size - 1}) {
        if (size < kLzhExtendedMinimumSize) continue;  // a frame of 2 bytes is no extended header
        static std::vector<std::string> whats;         // the case's text outlives the table
        whats.push_back("level " + std::to_string(level) + ", extended header 0x" + (m.type < 0x10 ? "0" : "") +
                        [&] {
                          char hex[3];
                          std::snprintf(hex, sizeof hex, "%X", m.type);
                          return std::string(hex);
                        }() +
                        " of " + std::to_string(size) + " bytes");
        std::vector<LzhExtendedFixture> chain = {Extended(m.type, size)};
        if (level == 2) chain.push_back({kLzhExtendedName, name});
        LzhFixture entry = Entry(level, level == 1 ? "a.txt" : "", chain);
        entry.crcHeader = m.type != kLzhExtendedCrc;  // the 0x00 header under test is the only one
        cases.push_back({whats.back().c_str(), BuildLzhArchive({entry}), size == m.size, "a.txt"});
      }
    }
  }
  return cases;
}

// The entries a listing of `archive` reports, by position.
std::map<std::int64_t, std::string> Listed(const fs::path& archive) {
  std::map<std::int64_t, std::string> listed;
  TZipThread scanner;
  scanner.FFileName = archive.string();
  scanner.FOnItem = [&](TZipThread&, const TZipHeader& entry) { listed[entry.HeaderPos] = entry.FileName; };
  scanner.Execute();
  return listed;
}

TEST(LzhReaderAgreement, WhatTheScannerListsTheWriterAcceptsAndNothingElse) {
  VELMOR_REQUIRE_TOOL("lhasa");
  ScopedTimeZone zone("Asia/Tokyo");
  for (const HeaderCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path lzh = dir / "case.lzh";
    WriteBytes(lzh, c.bytes);

    const auto listed = Listed(lzh);
    const bool scannerLists = listed.count(0) == 1;
    EXPECT_EQ(scannerLists, c.listed);
    if (scannerLists && c.name != nullptr) {
      EXPECT_EQ(listed.at(0), c.name);
    }

    const ChangeReport report = ChangeOrFail(lzh, {0});
    ASSERT_EQ(report.entries.size(), 1u);
    const bool writerAccepts = report.entries[0].stored.ok();
    EXPECT_EQ(writerAccepts, scannerLists)
        << "writer: " << (writerAccepts ? -1 : static_cast<int>(report.entries[0].stored.error().kind));
    if (!writerAccepts) {
      EXPECT_EQ(ReadBytes(lzh), c.bytes);
      continue;
    }
    // Written in place: lhasa tests it clean and shows the picked date.
    const ProcessResult tested = RunTool({"lhasa", "t", lzh.string()});
    EXPECT_EQ(CountOf(tested.out, "Tested"), 1u) << tested.out << tested.err;
    EXPECT_EQ(CountOf(RunTool({"lhasa", "v", lzh.string()}).out, "May  1  2010"), 1u);
  }
}

}  // namespace
}  // namespace velmor::test
