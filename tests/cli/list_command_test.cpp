// velmor-cli list: its lines, its JSON, its messages and exit codes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/byte_fixtures.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

ProcessResult List(const std::vector<std::string>& args, const EnvironmentChanges& language = kJapanese) {
  std::vector<std::string> argv{VELMOR_CLI_PATH, "list"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::Run(argv, {}, {}, language);
}

// One archive with the cases a listing has to get right.
BuiltZip MixedZipBytes() {
  return BuildZip({
      {"docs/", {}, 0x3C21'0000},
      {"docs/a.txt", Bytes(4567, 'a'), 0x46CF'645C},
      {"\x95\x5C.txt", ToBytes("cp932"), 0x46CF'645C},             // 表.txt in CP932
      {"\xE5\x90\x8D.txt", ToBytes("utf8"), 0x46CF'645C, 0x0800},  // 名.txt, UTF-8 flag
      {"no-time.txt", ToBytes("x"), 0},                            // date and time 0
      {"tab\there \"q\" \\.txt", ToBytes("y"), 0x46CF'645C},
  });
}

fs::path MixedZip(const TempDir& dir) {
  const fs::path path = dir / "mixed.zip";
  WriteBytes(path, MixedZipBytes().bytes);
  return path;
}

// The header positions of the mixed archive's entries, as text.
std::string Pos(std::size_t entry) { return std::to_string(MixedZipBytes().centralOffsets.at(entry)); }

TEST(ListCommand, OneTabSeparatedLinePerEntryInScanOrder) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const ProcessResult r = List({MixedZip(dir).string()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");  // no progress line: standard error is no terminal here
  EXPECT_EQ(r.out, Pos(0) + "\t\t2010/01/01 00:00:00\tdocs/\n" + Pos(1) + "\t4,567\t2015/06/15 12:34:56\tdocs/a.txt\n" +
                       Pos(2) + "\t5\t2015/06/15 12:34:56\t表.txt\n" + Pos(3) + "\t4\t2015/06/15 12:34:56\t名.txt\n" +
                       Pos(4) + "\t1\t\tno-time.txt\n" +  // no valid time: listed all the same
                       Pos(5) + "\t1\t2015/06/15 12:34:56\ttab\xEF\xBF\xBDhere \"q\" \\.txt\n");
}

TEST(ListCommand, JsonArrayReadsBackWithEveryField) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const ProcessResult r = List({"--json", MixedZip(dir).string()});
  ASSERT_EQ(r.exitCode, 0);
  // Python's json module reads it back: the escaping is right.
  const ProcessResult check = test::Run(
      {"python3", "-c",
       "import json, sys\n"
       "for e in json.load(sys.stdin):\n"
       "    print(e['pos'], e['format'], 'level' in e, e['size'], e['time'], repr(e['name']), e['name_hex'])\n"},
      {}, r.out);
  ASSERT_EQ(check.exitCode, 0) << check.err << r.out;
  EXPECT_EQ(check.out, Pos(0) + " zip False None 2010/01/01 00:00:00 'docs/' 646f63732f\n" + Pos(1) +
                           " zip False 4567 2015/06/15 12:34:56 'docs/a.txt' 646f63732f612e747874\n" + Pos(2) +
                           " zip False 5 2015/06/15 12:34:56 '表.txt' 955c2e747874\n" + Pos(3) +
                           " zip False 4 2015/06/15 12:34:56 '名.txt' e5908d2e747874\n" + Pos(4) +
                           " zip False 1 None 'no-time.txt' 6e6f2d74696d652e747874\n" + Pos(5) +
                           " zip False 1 2015/06/15 12:34:56 'tab\\there \"q\" \\\\.txt' " +
                           "746162096865726520227122205c2e747874\n");
}

TEST(ListCommand, LzhEntriesCarryTheirLevelInJson) {
  VELMOR_REQUIRE_TOOL("jlha");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path lzh = MakeJlha(dir, SampleTree(), 2);
  const ProcessResult text = List({lzh.string()});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("\t1999/09/09 09:09:10\t表示/ソ.txt\n"), std::string::npos) << text.out;
  const ProcessResult json = List({"--json", lzh.string()});
  EXPECT_NE(json.out.find("{\"pos\":0,\"format\":\"lzh\",\"level\":2,\"size\":8,"
                          "\"time\":\"2001/02/03 04:05:06\",\"name\":\"readme.txt\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"size\":null,\"time\":\"2012/12/12 12:12:12\",\"name\":\"docs/\""), std::string::npos);
}

TEST(ListCommand, NothingFoundAndCannotOpen) {
  TempDir dir;
  const fs::path plain = dir / "plain.bin";
  WriteBytes(plain, Bytes(10000, 'x'));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases{
      {"no entry", {plain.string()}, 1, "", "書庫内ファイルが見つかりません。\n"},
      {"no entry, JSON", {"--json", plain.string()}, 1, "[]\n", "書庫内ファイルが見つかりません。\n"},
      {"missing file",
       {(dir / "missing.zip").string()},
       2,
       "",
       (dir / "missing.zip").string() + "\tファイルが開けません。\n" + (dir / "missing.zip").string() +
           "\tファイルまたはフォルダーがありません。\n"},
      {"a folder",
       {dir.path().string()},
       2,
       "",
       dir.path().string() + "\tファイルが開けません。\n" + dir.path().string() +
           "\tファイルではなくフォルダーです。\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = List(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// An Info-ZIP archive cut inside its first central record: unzip lists nothing, and neither
// does the listing; the messages say the end is missing, and set-time writes nothing.
TEST(ListCommand, RecordCutOffByTheEndIsNotListed) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("unzip");
  TempDir dir;
  MakeTree(dir / "src", {{"data.bin", std::string(5000, 'd')}, {"second-entry.txt", "two"}});
  const fs::path whole = dir / "whole.zip";
  RunTool({"zip", "-q", "-0", "-X", whole.string(), "data.bin", "second-entry.txt"}, dir / "src");
  Bytes bytes = ReadBytes(whole);
  const auto first = std::search(bytes.begin(), bytes.end(), std::begin("PK\x01\x02"), std::end("PK\x01\x02") - 1);
  ASSERT_NE(first, bytes.end());
  const fs::path cut = dir / "cut.zip";
  bytes.resize(static_cast<std::size_t>(first - bytes.begin()) + 30);  // inside the fixed part
  WriteBytes(cut, bytes);
  EXPECT_NE(test::Run({"unzip", "-l", cut.string()}).exitCode, 0);

  const std::string said =
      "書庫の終わりが欠けています（ファイルの終わりで切れた中央ディレクトリのレコードは一覧に含めません）。\n"
      "書庫内ファイルが見つかりません。\n";
  const ProcessResult listed = List({cut.string()});
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, said);
  const ProcessResult changed = test::Run(
      {VELMOR_CLI_PATH, "set-time", "--time", "2010/05/01 12:34:57", "--all", cut.string()}, {}, {}, kJapanese);
  EXPECT_EQ(changed.exitCode, 1);
  EXPECT_EQ(changed.err, said);
  EXPECT_EQ(ReadBytes(cut), bytes);
}

// A device never ends and a FIFO waits for a writer: named as the archive, each is refused at
// once by every command (`timeout` turns a hang into a failure instead of a stuck test).
TEST(ListCommand, OnlyRegularFilesAreOpened) {
  TempDir dir;
  const fs::path fifo = dir / "pipe.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zip = MixedZip(dir);
  const fs::path link = dir / "link.zip";
  fs::create_symlink(zip, link);
  for (const std::string& target : std::vector<std::string>{"/dev/zero", fifo.string()}) {
    // Every line names the archive, also when it is the only one.
    const std::string refused =
        target + "\tファイルが開けません。\n" + target +
        "\t通常のファイルではありません（フォルダー、デバイス、FIFO などは書庫として開けません）。\n";
    for (const auto& args :
         {std::vector<std::string>{"list", target}, std::vector<std::string>{"list", "--json", target},
          std::vector<std::string>{"set-time", "--time", "2010/05/01 12:34:57", "--all", target},
          std::vector<std::string>{"touch", "--time", "2010/05/01 12:34:57", target}}) {
      std::vector<std::string> argv{"timeout", "20", VELMOR_CLI_PATH};
      argv.insert(argv.end(), args.begin(), args.end());
      const ProcessResult r = test::Run(argv, {}, {}, kJapanese);
      EXPECT_EQ(r.exitCode, 2) << args[0] << " " << target;
      EXPECT_EQ(r.err, refused) << args[0] << " " << target;
    }
  }
  // A symbolic link to an archive is followed.
  EXPECT_EQ(List({link.string()}).exitCode, 0);
}

// A read that fails halfway (a bad sector) is not the end of the file: the entries found
// before it are printed, then the failure, and nothing is written. strace makes the fourth
// read of the archive fail: the end of the file, then a piece at each header, the fourth at
// the third entry's.
TEST(ListCommand, ReadErrorIsReportedAfterTheEntriesFoundBeforeIt) {
  VELMOR_REQUIRE_TOOL("strace");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  std::vector<LzhFixture> entries;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) entries.push_back({0, name, Bytes(700000, 'x'), 0x2A4320A3});
  const fs::path lzh = dir / "bad.lzh";
  const Bytes bytes = BuildLzhArchive(entries);
  WriteBytes(lzh, bytes);
  auto withFailingReads = [&](std::vector<std::string> args) {
    // LeakSanitizer cannot run under ptrace: in the sanitizer build it is off for this run.
    std::vector<std::string> argv{
        "strace",       "-f",         "-o", "/dev/null",     "-E", "ASAN_OPTIONS=detect_leaks=0",
        "-P",           lzh.string(), "-e", "trace=pread64", "-e", "inject=pread64:error=EIO:when=4+",
        VELMOR_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::Run(argv, {}, {}, kJapanese);
  };
  const ProcessResult listed = withFailingReads({"list", lzh.string()});
  EXPECT_EQ(listed.exitCode, 2);
  EXPECT_EQ(listed.out, "0\t700,000\t2001/02/03 04:05:06\ta.txt\n700029\t700,000\t2001/02/03 04:05:06\tb.txt\n");
  EXPECT_EQ(listed.err, "ファイルの読み込みに失敗しました。\n入出力エラーが発生しました。\n");

  const ProcessResult changed = withFailingReads({"set-time", "--time", "2010/05/01 12:34:57", "--all", lzh.string()});
  EXPECT_EQ(changed.exitCode, 2);
  EXPECT_EQ(changed.out, "");
  EXPECT_EQ(changed.err, listed.err);
  EXPECT_EQ(ReadBytes(lzh), bytes);
}

TEST(ListCommand, ReadOnlyArchiveLists) {
  TempDir dir;
  const fs::path zip = MixedZip(dir);
  ASSERT_EQ(::chmod(zip.c_str(), 0444), 0);
  EXPECT_EQ(List({zip.string()}).exitCode, 0);
}

TEST(ListCommand, UsageHelpAndVersion) {
  TempDir dir;
  const std::string zip = MixedZip(dir).string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    bool usageOnStdout;
    bool usageOnStderr;
  };
  const std::vector<Case> cases{
      {{}, 2, false, true},         {{"--bogus", zip}, 2, false, true}, {{zip, zip}, 2, false, true},
      {{"--help"}, 0, true, false}, {{"-h", zip}, 0, true, false},
  };
  for (const Case& c : cases) {
    const ProcessResult r = List(c.args, kEnglish);
    EXPECT_EQ(r.exitCode, c.exitCode) << ::testing::PrintToString(c.args);
    EXPECT_EQ(r.out.find("Usage: velmor-cli list") != std::string::npos, c.usageOnStdout);
    EXPECT_EQ(r.err.find("Usage: velmor-cli list") != std::string::npos, c.usageOnStderr);
  }
  const ProcessResult version = List({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("velmor-cli ")) << version.out;
  // After "--" a name that looks like an option is an archive.
  const ProcessResult dashed = List({"--", "--bogus"});
  EXPECT_EQ(dashed.exitCode, 2);
  EXPECT_TRUE(dashed.err.starts_with("--bogus\tファイルが開けません。")) << dashed.err;
}

// Names that Linux tools store in UTF-8 without the flag print as UTF-8 with no setting, and
// set-time finds them by that name; VELMOR_CODEPAGE=CP932 forces the CP932 reading.
TEST(ListCommand, UnflaggedUtf8NamesPrintAsUtf8WithoutASetting) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path path = dir / "linux.zip";
  WriteBytes(path, BuildZip({{"\xE8\xA1\xA8\xE7\xA4\xBA.txt", ToBytes("x")}, {"\xC3\xA9", ToBytes("y")}}).bytes);
  const ProcessResult plain = List({path.string()});
  const ProcessResult json = List({"--json", path.string()});
  const ProcessResult chosen =
      test::Run({VELMOR_CLI_PATH, "set-time", "--time", "2010/05/01 12:34:56", "--dry-run", "表示.txt", path.string()},
                {}, {}, kJapanese);
  setenv("VELMOR_CODEPAGE", "CP932", 1);
  const ProcessResult cp932 = List({path.string()});
  unsetenv("VELMOR_CODEPAGE");
  EXPECT_NE(plain.out.find("\t表示.txt\n"), std::string::npos) << plain.out;
  EXPECT_TRUE(plain.out.ends_with("\té\n")) << plain.out;
  EXPECT_NE(json.out.find("\"name\":\"表示.txt\""), std::string::npos) << json.out;
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  EXPECT_NE(chosen.out.find("表示.txt"), std::string::npos) << chosen.out;
  EXPECT_NE(cp932.out.find("\t陦ｨ遉ｺ.txt\n"), std::string::npos) << cp932.out;
  EXPECT_TRUE(cp932.out.ends_with("\tﾃｩ\n")) << cp932.out;
}

TEST(ListCommand, CodePageVariableReadsNames) {
  TempDir dir;
  const fs::path path = dir / "euc.zip";
  WriteBytes(path, BuildZip({{"\xC6\xFC\xCB\xDC.txt", ToBytes("x"), 0x46CF'645C}}).bytes);  // 日本.txt in EUC-JP
  setenv("VELMOR_CODEPAGE", "EUC-JP", 1);
  const ProcessResult euc = List({path.string()});
  setenv("VELMOR_CODEPAGE", "NO-SUCH-CODEPAGE", 1);
  const ProcessResult unknown = List({path.string()});
  unsetenv("VELMOR_CODEPAGE");
  EXPECT_EQ(euc.exitCode, 0);
  EXPECT_TRUE(euc.out.ends_with("\t日本.txt\n")) << euc.out;
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("VELMOR_CODEPAGE=NO-SUCH-CODEPAGE"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace velmor::test
