// The archive file's own time: last access and last modification become the picked instant,
// milliseconds included; through the core and through `velmor-cli touch`.

#include "write/archive_file_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/calendar.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

struct FileTimes {
  struct timespec access, modification;
};
// A failed stat fails the test but does not stop it; the zeroed structure then gives times of 0.
FileTimes Stat(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(stat(file.c_str(), &info), 0);
  return {info.st_atim, info.st_mtim};
}

// 2010-05-01 03:34:57 UTC.
constexpr std::time_t kPickedUtc = 1272684897;

// The second that was shown: a fraction of the picked value is dropped, not kept or rounded.
TEST(ArchiveFileTime, AccessAndModificationTakeTheWholeSecondPicked) {
  // The picked time is local: 12:34:57 in Tokyo, nine hours ahead, is the 03:34:57 UTC of
  // kPickedUtc.
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path file = dir / "a.zip";
  WriteBytes(file, ToBytes("not even an archive: the file's own times only"));
  ASSERT_TRUE(SetArchiveFileTime(file, *EncodeDateTime(2010, 5, 1, 12, 34, 57, 750)).ok());
  // Taken before ReadBytes, because reading the file may itself move the access time.
  const FileTimes t = Stat(file);
  EXPECT_EQ(t.modification.tv_sec, kPickedUtc);
  EXPECT_EQ(t.modification.tv_nsec, 0);
  EXPECT_EQ(t.access.tv_sec, kPickedUtc);
  EXPECT_EQ(t.access.tv_nsec, 0);
  EXPECT_EQ(ReadBytes(file), ToBytes("not even an archive: the file's own times only"));
}

TEST(ArchiveFileTime, TimeOutsideTheDosRangeIsRefused) {
  TempDir dir;
  const fs::path file = dir / "a.zip";
  WriteBytes(file, ToBytes("x"));
  const FileTimes before = Stat(file);
  // DOS dates start at 1980-01-01 00:00:00, so this is the last second before the range.
  const auto set = SetArchiveFileTime(file, *EncodeDateTime(1979, 12, 31, 23, 59, 59));
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().kind, ArchiveTimeError::PickedTimeOutOfRange);
  EXPECT_EQ(Stat(file).modification.tv_sec, before.modification.tv_sec);
}

TEST(ArchiveFileTime, TouchCommandSetsTheTimesOrSaysWhyNot) {
  TempDir dir;
  const fs::path file = dir / "a.zip";
  WriteBytes(file, ToBytes("x"));
  // The command runs in a process of its own and gets its zone through env; with Tokyo there, the
  // given text means kPickedUtc.
  const ProcessResult ok =
      test::Run({"env", "TZ=Asia/Tokyo", VELMOR_CLI_PATH, "touch", "--time", "2010/05/01 12:34:57", file.string()}, {},
                {}, kJapanese);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(Stat(file).modification.tv_sec, kPickedUtc);
  EXPECT_EQ(Stat(file).access.tv_sec, kPickedUtc);

  const ProcessResult missing = test::Run(
      {VELMOR_CLI_PATH, "touch", "--time", "2010/05/01 12:34:57", (dir / "missing.zip").string()}, {}, {}, kJapanese);
  EXPECT_EQ(missing.exitCode, 2);
  // Each line of the error output starts with the path and a tab: first what failed, then the
  // system's reason.
  const std::string named = (dir / "missing.zip").string() + "\t";
  EXPECT_EQ(missing.err, named + "ファイルが開けません。\n" + named + "ファイルまたはフォルダーがありません。\n");
  // Unlike the Unix command of the same name, this one must not create a missing file.
  EXPECT_FALSE(fs::exists(dir / "missing.zip"));

  // In order: no time, dashes for slashes, a day that February does not have, no file, and an
  // unknown option. Each must end with exit code 2 and the usage text, before the file is touched.
  const std::vector<std::vector<std::string>> usageErrors = {
      {"touch", file.string()},
      {"touch", "--time", "2010-05-01 12:34:57", file.string()},
      {"touch", "--time", "2010/02/30 12:34:57", file.string()},
      {"touch", "--time", "2010/05/01 12:34:57"},
      {"touch", "--bogus", "--time", "2010/05/01 12:34:57", file.string()},
  };
  for (auto args : usageErrors) {
    args.insert(args.begin(), VELMOR_CLI_PATH);
    const ProcessResult r = test::Run(args, {}, {}, kEnglish);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_NE(r.err.find("Usage: velmor-cli touch"), std::string::npos) << r.err;
  }
  // Still the time set by the first, successful run.
  EXPECT_EQ(Stat(file).modification.tv_sec, kPickedUtc);
}

}  // namespace
}  // namespace velmor::test
