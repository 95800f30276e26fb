// velmor-cli set-time and touch: the archive a user gets back lists again with every entry,
// shows the picked time, keeps its length, and the tools still test it clean.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "cli_runner.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPicked = "2010/05/01 12:34:57";

// What each maker's archive is checked with after the change.
struct ToolCase {
  const char* what;
  std::function<fs::path(const TempDir&)> make;
  std::vector<std::string> witness;  // the archive's path is appended
  const char* shownTime;             // DOS fields show even seconds, level 2 the Unix time
};

std::vector<ToolCase> ToolCases() {
  return {
      {"Info-ZIP with UT fields",
       [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); },
       {"unzip", "-tq"},
       "2010/05/01 12:34:56"},
      {"7-Zip",
       [](const TempDir& d) { return Make7zZip(d, SampleTree()); },
       {"7zz", "t", "-bso0"},
       "2010/05/01 12:34:56"},
      {"streamed zip",
       [](const TempDir& d) { return MakeStreamedZip(d, SampleTree()); },
       {"unzip", "-tq"},
       "2010/05/01 12:34:56"},
      {"self-extracting zip",
       [](const TempDir& d) { return MakeSelfExtractingZip(d, MakeInfoZip(d, SampleTree()), ToBytes("MZ stub")); },
       {"unzip", "-tq"},
       "2010/05/01 12:34:56"},
      {"jlha level 0",
       [](const TempDir& d) { return MakeJlha(d, SampleTree(), 0); },
       {"lhasa", "t"},
       "2010/05/01 12:34:56"},
      {"jlha level 1",
       [](const TempDir& d) { return MakeJlha(d, SampleTree(), 1); },
       {"lhasa", "t"},
       "2010/05/01 12:34:56"},
      {"jlha level 2",
       [](const TempDir& d) { return MakeJlha(d, SampleTree(), 2); },
       {"lhasa", "t"},
       "2010/05/01 12:34:57"},
  };
}

TEST(SetTimeCommand, AllEntriesOfRealArchivesListAgainWithThePickedTime) {
  for (const char* tool : {"zip", "unzip", "7zz", "jlha", "lhasa"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  for (const ToolCase& c : ToolCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path archive = c.make(dir);
    const auto before = List(archive);
    const auto size = fs::file_size(archive);
    ASSERT_FALSE(before.empty());

    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Every header is accepted again, at the same place, with the same name and size.
    const auto after = List(archive);
    ASSERT_EQ(after.size(), before.size());
    std::string expectedOut;
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].pos, before[i].pos);
      EXPECT_EQ(after[i].name, before[i].name);
      EXPECT_EQ(after[i].size, before[i].size);
      EXPECT_EQ(after[i].time, c.shownTime) << after[i].name;
      expectedOut += before[i].pos + "\t" + c.shownTime + "\t" + before[i].name + "\n";
    }
    EXPECT_EQ(r.out, expectedOut);
    EXPECT_EQ(fs::file_size(archive), size);

    std::vector<std::string> witness = c.witness;
    witness.push_back(archive.string());
    RunTool(witness);
  }
}

// --all writes and prints in parts while the scan goes on: an archive of several parts comes
// out as one listing, every entry once, in order, and a chosen entry of a later part is found.
TEST(SetTimeCommand, ArchivesOfManyPartsAreWrittenWholeAndInOrder) {
  VELMOR_REQUIRE_TOOL("python3");
  VELMOR_REQUIRE_TOOL("unzip");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  std::vector<PythonZipEntry> entries;
  for (int i = 0; i < 9000; ++i) entries.push_back({"d" + std::to_string(i / 1000) + "/f" + std::to_string(i), "x"});
  const fs::path archive = MakePythonZip(dir, entries);
  const auto before = List(archive);
  ASSERT_EQ(before.size(), entries.size());

  const ProcessResult some =
      Cli({"set-time", "--time", "2009/01/02 03:04:06", "--pos", before[8500].pos, archive.string()});
  EXPECT_EQ(some.exitCode, 0) << some.err;
  EXPECT_EQ(some.out, before[8500].pos + "\t2009/01/02 03:04:06\t" + before[8500].name + "\n");

  const ProcessResult all = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.err, "");
  std::string expectedOut;
  for (const Listed& row : before) expectedOut += row.pos + "\t2010/05/01 12:34:56\t" + row.name + "\n";
  EXPECT_EQ(all.out, expectedOut);
  const auto after = List(archive);
  ASSERT_EQ(after.size(), before.size());
  for (const Listed& row : after) ASSERT_EQ(row.time, "2010/05/01 12:34:56") << row.name;
  RunTool({"unzip", "-tq", archive.string()});
}

TEST(SetTimeCommand, OnlyTheChosenEntriesChange) {
  VELMOR_REQUIRE_TOOL("jlha");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = MakeJlha(dir, SampleTree(), 2);
  const auto before = List(archive);
  ASSERT_GE(before.size(), 4u);

  // One entry by position, one by its Japanese name as the listing prints it.
  const Listed& byPos = before[0];
  const auto named =
      std::find_if(before.begin(), before.end(), [](const Listed& l) { return l.name == "表示/ソ.txt"; });
  ASSERT_NE(named, before.end());
  ASSERT_NE(named, before.begin());
  const Listed& byName = *named;
  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--pos", byPos.pos, archive.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ProcessResult r2 = Cli({"set-time", "--time=" + std::string(kPicked), byName.name, archive.string()});
  ASSERT_EQ(r2.exitCode, 0) << r2.err;
  EXPECT_EQ(r2.out, byName.pos + "\t2010/05/01 12:34:57\t表示/ソ.txt\n");

  const auto after = List(archive);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool chosen = i == 0 || after[i].name == byName.name;
    EXPECT_EQ(after[i].time, chosen ? "2010/05/01 12:34:57" : before[i].time) << after[i].name;
  }
}

TEST(SetTimeCommand, DryRunPrintsWhatWouldBeWrittenAndWritesNothing) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(archive);
  const ProcessResult r = Cli({"set-time", "--dry-run", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(List(archive).size()));
  EXPECT_NE(r.out.find("\t2010/05/01 12:34:56\treadme.txt\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "--dry-run のため、書庫には何も書き込んでいません。\n");
  EXPECT_EQ(ReadBytes(archive), original);
}

TEST(SetTimeCommand, DosOnlyLeavesTheExtendedTimesAlone) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = MakeInfoZip(dir, {{"a.txt", "a", "2001-02-03 04:05:06"}});
  ASSERT_EQ(Cli({"set-time", "--dos-only", "--time", kPicked, "--all", archive.string()}).exitCode, 0);
  const ProcessResult json = Cli({"list", "--json", archive.string()});
  EXPECT_NE(json.out.find("\"time\":\"2010/05/01 12:34:56\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"field\":\"UT\",\"record\":\"central\",\"mtime\":\"2001/02/03 04:05:06\""),
            std::string::npos)
      << json.out;

  ASSERT_EQ(Cli({"set-time", "--time", kPicked, "--all", archive.string()}).exitCode, 0);
  const ProcessResult json2 = Cli({"list", "--json", archive.string()});
  EXPECT_NE(json2.out.find("{\"field\":\"UT\",\"record\":\"central\",\"mtime\":\"2010/05/01 12:34:57\""),
            std::string::npos)
      << json2.out;
}

TEST(SetTimeCommand, EntriesThatCannotBeWrittenAreNamedAndTheRestGoOn) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  MakeTree(dir / "src", {{"plain.txt", "p"}, {"secret.txt", "s"}});
  const fs::path archive = dir / "mixed.zip";
  RunTool({"zip", "-q", archive.string(), "plain.txt"}, dir / "src");
  // Info-ZIP always gives encrypted entries a data descriptor: their DOS time checks the password.
  RunTool({"zip", "-q", "-e", "-P", "pw", archive.string(), "secret.txt"}, dir / "src");
  const auto before = List(archive);
  ASSERT_EQ(before.size(), 2u);

  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, before[0].pos + "\t2010/05/01 12:34:56\tplain.txt\n");
  EXPECT_EQ(r.err.rfind(before[1].pos + "\tsecret.txt\t暗号化", 0), 0u) << r.err;
  EXPECT_EQ(List(archive)[1].time, before[1].time);
}

// A written entry that keeps a time field of its own (here a UT cut inside its second time) is
// printed as written and named on standard error with the reason; the exit status says so.
TEST(SetTimeCommand, EntriesKeepingTimeFieldsOfTheirOwnAreNamed) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const Bytes old{0x72, 0x83, 0x7B, 0x3A};  // 2001-02-03 04:05:06 UTC
  Bytes cut{7};
  cut.insert(cut.end(), old.begin(), old.end());
  cut.insert(cut.end(), {1, 2});
  Bytes whole{1};
  whole.insert(whole.end(), old.begin(), old.end());
  const fs::path archive =
      MakeZipWithExtras(dir, {{"good.txt", ExtraRecord(0x5455, whole)}, {"cut.txt", ExtraRecord(0x5455, cut)}});
  const auto before = List(archive);
  ASSERT_EQ(before.size(), 2u);
  const std::string expectedOut =
      before[0].pos + "\t2010/05/01 12:34:56\tgood.txt\n" + before[1].pos + "\t2010/05/01 12:34:56\tcut.txt\n";
  const std::string expectedErr =
      before[1].pos +
      "\tcut.txt\t書き換えていない日時フィールドがあります（展開するツールによっては元の日時に"
      "なります）: UT（セントラルディレクトリ: 日時の途中で切れています）、UT（ローカルヘッダー: "
      "日時の途中で切れています）\n";

  const Bytes original = ReadBytes(archive);
  const ProcessResult dry = Cli({"set-time", "--dry-run", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(dry.exitCode, 3);
  EXPECT_EQ(dry.out, expectedOut);
  // The same report, then a line that marks the run as one that wrote nothing.
  EXPECT_EQ(dry.err, expectedErr + "--dry-run のため、書庫には何も書き込んでいません。\n");
  EXPECT_EQ(ReadBytes(archive), original);

  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, expectedOut);
  EXPECT_EQ(r.err, expectedErr);

  // The listing shows the modification time written and the cut times as unreadable.
  const ProcessResult json = Cli({"list", "--json", archive.string()});
  for (const char* record : {"central", "local"}) {
    const std::string field = std::string("{\"field\":\"UT\",\"record\":\"") + record +
                              "\",\"damaged\":true,\"reason\":\"too-short\",\"mtime\":\"2010/05/01 12:34:57\","
                              "\"mtime_raw\":1272684897,\"atime\":null,\"atime_raw\":null,\"ctime\":null,"
                              "\"ctime_raw\":null}";
    EXPECT_NE(json.out.find(field), std::string::npos) << json.out;
  }
  EXPECT_NE(json.out.find("{\"field\":\"UT\",\"record\":\"local\",\"mtime\":\"2010/05/01 12:34:57\""),
            std::string::npos)
      << json.out;

  // Writing only the DOS fields is the user's choice: no entry is named.
  const ProcessResult dosOnly = Cli({"set-time", "--dos-only", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(dosOnly.exitCode, 0);
  EXPECT_EQ(dosOnly.err, "");
}

TEST(SetTimeCommand, UsageErrorsWriteNothing) {
  VELMOR_REQUIRE_TOOL("zip");
  TempDir dir;
  const fs::path archive = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(archive);
  const std::vector<std::vector<std::string>> bad = {
      {"set-time", "--all", archive.string()},                                        // no time
      {"set-time", "--time", "2010/05/01", "--all", archive.string()},                // not a whole time
      {"set-time", "--time", "1979/12/31 23:59:59", "--all", archive.string()},       // before DOS dates
      {"set-time", "--time", kPicked, archive.string()},                              // nothing chosen
      {"set-time", "--time", kPicked, "--pos", "1", "readme.txt", archive.string()},  // two ways to choose
      {"set-time", "--time", kPicked, "--pos", "x1", archive.string()},               // not a position
      {"set-time", "--time", kPicked, "--pos", "1", archive.string()},                // no entry there
      {"set-time", "--time", kPicked, "no-such-name.txt", archive.string()},          // no such entry
      {"set-time", "--time", kPicked, "--all", "--bogus", archive.string()},          // unknown option
  };
  for (const auto& args : bad) {
    const ProcessResult r = Cli(args);
    EXPECT_EQ(r.exitCode, 2) << args[args.size() - 2];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
  }
  EXPECT_EQ(ReadBytes(archive), original);
}

// Holds the archive's lock as a change in progress does.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) : fd_(open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~LockHolder() { close(fd_); }

 private:
  int fd_;
};

TEST(SetTimeCommand, ArchiveThatCannotBeOpenedIsRefusedWithTheOpenMessage) {
  VELMOR_REQUIRE_TOOL("zip");
  TempDir dir;
  const fs::path archive = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(archive);
  {
    // Another change of ours in progress: refused, never interleaved.
    LockHolder busy(archive);
    for (const auto& args : {std::vector<std::string>{"set-time", "--time", kPicked, "--all", archive.string()},
                             std::vector<std::string>{"touch", "--time", kPicked, archive.string()}}) {
      const ProcessResult r = Cli(args);
      EXPECT_EQ(r.exitCode, 2) << args[0];
      // The archive is named: the reason alone would not say which file is held.
      const std::string named = archive.string() + "\t";
      EXPECT_EQ(r.err, named + "ファイルが開けません。\n" + named + "他のプログラムが書庫を使用中です。\n") << args[0];
    }
  }
  EXPECT_EQ(ReadBytes(archive), original);

  const ProcessResult missing = Cli({"set-time", "--time", kPicked, "--all", (dir / "missing.zip").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err.rfind((dir / "missing.zip").string() + "\tファイルが開けません。\n", 0), 0u) << missing.err;
}

TEST(TouchCommand, SetsAccessAndModificationTimeOfTheArchive) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = dir / "a.zip";
  WriteBytes(archive, ToBytes("not even an archive: touch does not read it"));
  const ProcessResult r = Cli({"touch", "--time", kPicked, archive.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(archive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 0x4BDBA161);  // 2010-05-01 03:34:57 UTC
  EXPECT_EQ(st.st_atim.tv_sec, 0x4BDBA161);
}

// --- daylight saving time ----------------------------------------------------------------

// velmor-cli run under libfaketime, whose present moment is `present` ("YYYY-MM-DD hh:mm:ss").
ProcessResult CliAt(const char* present, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"faketime", present, VELMOR_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunIn(kJapanese, argv);
}

std::time_t ModificationTime(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
  return st.st_mtim.tv_sec;
}

// Local times convert with the offset of the picked date, not that of the day the command
// runs: the same change made on a winter day and on a summer day stores the same bytes, and
// lists the same on either day.
TEST(SetTimeCommand, StoredAndListedTimesDoNotDependOnThePresentMoment) {
  for (const char* tool : {"faketime", "zip", "7zz", "jlha"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone newYork("America/New_York");
  const char* const presents[] = {"2026-01-15 12:00:00", "2026-07-15 12:00:00"};
  struct Pick {
    const char* text;
    std::time_t utc;
  };
  const Pick picks[] = {{"2023/07/01 12:00:00", 1688227200}, {"2023/12/15 12:00:00", 1702659600}};
  // One maker for each encoding of an instant, and the JSON key that shows it in local time:
  // Unix seconds in a ZIP UT field, a FILETIME in NTFS, Unix seconds in an LZH level-2 header.
  struct Maker {
    const char* what;
    std::function<fs::path(const TempDir&)> make;
    const char* key;
  };
  const Maker makers[] = {
      {"Info-ZIP", [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); }, "mtime"},
      {"7-Zip", [](const TempDir& d) { return Make7zZip(d, SampleTree()); }, "mtime"},
      {"jlha level 2", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 2); }, "time"},
  };
  for (const Pick& pick : picks) {
    for (const Maker& maker : makers) {
      SCOPED_TRACE(std::string(maker.what) + " set to " + pick.text);
      TempDir dir;
      const fs::path original = maker.make(dir);
      std::vector<Bytes> stored;
      std::vector<std::string> printed, listed;
      for (const char* present : presents) {
        SCOPED_TRACE(present);
        const fs::path copy = dir / present / original.filename();
        fs::create_directories(copy.parent_path());
        fs::copy_file(original, copy);
        const ProcessResult r = CliAt(present, {"set-time", "--time", pick.text, "--all", copy.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        printed.push_back(r.out);
        stored.push_back(ReadBytes(copy));
        const ProcessResult json = CliAt(present, {"list", "--json", copy.string()});
        EXPECT_EQ(json.exitCode, 0) << json.err;
        const std::string shown = "\"" + std::string(maker.key) + "\":\"" + pick.text + "\"";
        EXPECT_NE(json.out.find(shown), std::string::npos) << json.out;
        listed.push_back(json.out);
      }
      EXPECT_EQ(stored[0], stored[1]);
      EXPECT_EQ(printed[0], printed[1]);
      EXPECT_EQ(listed[0], listed[1]);
    }

    SCOPED_TRACE(std::string("touch ") + pick.text);
    TempDir dir;
    for (const char* present : presents) {
      const fs::path file = dir / present;
      WriteBytes(file, ToBytes("archive"));
      ASSERT_EQ(CliAt(present, {"touch", "--time", pick.text, file.string()}).exitCode, 0);
      EXPECT_EQ(ModificationTime(file), pick.utc) << present;
    }
  }
}

// A local time the clocks skip in spring denotes the instant it would be with the offset in
// force before the change (02:30 EST), and every field holds that instant: the DOS fields
// its local time, 03:30 EDT, which is also what is printed. A time that occurs twice in autumn
// denotes its first instant (01:30 EDT).
TEST(SetTimeCommand, SkippedAndRepeatedLocalTimesStoreOneInstantInEveryField) {
  for (const char* tool : {"zip", "unzip", "jlha", "lhasa"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone newYork("America/New_York");
  struct Case {
    const char* picked;
    const char* shown;
    std::time_t utc;
  };
  const Case cases[] = {
      {"2023/03/12 02:30:00", "2023/03/12 03:30:00", 1678606200},  // 07:30 UTC
      {"2023/11/05 01:30:00", "2023/11/05 01:30:00", 1699162200},  // 05:30 UTC
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    TempDir dir;
    struct Witness {
      fs::path archive;
      std::function<std::vector<std::string>(const fs::path& archive, const fs::path& into)> extract;
    };
    const Witness witnesses[] = {
        {MakeInfoZip(dir, {{"a.txt", "a"}}),
         [](const fs::path& a, const fs::path& into) {
           return std::vector<std::string>{"unzip", "-q", a.string(), "-d", into.string()};
         }},
        {MakeJlha(dir, {{"a.txt", "a"}}, 2),
         [](const fs::path& a, const fs::path& into) {
           return std::vector<std::string>{"lhasa", "xqw=" + into.string(), a.string()};
         }},
    };
    for (const Witness& w : witnesses) {
      SCOPED_TRACE(w.archive.filename().string());
      const ProcessResult r = Cli({"set-time", "--time", c.picked, "--all", w.archive.string()});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(r.out.find(std::string("\t") + c.shown + "\ta.txt\n"), std::string::npos) << r.out;
      const ProcessResult json = Cli({"list", "--json", w.archive.string()});
      EXPECT_NE(json.out.find("\"time\":\"" + std::string(c.shown) + "\""), std::string::npos) << json.out;
      if (std::string(c.picked) != c.shown) {
        EXPECT_EQ(json.out.find(c.picked), std::string::npos) << "the skipped time is shown: " << json.out;
      }

      const fs::path out = dir / ("out-" + w.archive.filename().string());
      fs::create_directories(out);
      RunTool(w.extract(w.archive, out));
      EXPECT_EQ(ModificationTime(out / "a.txt"), c.utc);
    }

    const fs::path file = dir / "touched";
    WriteBytes(file, ToBytes("archive"));
    ASSERT_EQ(Cli({"touch", "--time", c.picked, file.string()}).exitCode, 0);
    EXPECT_EQ(ModificationTime(file), c.utc);
  }
}

}  // namespace
}  // namespace velmor::test
