// Every seek, read and write of a change command made to fail, one at a time, for every k from
// the first call of its kind to the last: afterwards each entry is all old or all new, never a
// central record without its local header or an LZH header half written, and its outcome says
// which. Then a second fault in the restore that follows a failed write: only then may an
// entry be reported HalfWritten.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// --- fixtures: several entries each, every time field the writer rewrites --------------------
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
Bytes Le64(std::uint64_t v) { return Cat({Le32(std::uint32_t(v)), Le32(std::uint32_t(v >> 32))}); }

constexpr std::uint32_t kOldUnix = 981173106;               // 2001-02-03 04:05:06 UTC
constexpr std::uint64_t kOldFileTime = 126259467060000000;  // the same instant
constexpr std::uint32_t kOldDos = 0x2A4320A3;

Bytes UnixArea() { return Cat({Bytes{'U', 0}, Le32(kOldUnix), Bytes{0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}}); }
Bytes WindowsTimes() { return Cat({Le64(kOldFileTime), Le64(kOldFileTime), Le64(kOldFileTime)}); }

Bytes LzhLevel0WithUnixAreas() {
  std::vector<LzhFixture> entries;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    LzhFixture e{0, name, ToBytes(std::string(name) + " data\n"), kOldDos, {}, UnixArea()};
    entries.push_back(e);
  }
  return BuildLzhArchive(entries);
}

Bytes LzhWithExtendedTimes(int level) {
  std::vector<LzhFixture> entries;
  for (const char* name : {"a.txt", "dir/b.txt", "c.txt"}) {
    LzhFixture e;
    e.level = level;
    e.data = ToBytes(std::string(name) + " data\n");
    e.time = level == 2 ? kOldUnix : kOldDos;
    e.extended = {{0x00, Bytes(2, 0)}, {0x41, WindowsTimes()}, {0x54, Le32(kOldUnix)}};
    if (level == 2) {
      e.extended.push_back({0x01, ToBytes(name)});
    } else {
      e.name = name;
    }
    entries.push_back(e);
  }
  return BuildLzhArchive(entries);
}

// Python's zipfile with an NTFS record of its own in every entry (no tool here writes one),
// one entry with a UT record in front of it.
Bytes ZipWithNtfsTimes(const TempDir& dir) {
  const Bytes ntfs = Cat({Bytes{0x0A, 0x00, 32, 0}, Bytes(4, 0), Bytes{0x01, 0x00, 24, 0x00}, WindowsTimes()});
  const Bytes ut = Cat({Bytes{0x55, 0x54, 5, 0, 0x01}, Le32(kOldUnix)});
  return ReadBytes(MakeZipWithExtras(dir, {{"a.txt", ntfs}, {"dir/b.txt", ntfs}, {"c.txt", Cat({ut, ntfs})}}));
}

Bytes InfoZipWithUtFields(const TempDir& dir) {
  const fs::path zip = MakeInfoZip(dir, {{"a.txt", "a"}, {"dir/b.txt", "bb"}, {"c.txt", "ccc"}});
  return ReadBytes(zip);
}

struct Fixture {
  const char* name;
  const char* tool;  // needed to make it, or nullptr
  std::function<Bytes(const TempDir&)> make;
  bool zip;
};

void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.name; }

const Fixture kFixtures[] = {
    {"InfoZipUt", "zip", InfoZipWithUtFields, true},
    {"HandMadeNtfs", "python3", ZipWithNtfsTimes, true},
    {"LzhLevel0UnixArea", nullptr, [](const TempDir&) { return LzhLevel0WithUnixAreas(); }, false},
    {"LzhLevel1", nullptr, [](const TempDir&) { return LzhWithExtendedTimes(1); }, false},
    {"LzhLevel2", nullptr, [](const TempDir&) { return LzhWithExtendedTimes(2); }, false},
};

// --- what a run did to each entry ---------------------------------------------------------
struct EntryBytes {
  std::int64_t position = 0;
  std::vector<std::size_t> offsets;  // every byte the entry's change rewrites
};

struct Reference {
  Bytes original;
  Bytes changed;  // every entry written, without faults
  std::vector<std::int64_t> positions;
  std::vector<EntryBytes> entries;
  int seeks = 0, reads = 0, writes = 0;
};

Reference MakeReference(Bytes original, std::vector<std::int64_t> positions) {
  Reference ref{std::move(original), {}, std::move(positions), {}, 0, 0, 0};
  MemoryArchiveFile all(ref.original);
  for (const auto& outcome : ChangeEntryTimes(all, ref.positions, PickedTestTime())) {
    EXPECT_TRUE(outcome.stored.ok()) << "entry at " << outcome.headerPos;
  }
  ref.changed = all.bytes();
  ref.seeks = all.seeks(), ref.reads = all.reads(), ref.writes = all.writes();
  for (const std::int64_t position : ref.positions) {
    MemoryArchiveFile one(ref.original);
    ChangeEntryTimes(one, std::vector<std::int64_t>{position}, PickedTestTime());
    EntryBytes entry{position, {}};
    for (std::size_t i = 0; i < ref.original.size(); ++i) {
      if (one.bytes()[i] != ref.original[i]) entry.offsets.push_back(i);
    }
    EXPECT_FALSE(entry.offsets.empty()) << "entry at " << position << " changes nothing";
    ref.entries.push_back(entry);
  }
  return ref;
}

enum class State { Old, New, Mixed };

State StateOf(const Reference& ref, const EntryBytes& entry, const Bytes& now) {
  std::size_t olds = 0, news = 0;
  for (const std::size_t i : entry.offsets) {
    olds += now[i] == ref.original[i];
    news += now[i] == ref.changed[i];
  }
  if (olds == entry.offsets.size()) return State::Old;
  if (news == entry.offsets.size()) return State::New;
  return State::Mixed;
}

struct RunSummary {
  bool clean = true;  // every entry written
  int failed = 0, halfWritten = 0;
};

// Checks one run's bytes and outcomes against the reference; `restoreMayFail` when the run
// had a second fault aimed at a restore.
RunSummary CheckRun(const Reference& ref, const MemoryArchiveFile& file, const std::vector<EntryOutcome>& outcomes,
                    bool restoreMayFail) {
  RunSummary summary;
  const Bytes& now = file.bytes();
  EXPECT_EQ(now.size(), ref.original.size()) << "the length changed";
  if (now.size() != ref.original.size()) return summary;
  std::vector<bool> owned(now.size(), false);
  EXPECT_EQ(outcomes.size(), ref.entries.size());
  for (std::size_t e = 0; e < ref.entries.size() && e < outcomes.size(); ++e) {
    const EntryBytes& entry = ref.entries[e];
    for (const std::size_t i : entry.offsets) owned[i] = true;
    const EntryOutcome& outcome = outcomes[e];
    EXPECT_EQ(outcome.headerPos, entry.position);
    const State state = StateOf(ref, entry, now);
    if (outcome.stored.ok()) {
      EXPECT_EQ(state, State::New) << "entry at " << entry.position << " reported written";
      continue;
    }
    summary.clean = false;
    ++summary.failed;
    const EntryFailure& error = outcome.stored.error();
    EXPECT_EQ(error.position, entry.position) << "the error names another entry";
    if (error.kind == EntryWriteError::HalfWritten) {
      ++summary.halfWritten;
      EXPECT_TRUE(restoreMayFail) << "entry at " << entry.position
                                  << " HalfWritten although its restore could not fail";
      EXPECT_TRUE(error.file.has_value());
    } else {
      EXPECT_EQ(state, State::Old) << "entry at " << entry.position << " reported not written (kind "
                                   << static_cast<int>(error.kind) << ") but its bytes changed";
    }
  }
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (!owned[i]) {
      EXPECT_EQ(now[i], ref.original[i]) << "byte " << i << " belongs to no entry's time fields";
    }
  }
  return summary;
}

class ExhaustiveFaults : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    if (GetParam().tool != nullptr) VELMOR_REQUIRE_TOOL(GetParam().tool);
    Bytes bytes = GetParam().make(dir_);
    std::vector<std::int64_t> positions = GetParam().zip ? CentralPositions(bytes) : LzhPositions(bytes);
    ASSERT_GE(positions.size(), 3u);
    ref_ = MakeReference(std::move(bytes), std::move(positions));
    ASSERT_NE(ref_.changed, ref_.original);
  }

  std::pair<MemoryArchiveFile, std::vector<EntryOutcome>> Run(const std::vector<MemoryArchiveFile::Fault>& faults) {
    MemoryArchiveFile file(ref_.original);
    for (const auto& fault : faults) file.AddFault(fault);
    auto outcomes = ChangeEntryTimes(file, ref_.positions, PickedTestTime());
    return {std::move(file), std::move(outcomes)};
  }

  ScopedTimeZone zone_{"Asia/Tokyo"};
  TempDir dir_;
  Reference ref_;
};

TEST_P(ExhaustiveFaults, EveryCallFailingOnceLeavesEachEntryOldOrNew) {
  struct Kind {
    FileOp op;
    int systemError;  // 0: the call comes up short
    int calls;
  };
  const Kind kinds[] = {{FileOp::Seek, EIO, ref_.seeks},
                        {FileOp::Read, EIO, ref_.reads},
                        {FileOp::Read, 0, ref_.reads},
                        {FileOp::Write, ENOSPC, ref_.writes},
                        {FileOp::Write, 0, ref_.writes}};
  int runs = 0;
  for (const Kind& kind : kinds) {
    ASSERT_GT(kind.calls, 0);
    // One past the last call: the command then completes cleanly.
    for (int k = 1; k <= kind.calls + 1; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + " of op " + std::to_string(static_cast<int>(kind.op)) +
                   (kind.systemError == 0 ? " comes up short" : " fails"));
      auto [file, outcomes] = Run({{kind.op, k, kind.systemError}});
      const RunSummary summary = CheckRun(ref_, file, outcomes, false);
      ++runs;
      if (k <= kind.calls) {
        // One failing call costs exactly one entry; the others go on.
        EXPECT_EQ(summary.failed, 1);
      } else {
        EXPECT_TRUE(summary.clean);
        EXPECT_EQ(file.bytes(), ref_.changed);
      }
      if (HasFailure()) return;
    }
  }
  RecordProperty("runs", runs);
}

TEST_P(ExhaustiveFaults, FailedRestoreIsTheOnlyWayToHalfWritten) {
  int halfWritten = 0;
  for (int k = 1; k <= ref_.writes; ++k) {
    for (const int firstErrno : {EIO, 0}) {
      // The restore writes follow the failed one directly: fail each of the next few.
      for (int after = 1; after <= 3; ++after) {
        SCOPED_TRACE("write " + std::to_string(k) + (firstErrno == 0 ? " short" : " fails") + ", then write " +
                     std::to_string(k + after) + " fails");
        auto [file, outcomes] = Run({{FileOp::Write, k, firstErrno}, {FileOp::Write, k + after, EIO}});
        halfWritten += CheckRun(ref_, file, outcomes, true).halfWritten;
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GT(halfWritten, 0) << "no restore ever failed: the second faults missed";
}

INSTANTIATE_TEST_SUITE_P(Archives, ExhaustiveFaults, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmor::test
