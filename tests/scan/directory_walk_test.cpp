// Listing a ZIP archive from its central directory: taken where it gives exactly what the full
// scan gives (ScanBytes checks that on every fixture of the scan tests), and left to the full
// scan everywhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <functional>

#include "core/byte_order.h"
#include "scan_recorder.h"
#include "support/byte_fixtures.h"
#include "support/signature_archives.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// A central record whose extra field holds the image of another record, with a name and a
// local-header offset that leads to a real local header.
Bytes RecordInsideExtraField() {
  BuiltZip inner = BuildZip({{"hidden.txt", ToBytes("h")}});
  const std::size_t innerRecordLength = 46 + std::string("hidden.txt").size();
  Bytes image(inner.bytes.begin() + static_cast<std::ptrdiff_t>(inner.centralOffsets[0]),
              inner.bytes.begin() + static_cast<std::ptrdiff_t>(inner.centralOffsets[0] + innerRecordLength));
  BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
  // Room for the image in record 0: the extra field is cut in, and the offsets after it move.
  const std::size_t at = zip.centralOffsets[0] + 46 + 5;
  zip.bytes.insert(zip.bytes.begin() + static_cast<std::ptrdiff_t>(at), image.begin(), image.end());
  le::Store16(zip.bytes.data() + zip.centralOffsets[0] + kCentralExtraLengthOffset,
              static_cast<std::uint16_t>(image.size()));
  le::Store32(zip.bytes.data() + at + kCentralLocalOffsetOffset, static_cast<std::uint32_t>(zip.localOffsets[1]));
  const std::size_t end = zip.bytes.size() - 22;
  le::Store32(zip.bytes.data() + end + 12, le::Load32(zip.bytes.data() + end + 12) + image.size());
  return zip.bytes;
}

// The walk of the file is the same whether anyone listens: only the notifications differ.
TEST(ItemHandler, ScanIsTheSameWithAndWithoutOne) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"plain archive", BuildZip({{"a.txt", ToBytes("1")}, {"b/", {}}}).bytes},
      {"a record's image inside an extra field", RecordInsideExtraField()},
  };
  for (const Case& c : cases) {
    for (const bool fullScanOnly : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fullScanOnly ? ", full scan" : ", either way"));
      TZipThread withHandler;
      withHandler.FFileName = "a.zip";
      withHandler.FFullScanOnly = fullScanOnly;
      std::int64_t items = 0;
      withHandler.FOnItem = [&items](TZipThread&, const TZipHeader&) { ++items; };
      MemoryByteSource source(c.bytes);
      const ScanOutcome heard = withHandler.ExecuteOn(source);

      TZipThread silent;
      silent.FFileName = "a.zip";
      silent.FFullScanOnly = fullScanOnly;
      MemoryByteSource again(c.bytes);
      const ScanOutcome unheard = silent.ExecuteOn(again);

      EXPECT_EQ(items, heard.entriesReported);
      EXPECT_EQ(unheard.entriesReported, heard.entriesReported);
      EXPECT_EQ(unheard.mode, heard.mode);
      EXPECT_EQ(unheard.stoppedEarly, heard.stoppedEarly);
      EXPECT_EQ(unheard.fromDirectory, heard.fromDirectory);
    }
  }
}

// Both ways over a file on disk: the full scan, then the scanner's choice.
struct FileListings {
  ScanTrace full;
  ScanTrace chosen;
};

FileListings ListBothWays(const fs::path& archive) {
  FileListings listings;
  for (const bool fullScanOnly : {true, false}) {
    ScanTrace& trace = fullScanOnly ? listings.full : listings.chosen;
    TZipThread scanner;
    scanner.FFileName = archive.string();
    scanner.FFullScanOnly = fullScanOnly;
    Record(scanner, trace);
    auto outcome = scanner.Execute();
    EXPECT_TRUE(outcome);
    if (outcome) trace.outcome = outcome.value();
  }
  ExpectSameListing(listings.full, listings.chosen);
  return listings;
}

// A tree whose only file is an archive stored as it is: its headers lie in the outer entry's data.
std::vector<TreeFile> TreeHoldingArchive(const Bytes& inner, const std::string& innerName) {
  return {{innerName, std::string(inner.begin(), inner.end())}, {"after.txt", "after"}};
}

struct ToolCase {
  const char* what;
  std::function<fs::path(const TempDir&)> make;
  bool fromDirectory;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.what; }

std::vector<ToolCase> ToolCases() {
  const auto lzhInside = [] {
    TempDir inner;
    return TreeHoldingArchive(ReadBytes(MakeJlha(inner, SampleTree(), 2)), "inner.lzh");
  };
  const auto zipInside = [] {
    TempDir inner;
    return TreeHoldingArchive(ReadBytes(MakeInfoZip(inner, SampleTree())), "inner.zip");
  };
  Bytes stub = ToBytes("MZ");
  stub.resize(5000, 0x90);
  return {
      {"Info-ZIP", [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); }, true},
      {"Info-ZIP streamed", [](const TempDir& d) { return MakeStreamedZip(d, SampleTree()); }, true},
      {"7-Zip", [](const TempDir& d) { return Make7zZip(d, SampleTree()); }, true},
      {"Python zipfile",
       [](const TempDir& d) {
         return MakePythonZip(d, {{ToShiftJis("日本語.txt"), "abc", false}, {"utf8/é.txt", "d", true}});
       },
       true},
      {"Info-ZIP named .exe", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {}, "plain.exe"); }, true},
      {"zip -A stub, .exe",
       [stub](const TempDir& d) { return MakeSelfExtractingZip(d, MakeInfoZip(d, SampleTree()), stub); }, true},
      {"zip -A stub, .zip",
       [stub](const TempDir& d) { return MakeSelfExtractingZip(d, MakeInfoZip(d, SampleTree()), stub, "sfx.zip"); },
       true},
      {"stored LZH inside, .exe",
       [lzhInside](const TempDir& d) { return MakeInfoZip(d, lzhInside(), {"-0"}, "outer.exe"); }, true},
      {"stored ZIP inside, streamed", [zipInside](const TempDir& d) { return MakeStreamedZip(d, zipInside()); }, true},
      {"zip -fz", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {"-fz"}, "fz.zip"); }, true},
      // Info-ZIP's end records here do not check out (unzip: "missing 4294967182 bytes"): the
      // full scan lists it, its streamed ZIP64 entries walked over.
      {"zip -fz streamed",
       [](const TempDir& d) {
         MakeInfoZip(d, SampleTree());  // the tree in d/src
         RunTool({"sh", "-c", "cd src && zip -q -fz -r - . | cat > ../fzpiped.zip"}, d.path());
         return d / "fzpiped.zip";
       },
       false},
      {"zip - - to a pipe",
       [](const TempDir& d) {
         RunTool({"sh", "-c", "printf 'hello world\\n' | zip -q - - | cat > piped.zip"}, d.path());
         return d / "piped.zip";
       },
       true},
      {"Python force_zip64",
       [](const TempDir& d) {
         RunTool({"python3", "-c",
                  "import zipfile, sys\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                  "  with z.open('forced.txt', 'w', force_zip64=True) as f: f.write(b'forced')\n"
                  "  z.writestr('plain.txt', b'plain')\n",
                  (d / "forced.zip").string()});
         return d / "forced.zip";
       },
       true},
      {"stub, offsets not adjusted, .zip",
       [stub](const TempDir& d) {
         Bytes bytes = stub;
         Append(bytes, ReadBytes(MakeInfoZip(d, SampleTree())));
         WriteBytes(d / "prefixed.zip", bytes);
         return d / "prefixed.zip";
       },
       true},
      {"zip -fz behind a stub, offsets not adjusted, .exe",
       [stub](const TempDir& d) {
         Bytes bytes = stub;
         Append(bytes, ReadBytes(MakeInfoZip(d, SampleTree(), {"-fz"}, "fz.zip")));
         WriteBytes(d / "fzsfx.exe", bytes);
         return d / "fzsfx.exe";
       },
       true},
      {"jlha level 1", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 1); }, false},
      {"jlha level 2 named .exe",
       [](const TempDir& d) {
         const fs::path exe = d / "lzh.exe";
         fs::copy_file(MakeJlha(d, SampleTree(), 2), exe);
         return exe;
       },
       false},
  };
}

class ToolArchives : public ::testing::TestWithParam<ToolCase> {};
INSTANTIATE_TEST_SUITE_P(Tools, ToolArchives, ::testing::ValuesIn(ToolCases()), [](const auto& info) {
  std::string name;
  for (const char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST_P(ToolArchives, ListTheSameBothWays) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("7zz");
  VELMOR_REQUIRE_TOOL("jlha");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const FileListings listings = ListBothWays(GetParam().make(dir));
  EXPECT_FALSE(listings.full.entries.empty());
  EXPECT_EQ(listings.chosen.outcome.fromDirectory, GetParam().fromDirectory);
}

// A central record that marks a value as in its ZIP64 field: listed with the value when the
// field holds it, not listed (never read past) when it does not; the same both ways.
TEST(Zip64Field, ListedOnlyWhenItHoldsWhatItsRecordMarks) {
  VELMOR_REQUIRE_TOOL("python3");
  Bytes fiveGibibytes;
  for (int i = 0; i < 8; ++i) fiveGibibytes.push_back(static_cast<std::uint8_t>((std::uint64_t{5} << 30) >> (8 * i)));
  const struct {
    const char* what;
    Bytes field;         // the first entry's ZIP64 field data
    std::size_t marked;  // the central record's field set to all ones
    std::vector<std::string> names;
    std::string firstSize;
  } cases[] = {
      {"uncompressed size in the field",
       fiveGibibytes,
       kCentralUncompressedSizeOffset,
       {"a.txt", "b.txt"},
       "5368709120"},
      {"field too short for it", Bytes(4, 0), kCentralUncompressedSizeOffset, {"b.txt"}, ""},
      {"local-header offset past the end", fiveGibibytes, kCentralLocalOffsetOffset, {"b.txt"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path zip = MakeZipWithExtras(dir, {{"a.txt", ExtraRecord(1, c.field)}, {"b.txt", {}}});
    Bytes bytes = ReadBytes(zip);
    const Bytes signature{0x50, 0x4B, 0x01, 0x02};
    const auto central = std::search(bytes.begin(), bytes.end(), signature.begin(), signature.end()) - bytes.begin();
    le::Store32(bytes.data() + central + static_cast<std::ptrdiff_t>(c.marked), 0xFFFFFFFF);
    WriteBytes(zip, bytes);
    const FileListings listings = ListBothWays(zip);
    EXPECT_EQ(listings.full.Names(), c.names);
    EXPECT_TRUE(listings.chosen.outcome.fromDirectory);
    if (!c.firstSize.empty()) {
      EXPECT_EQ(std::to_string(listings.full.entries[0].UncompressedSize()), c.firstSize);
    }
  }
}

// A local-header signature inside the directory (a record's comment, name or extra field) or
// in the archive's comment after it is no header: both ways list every entry, as unzip and
// 7-Zip do (tests/cli/signature_in_directory_test.cpp), and the directory gives the listing.
TEST(SignatureInsideTheDirectory, ListsEveryEntryBothWays) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("python3");
  for (const SignatureInDirectoryCase& c : SignatureInDirectoryCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const FileListings listings = ListBothWays(c.make(dir));
    EXPECT_EQ(listings.full.Names(), c.names);
    EXPECT_TRUE(listings.chosen.outcome.fromDirectory);
  }
}

// Files the walk of the directory leaves to the full scan: each would list otherwise from it.
TEST(FullScanKept, WhereTheDirectoryIsNotAllThereIs) {
  const BuiltZip plain = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
  const Bytes lzh = BuildLzhArchive({{1, "lzh.txt", ToBytes("x")}});
  BuiltZip brokenChain = plain;
  // The first record claims one byte of comment more: the next step lands inside record 1.
  le::Store16(brokenChain.bytes.data() + brokenChain.centralOffsets[0] + kCentralCommentLengthOffset, 1);
  Bytes empty;
  AppendLe32(empty, 0x06054B50);
  empty.resize(22, 0);
  struct Case {
    const char* what;
    Bytes bytes;
    std::string name;
    std::vector<std::string> listed;  // by the full scan
  };
  const Case cases[] = {
      {"an LZH archive before the ZIP, undecided",
       BuildZip({{"z.txt", ToBytes("z")}}, lzh).bytes,
       "both.exe",
       {"lzh.txt"}},
      {"a ZIP named .lzh", plain.bytes, "named.lzh", {}},
      {"an empty directory after an LZH archive",
       [&] {
         Bytes b = lzh;
         Append(b, empty);
         return b;
       }(),
       "empty.exe",
       {"lzh.txt"}},
      {"records that do not follow one another", brokenChain.bytes, "broken.zip", {"a.txt"}},
      // Its end record is the stored ZIP's, and checks out as a prefixed archive: the prefix is
      // an LZH archive, and its own entries are the ones listed.
      {"an LHA archive whose last entry is a stored ZIP, named .lha",
       BuildLzhArchive({{1, "readme.txt", ToBytes("read me")}, {1, "inner.zip", plain.bytes}}),
       "outer.lha",
       {"readme.txt", "inner.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScanTrace full = ScanBytes(c.bytes, c.name);
    EXPECT_EQ(full.Names(), c.listed);
    EXPECT_FALSE(full.alsoFromDirectory);
  }
  // The same archive as it was made is listed from its directory.
  EXPECT_TRUE(ScanBytes(plain.bytes, "plain.exe").alsoFromDirectory);
  EXPECT_TRUE(ScanBytes(BuildZip({{"z.txt", ToBytes("z")}}, ToBytes("MZ-l")).bytes, "sfx.zip").alsoFromDirectory);
}

// Many records across the walk's windows, names longer than a chunk, local headers close
// together and far apart, and every window size of the full scan.
class WindowEdges : public ScanTest {};
VELMOR_SCAN_TEST_WINDOWS(WindowEdges);

TEST_P(WindowEdges, ListTheSameBothWays) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "entry-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'n');
    if (i % 500 == 7) name += std::string(5000, 'L');
    entries.push_back({name, Bytes(i % 400 == 3 ? 70000 : static_cast<std::size_t>(i % 13), 'd')});
  }
  const Bytes stub(777, 0x90);
  const BuiltZip zip = BuildZip(entries, stub);
  const ScanTrace full = Scan(zip.bytes, "many.exe");
  EXPECT_EQ(full.entries.size(), entries.size());
  EXPECT_TRUE(full.alsoFromDirectory);
}

// Reads that fail over a part of the file, as a bad sector does; `from` the second reading on,
// when `secondTimeOnly` (a read that succeeded once, then failed).
class BadRegionSource final : public ByteSource {
 public:
  BadRegionSource(const Bytes& bytes, std::int64_t bad, bool secondTimeOnly)
      : bytes_(bytes), bad_(bad), secondTimeOnly_(secondTimeOnly) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    MemoryByteSource whole(bytes_);
    const std::int64_t end = offset + static_cast<std::int64_t>(out.size());
    if (bad_ >= Size() || offset > bad_ || end <= bad_ || (secondTimeOnly_ && !seen_++)) {
      return whole.ReadAt(offset, out);
    }
    NoteFailure(bad_, EIO);
    return whole.ReadAt(offset, out.first(static_cast<std::size_t>(bad_ - offset)));
  }

 private:
  const Bytes& bytes_;
  std::int64_t bad_;
  bool secondTimeOnly_;
  int seen_ = 0;
};

TEST(WalkReadFailures, EndTheListingAsTheFullScanEndsIt) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 1500; ++i) {
    entries.push_back({"a-long-name-for-a-large-directory-" + std::to_string(i), Bytes(i == 2 ? 100000 : 10, 'x')});
  }
  const BuiltZip zip = BuildZip(entries);
  struct Case {
    const char* what;
    std::int64_t bad;
    bool sameAsFullScan;  // else the walk, which never reads there, lists every entry
  };
  const Case cases[] = {
      {"in the second local header", static_cast<std::int64_t>(zip.localOffsets[1]) + 5, true},
      {"inside the directory", static_cast<std::int64_t>(zip.centralOffsets[100]) + 7, true},
      {"in the data of a large entry", static_cast<std::int64_t>(zip.localOffsets[2]) + 50000, false},
      {"never", static_cast<std::int64_t>(zip.bytes.size()) + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BadRegionSource fullSource(zip.bytes, c.bad, false);
    const ScanTrace full = ScanSource(fullSource, "bad.zip", true);
    BadRegionSource source(zip.bytes, c.bad, false);
    const ScanTrace chosen = ScanSource(source, "bad.zip", false);
    EXPECT_EQ(full.outcome.readError.has_value(), c.bad < static_cast<std::int64_t>(zip.bytes.size()));
    if (c.sameAsFullScan) {
      ExpectSameListing(full, chosen);
    } else {
      EXPECT_TRUE(chosen.outcome.fromDirectory);
      EXPECT_EQ(chosen.entries.size(), entries.size());
      EXPECT_FALSE(chosen.outcome.readError);
    }
  }
}

// The directory is read before any entry is reported, each local header as its entry is: a
// read of a local header that fails ends the listing there, with the entries before it and the
// failure, and one that would fail only when read again is never seen.
TEST(WalkReadFailures, OfALocalHeaderEndTheListingThere) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({"e" + std::to_string(i), Bytes(100000, 'x')});
  const BuiltZip zip = BuildZip(entries);
  const std::int64_t bad = static_cast<std::int64_t>(zip.localOffsets[3]) + 5;
  {
    BadRegionSource source(zip.bytes, bad, false);
    const ScanTrace chosen = ScanSource(source, "bad.zip", false);
    EXPECT_TRUE(chosen.outcome.fromDirectory);
    EXPECT_EQ(chosen.Names(), (std::vector<std::string>{"e0", "e1", "e2"}));
    EXPECT_EQ(chosen.outcome.entriesReported, 3);
    ASSERT_TRUE(chosen.outcome.readError);
    EXPECT_EQ(chosen.outcome.readError->systemError, EIO);
  }
  BadRegionSource flaky(zip.bytes, bad, true);
  const ScanTrace once = ScanSource(flaky, "flaky.zip", false);
  EXPECT_TRUE(once.outcome.fromDirectory);
  EXPECT_EQ(once.outcome.entriesReported, 5);
  EXPECT_FALSE(once.outcome.readError);
}

// The listing reads the directory twice (the check, then the report, through a window kept
// small: memory is dearer than a read of cached bytes) and the local headers once.
TEST(WalkReads, LocalHeadersOnce) {
  struct Case {
    const char* what;
    int count;
    std::size_t dataSize;
  };
  const Case cases[] = {{"many small entries", 20000, 20}, {"a few large entries", 30, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZipFixtureEntry> entries;
    for (int i = 0; i < c.count; ++i) {
      entries.push_back({"folder/entry-" + std::to_string(i) + ".txt", Bytes(c.dataSize, 'x')});
    }
    const BuiltZip zip = BuildZip(entries);
    CountingSource source(zip.bytes);
    const ScanTrace chosen = ScanSource(source, "many.zip", false);
    EXPECT_TRUE(chosen.outcome.fromDirectory);
    EXPECT_EQ(chosen.outcome.entriesReported, c.count);
    const std::int64_t directory = static_cast<std::int64_t>(zip.bytes.size() - zip.centralOffsets[0]);
    std::int64_t headers = 0;  // fixed part and name of each local header
    for (const ZipFixtureEntry& entry : entries) headers += 30 + static_cast<std::int64_t>(entry.name.size());
    const std::int64_t between = static_cast<std::int64_t>(zip.centralOffsets[0]);
    // Small entries are read with their headers; large ones a page around each header.
    const std::int64_t locals = c.dataSize < 4096 ? between : headers + c.count * 4096;
    const std::int64_t needed = 2 * directory + locals;
    EXPECT_LE(source.bytesRead, needed * 11 / 10 + 65536) << "needed " << needed;
  }
}

}  // namespace
}  // namespace velmor::test
