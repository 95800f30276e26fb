/*
 * Finds the header positions that the writer tests hand to ChangeEntryTimes by walking raw ZIP and
 * LZH bytes, and compares archives byte by byte before and after a change. The walkers take
 * counts, lengths and offsets from the bytes as they stand, so they are meant for well-formed
 * archives. Replacement pairs keep their layout, so positions taken from one still name headers in
 * the other. MemoryArchiveFile keeps one position that Seek sets and that Read and Write advance,
 * and each of the three counts its calls to decide when an added fault is due.
 */
#include "write_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/byte_order.h"
#include "core/calendar.h"
#include "core/zip_header.h"
#include "rewritable_bytes.h"
#include "support/tool_archives.h"

namespace velmor::test {

namespace {
constexpr std::uint8_t kEndOfCentralDirectory[] = {0x50, 0x4B, 0x05, 0x06};

std::uint16_t U16(const Bytes& b, std::size_t at) { return le::Load16(b.data() + at); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return le::Load32(b.data() + at); }
}  // namespace

std::vector<ZipEntryAt> WalkZip(const Bytes& zip) {
  std::vector<ZipEntryAt> entries;
  // The last match is taken because entry data earlier in the archive may hold the same four
  // bytes.
  const auto eocd =
      std::find_end(zip.begin(), zip.end(), std::begin(kEndOfCentralDirectory), std::end(kEndOfCentralDirectory));
  if (eocd == zip.end()) {
    ADD_FAILURE() << "no end of central directory";
    return entries;
  }
  const std::size_t end = static_cast<std::size_t>(eocd - zip.begin());
  const std::size_t count = U16(zip, end + 10);
  std::size_t at = U32(zip, end + 16);
  // A stub in front with offsets that count from the archive: the directory sits just
  // before the end record.
  const std::size_t directorySize = U32(zip, end + 12);
  // With no stub, a 51-byte directory at 35 ends at 86, where the end record stands. Behind a
  // 100-byte stub the record is at 186, the sum is still 86, and the directory is taken from 186 -
  // 51 = 135.
  if (at + directorySize != end) at = end - directorySize;
  for (std::size_t i = 0; i < count; ++i) {
    ZipEntryAt e;
    e.central = static_cast<std::int64_t>(at);
    const std::size_t nameLength = U16(zip, at + 28), extra = U16(zip, at + 30), comment = U16(zip, at + 32);
    e.local = U32(zip, at + 42);
    e.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                  zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
    e.centralExtraOffset = at + 46 + nameLength;
    e.centralExtraLength = extra;
    const std::size_t local = static_cast<std::size_t>(e.local);
    // The local header has its own name and extra lengths, which may differ from the central
    // record's, so they are read again here.
    e.localExtraOffset = local + 30 + U16(zip, local + 26);
    e.localExtraLength = U16(zip, local + 28);
    entries.push_back(e);
    // 46 fixed bytes, then three variable parts: a five-letter name with no extra field or comment
    // makes a 51-byte record.
    at += 46 + nameLength + extra + comment;
  }
  return entries;
}

std::vector<std::int64_t> CentralPositions(const Bytes& zip) {
  std::vector<std::int64_t> positions;
  for (const auto& e : WalkZip(zip)) positions.push_back(e.central);
  return positions;
}

std::vector<LzhHeaderAt> WalkLzh(const Bytes& lzh) {
  std::vector<LzhHeaderAt> headers;
  std::size_t at = 0;
  // A zero where a header would start marks the end of the archive. The size test keeps the level
  // byte at offset 20 within the bytes.
  while (at + 21 < lzh.size() && lzh[at] != 0) {
    LzhHeaderAt h;
    h.pos = static_cast<std::int64_t>(at);
    h.level = lzh[at + 20];
    const std::uint32_t compressed = U32(lzh, at + 7);
    std::size_t next = 0, ext = 0;
    // Level 2 has a fixed 26-byte base whose last two bytes give the first extended header's size.
    // In the other levels the first byte counts what follows the first two, hence the 2 added.
    // Level 1 also ends its base with that size, while level 0 has no chain.
    if (h.level == 2) {
      h.baseSize = 26;
      ext = at + 26;
      next = U16(lzh, at + 24);
    } else {
      h.baseSize = lzh[at] + 2u;
      ext = at + h.baseSize;
      next = h.level == 1 ? U16(lzh, at + h.baseSize - 2) : 0;
    }
    // An extended header's size covers its type byte, its data and the two bytes at its end that
    // size the following one, so a name of five letters takes 1 + 5 + 2 = 8. Once `ext` has moved
    // past the header, that next size lies at `ext - 2`, and zero ends the chain.
    while (next != 0) {
      h.extended.push_back({static_cast<std::int64_t>(ext), next, lzh[ext]});
      ext += next;
      next = U16(lzh, ext - 2);
    }
    // Level 1 counts its extended headers in the compressed size.
    // OS-9/68k LHa ('K') leaves two bytes of a level-2 header out of T.
    at += h.level == 2 ? U16(lzh, at) + (lzh[at + 23] == 'K' ? 2u : 0u) + compressed : h.baseSize + compressed;
    headers.push_back(h);
  }
  return headers;
}

std::vector<std::int64_t> LzhPositions(const Bytes& lzh) {
  std::vector<std::int64_t> positions;
  for (const auto& h : WalkLzh(lzh)) positions.push_back(h.pos);
  return positions;
}

// The result is the union over all positions, so a byte that any one of the entries may change is
// allowed.
std::set<std::int64_t> RewritableOffsets(const Bytes& archive, const std::vector<std::int64_t>& positions,
                                         bool dosOnly) {
  std::set<std::int64_t> allowed;
  for (const std::int64_t position : positions) {
    const std::vector<bool> marks = fuzz::RewritableBytes(archive, position, dosOnly);
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (marks[i]) allowed.insert(static_cast<std::int64_t>(i));
    }
  }
  return allowed;
}

void ExpectChangedOnlyAt(const Bytes& before, const Bytes& after, const std::set<std::int64_t>& allowed) {
  // Leaves this function at once on a mismatch, as the loop indexes `after` by the length of
  // `before`.
  ASSERT_EQ(before.size(), after.size()) << "the length changed";
  int reported = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The counter moves only for changes that are not allowed, so a badly damaged archive reports
    // its first ten and no more.
    if (before[i] != after[i] && !allowed.count(static_cast<std::int64_t>(i)) && reported++ < 10) {
      ADD_FAILURE() << "byte at offset " << i << " changed from " << int(before[i]) << " to " << int(after[i]);
    }
  }
}

void AllowRange(std::set<std::int64_t>& allowed, std::int64_t from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) allowed.insert(from + static_cast<std::int64_t>(i));
}

Bytes Slice(const Bytes& bytes, std::int64_t from, std::size_t count) {
  // A range that leaves the archive gives an empty result, which fails a comparison with expected
  // bytes instead of reading outside.
  if (from < 0 || static_cast<std::size_t>(from) + count > bytes.size()) return {};
  return Bytes(bytes.begin() + from, bytes.begin() + from + static_cast<std::ptrdiff_t>(count));
}

Bytes Repeat(const Bytes& bytes, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::size_t CountOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  // The search resumes one character after each match began, so overlapping matches count: "aa"
  // stands twice in "aaa".
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The odd second tells the encodings apart: a DOS time stores 56, while Unix and FILETIME values
// keep 57.
double PickedTestTime() { return *EncodeDateTime(2010, 5, 1, 12, 34, 57); }

ChangeReport ChangeOrFail(const std::filesystem::path& archive, const std::vector<std::int64_t>& positions,
                          double picked, const ChangeOptions& options) {
  auto report = ChangeEntryTimes(archive, positions, picked, options);
  EXPECT_TRUE(report.ok()) << "cannot open " << archive;
  // EXPECT_TRUE does not stop the test, so a failed open must yield an empty report here rather
  // than reach value().
  return report.ok() ? report.value() : ChangeReport{};
}

ChangeReport ChangeOrFailListed(const std::filesystem::path& archive, const ListedArchive& listed, double picked) {
  auto report = ChangeEntryTimes(archive, listed, picked);
  EXPECT_TRUE(report.ok()) << "cannot open " << archive;
  return report.ok() ? report.value() : ChangeReport{};
}

namespace {
Bytes ZipNamed(const std::string& first, const std::string& second) {
  return BuildZip({{first, ToBytes("1")}, {second, ToBytes("data")}}).bytes;
}
// A level 1 header followed by a level 0 one, so both forms are covered. Names of equal length
// keep the second header at the same position.
Bytes LzhNamed(const std::string& first, const std::string& second) {
  return BuildLzhArchive(
      {{1, first, ToBytes("one"), 0x2A2043A3, {}, {}}, {0, second, ToBytes("two"), 0x2A2043A3, {}, {}}});
}

// The same archive, with each entry's central sizes saying one byte more than it holds.
Bytes ZipWithOtherSizes() {
  BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("data")}});
  for (const std::size_t at : zip.centralOffsets) {
    // Only the central records are altered; local headers and data stay, and with them every
    // position.
    le::Store32(zip.bytes.data() + at + kCentralCompressedSizeOffset, 9);
    le::Store32(zip.bytes.data() + at + kCentralUncompressedSizeOffset, 9);
  }
  return zip.bytes;
}
}  // namespace

std::vector<ReplacedArchive> ReplacedArchives() {
  return {
      {"ZIP, other names", ZipNamed("a.txt", "b.txt"), ZipNamed("x.txt", "y.txt"), "r.zip"},
      {"ZIP, other sizes", ZipNamed("a.txt", "b.txt"), ZipWithOtherSizes(), "r.zip"},
      {"LZH, other names", LzhNamed("a.txt", "b.txt"), LzhNamed("x.txt", "y.txt"), "r.lzh"},
  };
}

// Faults stay in the list after firing, but the counters only rise, so each matches a single call.
std::optional<MemoryArchiveFile::Fault> MemoryArchiveFile::Due(FileOp op, int call) const {
  for (const auto& f : faults_) {
    if (f.op == op && f.call == call) return f;
  }
  return std::nullopt;
}

FileStatus MemoryArchiveFile::Seek(std::int64_t position) {
  // A seek cannot come up short, so a fault without an errno is reported as EIO. The position
  // stays where it was.
  if (auto f = Due(FileOp::Seek, ++seeks_)) {
    return Failure{FileFailure{FileOp::Seek, f->systemError ? f->systemError : EIO}};
  }
  position_ = position;
  return Done{};
}

FileStatus MemoryArchiveFile::Read(std::span<std::uint8_t> into) {
  const auto fault = Due(FileOp::Read, ++reads_);
  if (fault && fault->systemError != 0) return Failure{FileFailure{FileOp::Read, fault->systemError}};
  // A position past the end is clamped, leaving nothing to copy: a read of some bytes then comes
  // up short, and an empty read succeeds.
  const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(position_), bytes_.size());
  std::size_t n = std::min(into.size(), bytes_.size() - start);
  // A short fault on a 16-byte read copies 8, advances by 8 and fails with errno 0, just as
  // running into the end of the file does.
  if (fault) n /= 2;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start), n, into.begin());
  position_ += static_cast<std::int64_t>(n);
  if (n < into.size()) return Failure{FileFailure{FileOp::Read, 0}};
  return Done{};
}

FileStatus MemoryArchiveFile::Write(std::span<const std::uint8_t> bytes) {
  const auto fault = Due(FileOp::Write, ++writes_);
  // A fault with an errno returns before any byte is stored, whereas a short one leaves the first
  // half in place for the caller to put back.
  if (fault && fault->systemError != 0) return Failure{FileFailure{FileOp::Write, fault->systemError}};
  const std::size_t n = fault ? bytes.size() / 2 : bytes.size();
  const std::size_t start = static_cast<std::size_t>(position_);
  // Writing past the end grows the file, with zeros in any gap before the new bytes.
  if (start + n > bytes_.size()) bytes_.resize(start + n);
  std::copy_n(bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(start));
  position_ += static_cast<std::int64_t>(n);
  if (n < bytes.size()) return Failure{FileFailure{FileOp::Write, 0}};
  return Done{};
}

// The fork confines the loss of root to the child. Test failures recorded inside `body` stay there
// too, so the return value is what carries the result back.
int RunAsOrdinaryUser(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, since setgid would be refused once setuid has given up root.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(255);
    // _exit skips the exit handlers and buffered output inherited from the test process. The mask
    // keeps the low byte, so 256 comes back as 0.
    _exit(body() & 0xFF);
  }
  int status = 0;
  // A signal may interrupt the wait before the child ends, so it is tried again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit code and gives -1, which no ordinary return of `body`
  // can produce.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace velmor::test
