// Writes handed to the file together (ArchiveFile::WriteEach): neighbours joined in runs that
// write the bytes between back as they are, the runs through io_uring on a real file, and each
// write still with its own outcome, also when the writes fail.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/byte_order.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write/posix_archive_file.h"
#include "write/write_runs.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

struct Placed {
  std::int64_t position;
  std::size_t size;
};

std::vector<PositionedWrite> WritesOf(const std::vector<Placed>& placed, std::vector<Bytes>& storage) {
  std::vector<PositionedWrite> writes;
  storage.clear();
  storage.reserve(placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    storage.emplace_back(placed[i].size, static_cast<std::uint8_t>(0xA0 + i % 64));
    writes.push_back({placed[i].position, storage.back()});
  }
  return writes;
}

struct RunCase {
  const char* what;
  std::vector<Placed> writes;
  std::vector<std::vector<std::size_t>> runs;
};

TEST(WriteRuns, NeighboursJoinWithinTheGapAndSize) {
  const std::int64_t gap = kMaxRunGap;
  const RunCase cases[] = {
      {"one write", {{10, 4}}, {{0}}},
      {"touching", {{10, 4}, {14, 4}}, {{0, 1}}},
      {"gap at the limit", {{0, 4}, {4 + gap, 4}}, {{0, 1}}},
      {"gap one past the limit", {{0, 4}, {5 + gap, 4}}, {{0}, {1}}},
      {"given out of order", {{100, 4}, {0, 4}, {50, 4}}, {{1, 2, 0}}},
      {"run would pass its size", {{0, 8}, {8, kMaxRunSize - 16}, {kMaxRunSize - 8, 16}}, {{0, 1}, {2}}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> storage;
    EXPECT_EQ(GroupIntoRuns(WritesOf(c.writes, storage)), c.runs);
  }
}

Bytes Numbered(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

TEST(BatchedWrites, EveryWriteLandsAndNothingElseChanges) {
  std::vector<Placed> many;  // more than one ring's worth, every write its own run and joined alike
  for (std::int64_t i = 0; i < 3000; ++i) many.push_back({i * 40 + (i % 3), 5});
  std::vector<Placed> apart;  // too far apart to join
  for (std::int64_t i = 0; i < 50; ++i) apart.push_back({i * (kMaxRunGap + 100), 3});
  const RunCase cases[] = {
      {"neighbours", {{3, 4}, {30, 2}, {64, 8}}, {}},
      {"out of order", {{900, 4}, {3, 4}, {400, 1}}, {}},
      {"many", many, {}},
      {"far apart", apart, {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Bytes original = Numbered(300'000);
    WriteBytes(dir / "a.bin", original);
    std::vector<Bytes> storage;
    const std::vector<PositionedWrite> writes = WritesOf(c.writes, storage);
    Bytes expected = original;
    for (const PositionedWrite& w : writes) std::copy(w.bytes.begin(), w.bytes.end(), expected.begin() + w.position);
    {
      auto file = PosixArchiveFile::Open(dir / "a.bin");
      ASSERT_TRUE(file.ok());
      const std::vector<FileStatus> outcomes = file.value()->WriteEach(writes);
      ASSERT_EQ(outcomes.size(), writes.size());
      for (const FileStatus& outcome : outcomes) EXPECT_TRUE(outcome.ok());
      EXPECT_TRUE(file.value()->Close().ok());
    }
    EXPECT_EQ(ReadBytes(dir / "a.bin"), expected);
  }
}

TEST(BatchedWrites, EachFailedWriteHasItsOwnOutcome) {
  TempDir dir;
  const Bytes original = Numbered(100'000);
  WriteBytes(dir / "a.bin", original);
  auto file = PosixArchiveFile::OpenForReading(dir / "a.bin");
  ASSERT_TRUE(file.ok());
  struct Case {
    const char* what;
    std::vector<Placed> writes;
    FileOp op;
    int systemError;
  };
  const Case cases[] = {
      // Neighbours (one run) and one far away, on a file not open for writing.
      {"run and single", {{10, 4}, {20, 4}, {90'000, 4}}, FileOp::Write, EBADF},
      // A negative position is refused as WriteAt refuses it, never taken as "here".
      {"negative position", {{-1, 4}, {-8, 4}}, FileOp::Seek, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> storage;
    const std::vector<PositionedWrite> writes = WritesOf(c.writes, storage);
    const std::vector<FileStatus> outcomes = file.value()->WriteEach(writes);
    ASSERT_EQ(outcomes.size(), writes.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      ASSERT_FALSE(outcomes[i].ok()) << "write " << i;
      EXPECT_EQ(outcomes[i].error().op, c.op);
      EXPECT_EQ(outcomes[i].error().systemError, c.systemError);
    }
  }
  EXPECT_EQ(ReadBytes(dir / "a.bin"), original);
}

// Two central records that name one local header (crafted): the second entry is planned on
// the header as the first leaves it, as when entries were written one at a time. When the
// second entry's write then fails, putting it back must leave the first entry's bytes new.
TEST(BatchedEntries, AnEntryIsPlannedOnTheBytesTheEntriesBeforeItWrite) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  Bytes zip = ReadBytes(MakePythonZip(dir, {{"a.txt", "one"}, {"a.txt", "one"}}));
  const std::vector<std::int64_t> positions = CentralPositions(zip);
  ASSERT_EQ(positions.size(), 2u);
  constexpr std::size_t kLocalOffsetInCentral = 42;
  le::Store32(zip.data() + positions[1] + kLocalOffsetInCentral, 0);  // the first entry's local header

  MemoryArchiveFile clean(zip);
  for (const EntryOutcome& outcome : ChangeEntryTimes(clean, positions, PickedTestTime())) {
    ASSERT_TRUE(outcome.stored.ok()) << outcome.headerPos;
  }
  MemoryArchiveFile faulty(zip);
  faulty.AddFault({FileOp::Write, clean.writes(), EIO});  // the second entry's local header
  const std::vector<EntryOutcome> outcomes = ChangeEntryTimes(faulty, positions, PickedTestTime());
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_TRUE(outcomes[0].stored.ok());
  ASSERT_FALSE(outcomes[1].stored.ok());
  EXPECT_EQ(outcomes[1].stored.error().kind, EntryWriteError::IoFailed);
  // The first entry's records as a clean change leaves them; the second central record old.
  const auto first = static_cast<std::size_t>(positions[0]);
  const auto second = static_cast<std::size_t>(positions[1]);
  EXPECT_EQ(Bytes(faulty.bytes().begin(), faulty.bytes().begin() + first),
            Bytes(clean.bytes().begin(), clean.bytes().begin() + first));
  EXPECT_EQ(Bytes(faulty.bytes().begin() + first, faulty.bytes().begin() + second),
            Bytes(clean.bytes().begin() + first, clean.bytes().begin() + second));
  EXPECT_EQ(Bytes(faulty.bytes().begin() + second, faulty.bytes().end()), Bytes(zip.begin() + second, zip.end()));
}

}  // namespace
}  // namespace velmor::test
