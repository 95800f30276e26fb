// Archives that cannot be opened for writing: no entry is visited, no byte changes, and the
// caller learns why. The archive's own time is set only through a successful open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/calendar.h"
#include "write/archive_file_time.h"
#include "write/entry_time_change.h"
#include "write/posix_archive_file.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

Bytes SmallLzh() { return BuildLzhArchive({{0, "a.txt", ToBytes("one"), 0x2A2043A3, {}, {}}}); }

// Holds an exclusive flock on the file through a descriptor of its own, as another program would.
class OtherHolder {
 public:
  explicit OtherHolder(const fs::path& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherHolder() { close(fd_); }

 private:
  int fd_;
};

TEST(ArchiveOpen, MissingArchiveVisitsNoEntry) {
  TempDir dir;
  const auto report = ChangeEntryTimes(dir / "missing.lzh", std::vector<std::int64_t>{0}, PickedTestTime());
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().op, FileOp::Open);
  EXPECT_EQ(report.error().systemError, ENOENT);
  EXPECT_FALSE(fs::exists(dir / "missing.lzh"));

  const auto folder = ChangeEntryTimes(dir.path(), std::vector<std::int64_t>{0}, PickedTestTime());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().systemError, EISDIR);
}

TEST(ArchiveOpen, LockedArchiveIsRefusedAndUnchanged) {
  TempDir dir;
  const fs::path lzh = dir / "a.lzh";
  WriteBytes(lzh, SmallLzh());
  {
    OtherHolder holder(lzh);
    const auto report = ChangeEntryTimes(lzh, std::vector<std::int64_t>{0}, PickedTestTime());
    ASSERT_FALSE(report.ok());
    EXPECT_TRUE(LockedByAnotherProgram(report.error()));
    EXPECT_EQ(ReadBytes(lzh), SmallLzh());

    const auto times = SetArchiveFileTime(lzh, PickedTestTime());
    ASSERT_FALSE(times.ok());
    EXPECT_TRUE(LockedByAnotherProgram(times.error().file));
  }
  // Released: the same call now goes through.
  const auto report = ChangeEntryTimes(lzh, std::vector<std::int64_t>{0}, PickedTestTime());
  ASSERT_TRUE(report.ok());
  EXPECT_TRUE(report->entries.at(0).stored.ok());
}

TEST(ArchiveOpen, ReadOnlyArchiveIsRefusedAndUnchanged) {
  TempDir dir;
  const fs::path lzh = dir / "a.lzh";
  WriteBytes(lzh, SmallLzh());
  ASSERT_EQ(chmod(lzh.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(stat(lzh.c_str(), &before), 0);

  // Root may write to read-only files: the calls run as an ordinary user.
  const int entriesErrno = RunAsOrdinaryUser([&] {
    const auto report = ChangeEntryTimes(lzh, std::vector<std::int64_t>{0}, PickedTestTime());
    return report.ok() ? 0 : (report.error().op == FileOp::Open ? report.error().systemError : 254);
  });
  EXPECT_EQ(entriesErrno, EACCES);
  const int timesErrno = RunAsOrdinaryUser([&] {
    const auto set = SetArchiveFileTime(lzh, PickedTestTime());
    return set.ok() ? 0 : set.error().file.systemError;
  });
  EXPECT_EQ(timesErrno, EACCES);

  EXPECT_EQ(ReadBytes(lzh), SmallLzh());
  struct stat after {};
  ASSERT_EQ(stat(lzh.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace velmor::test
