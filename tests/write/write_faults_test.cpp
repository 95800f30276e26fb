// Seeks, reads and writes that fail or come up short, through a file in memory: an entry is
// either written whole or left as it was, and says which; the other entries go on.

#include <gtest/gtest.h>

#include <cerrno>

#include "core/calendar.h"
#include "write/entry_time_change.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

// One stored ZIP entry "a.txt", made byte by byte: local header at 0, central record after.
Bytes SmallZip() {
  Bytes zip = {0x50, 0x4B, 0x03, 0x04, 10, 0, 0, 0, 0, 0, 0xA3, 0x20, 0x43, 0x2A, 0,   0,   0,  0,
               0,    0,    0,    0,    0,  0, 0, 0, 5, 0, 0,    0,    'a',  '.',  't', 'x', 't'};
  const Bytes central = {0x50, 0x4B, 0x01, 0x02, 20, 3, 10, 0, 0, 0, 0, 0, 0xA3, 0x20, 0x43, 0x2A, 0,
                         0,    0,    0,    0,    0,  0, 0,  0, 0, 0, 0, 5, 0,    0,    0,    0,    0,
                         0,    0,    0,    0,    0,  0, 0,  0, 0, 0, 0, 0, 'a',  '.',  't',  'x',  't'};
  zip.insert(zip.end(), central.begin(), central.end());
  const Bytes end = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0, 51, 0, 0, 0, 35, 0, 0, 0, 0, 0};
  zip.insert(zip.end(), end.begin(), end.end());
  return zip;
}
constexpr std::int64_t kCentral = 35;

struct FaultCase {
  const char* what;
  MemoryArchiveFile::Fault fault;
  EntryWriteError expected;
  int writesAfter;  // writes made, restores included
};

TEST(WriteFaults, ZipEntryIsWrittenWholeOrPutBack) {
  const Bytes zip = SmallZip();
  ASSERT_EQ(CentralPositions(zip), std::vector<std::int64_t>{kCentral});
  const FaultCase cases[] = {
      {"central record write fails", {FileOp::Write, 1, EIO}, EntryWriteError::IoFailed, 2},
      {"central record write comes up short", {FileOp::Write, 1, 0}, EntryWriteError::IoFailed, 2},
      {"local header write fails", {FileOp::Write, 2, ENOSPC}, EntryWriteError::IoFailed, 4},
      {"local header write comes up short", {FileOp::Write, 2, 0}, EntryWriteError::IoFailed, 4},
      // After the seeks of every read that comes first (the records, the end of the archive,
      // the entries' spans) and of the central record's write.
      {"seek before the local header write fails", {FileOp::Seek, 11, EIO}, EntryWriteError::IoFailed, 3},
      {"reading the central record fails", {FileOp::Read, 1, EIO}, EntryWriteError::IoFailed, 0},
      {"reading the end of the archive fails", {FileOp::Read, 3, EIO}, EntryWriteError::IoFailed, 0},
      {"reading the local header fails", {FileOp::Read, 5, EIO}, EntryWriteError::IoFailed, 0},
      {"reading the local extra field fails", {FileOp::Read, 6, EIO}, EntryWriteError::IoFailed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryArchiveFile file(zip);
    file.AddFault(c.fault);
    const auto outcomes = ChangeEntryTimes(file, std::vector<std::int64_t>{kCentral}, PickedTestTime());
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_FALSE(outcomes[0].stored.ok());
    EXPECT_EQ(outcomes[0].stored.error().kind, c.expected);
    ASSERT_TRUE(outcomes[0].stored.error().file.has_value());
    EXPECT_EQ(outcomes[0].stored.error().file->op, c.fault.op);
    EXPECT_EQ(outcomes[0].stored.error().file->systemError, c.fault.systemError);
    EXPECT_EQ(file.bytes(), zip);
    EXPECT_EQ(file.writes(), c.writesAfter);
  }
}

TEST(WriteFaults, FailedRestoreIsReportedAsHalfWritten) {
  const Bytes zip = SmallZip();
  MemoryArchiveFile file(zip);
  file.AddFault({FileOp::Write, 2, EIO});  // the local header
  file.AddFault({FileOp::Write, 3, EIO});  // putting the local header's bytes back
  const auto outcomes = ChangeEntryTimes(file, std::vector<std::int64_t>{kCentral}, PickedTestTime());
  ASSERT_FALSE(outcomes.at(0).stored.ok());
  EXPECT_EQ(outcomes[0].stored.error().kind, EntryWriteError::HalfWritten);
  EXPECT_EQ(outcomes[0].stored.error().position, kCentral);
}

TEST(WriteFaults, LzhHeaderWriteThatComesUpShortIsPutBack) {
  const Bytes lzh =
      BuildLzhArchive({{2, "", ToBytes("data"), 0x3A837B72, {{0x00, Bytes(2, 0)}, {0x01, ToBytes("a.txt")}}, {}}});
  for (const int systemError : {0, EIO}) {
    MemoryArchiveFile file(lzh);
    file.AddFault({FileOp::Write, 1, systemError});
    const auto outcomes = ChangeEntryTimes(file, std::vector<std::int64_t>{0}, PickedTestTime());
    ASSERT_FALSE(outcomes.at(0).stored.ok());
    EXPECT_EQ(outcomes[0].stored.error().kind, EntryWriteError::IoFailed);
    EXPECT_EQ(file.bytes(), lzh);
    EXPECT_EQ(file.writes(), 2);
  }
}

TEST(WriteFaults, RowsGoOnAfterAFailedRow) {
  const Bytes lzh = BuildLzhArchive(
      {{0, "a.txt", ToBytes("one"), 0x2A2043A3, {}, {}}, {0, "b.txt", ToBytes("two"), 0x2A2043A3, {}, {}}});
  const auto positions = LzhPositions(lzh);
  ASSERT_EQ(positions.size(), 2u);
  MemoryArchiveFile file(lzh);
  file.AddFault({FileOp::Write, 1, EIO});
  const auto outcomes = ChangeEntryTimes(file, positions, PickedTestTime());
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[0].stored.ok());
  EXPECT_TRUE(outcomes[1].stored.ok());
  EXPECT_EQ(Slice(file.bytes(), 0, static_cast<std::size_t>(positions[1])),
            Slice(lzh, 0, static_cast<std::size_t>(positions[1])));
  EXPECT_EQ(Slice(file.bytes(), positions[1] + 15, 4), kPinnedDos);
}

// A DOS date holds 1980 to 2107; outside it every row says so and nothing is read or written.
TEST(WriteFaults, PickedTimeOutsideTheDosRangeWritesNothing) {
  const Bytes zip = SmallZip();
  for (const char* text : {"1979/12/31 23:59:59", "2108/01/01 00:00:00"}) {
    SCOPED_TRACE(text);
    MemoryArchiveFile file(zip);
    const auto outcomes = ChangeEntryTimes(file, std::vector<std::int64_t>{kCentral, 0}, *ParseDateTimeText(text));
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& outcome : outcomes) {
      ASSERT_FALSE(outcome.stored.ok());
      EXPECT_EQ(outcome.stored.error().kind, EntryWriteError::PickedTimeOutOfRange);
    }
    EXPECT_EQ(file.writes(), 0);
    EXPECT_EQ(file.bytes(), zip);
  }
}

}  // namespace
}  // namespace velmor::test
