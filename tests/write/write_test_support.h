#pragma once
// What the writer tests share: finding entry positions in an archive the way a listing would
// (test code only, no scanner), the byte-by-byte comparison against the offsets a rewrite may
// touch, and a file in memory that fails on request. Hand-made LZH headers come from
// support/byte_fixtures.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/byte_fixtures.h"
#include "support/test_support.h"
#include "write/archive_file.h"
#include "write/entry_time_change.h"

namespace velmor::test {

// --- ZIP: the central directory through the end-of-central-directory record -------------
struct ZipEntryAt {
  std::int64_t central = 0;
  std::int64_t local = 0;
  std::size_t centralExtraOffset = 0;  // file offset of the central record's extra field
  std::size_t centralExtraLength = 0;
  std::size_t localExtraOffset = 0;
  std::size_t localExtraLength = 0;
  std::string name;
};
std::vector<ZipEntryAt> WalkZip(const Bytes& zip);
std::vector<std::int64_t> CentralPositions(const Bytes& zip);

// --- LZH: headers one after another from offset 0 -------------------------------------
struct LzhExtAt {
  std::int64_t offset = 0;  // file offset of the type byte
  std::size_t size = 0;
  std::uint8_t type = 0;
};
struct LzhHeaderAt {
  std::int64_t pos = 0;
  int level = 0;
  std::size_t baseSize = 0;
  std::vector<LzhExtAt> extended;
};
std::vector<LzhHeaderAt> WalkLzh(const Bytes& lzh);
std::vector<std::int64_t> LzhPositions(const Bytes& lzh);

// --- comparisons -------------------------------------------------------------------------
// The offsets a change of the entries at `positions` may write, as the fuzzer's oracle
// (fuzz/rewritable_bytes.h) works them out from the bytes, apart from the writer: the time
// values extractors read, and for LZH the checksum and the CRC.
std::set<std::int64_t> RewritableOffsets(const Bytes& archive, const std::vector<std::int64_t>& positions,
                                         bool dosOnly = false);
// Every byte at an offset outside `allowed` is as before, and the lengths agree.
void ExpectChangedOnlyAt(const Bytes& before, const Bytes& after, const std::set<std::int64_t>& allowed);
void AllowRange(std::set<std::int64_t>& allowed, std::int64_t from, std::size_t count);
Bytes Slice(const Bytes& bytes, std::int64_t from, std::size_t count);
Bytes Repeat(const Bytes& bytes, int times);

// How often `needle` stands in `text` (lines of a tool's listing).
std::size_t CountOf(const std::string& text, const std::string& needle);

// 2010/05/01 12:34:57 local, the time every rewrite test picks.
double PickedTestTime();
inline const Bytes kPinnedDos{0x5C, 0x64, 0xA1, 0x3C};
inline const Bytes kPinnedUnix{0x61, 0xA1, 0xDB, 0x4B};
inline const Bytes kPinnedFileTime{0x80, 0x06, 0x36, 0x45, 0xDF, 0xE8, 0xCA, 0x01};

// ChangeEntryTimes on a path, recording a test failure when the archive does not open.
ChangeReport ChangeOrFail(const std::filesystem::path& archive, const std::vector<std::int64_t>& positions,
                          double picked = PickedTestTime(), const ChangeOptions& options = {});
ChangeReport ChangeOrFailListed(const std::filesystem::path& archive, const ListedArchive& listed,
                                double picked = PickedTestTime());

// --- an archive put in the listed one's place ---------------------------------------------
// Two archives of one layout, the same header positions with other names or sizes: what
// another program may leave under the listed name between a listing and a change.
struct ReplacedArchive {
  const char* what;
  Bytes listed;
  Bytes replacement;
  const char* name;
};
std::vector<ReplacedArchive> ReplacedArchives();

// --- a file in memory ----------------------------------------------------------------------
// Counts seeks, reads and writes; the k-th call of one kind (1-based) can fail with an errno
// or come up short (half the bytes moved, then a short result).
class MemoryArchiveFile final : public ArchiveFile {
 public:
  explicit MemoryArchiveFile(Bytes bytes) : bytes_(std::move(bytes)) {}
  struct Fault {
    FileOp op = FileOp::Write;
    int call = 1;         // 1-based count of calls of that kind
    int systemError = 0;  // 0: the call comes up short
  };
  void AddFault(Fault fault) { faults_.push_back(fault); }

  FileStatus Seek(std::int64_t position) override;
  FileStatus Read(std::span<std::uint8_t> into) override;
  FileStatus Write(std::span<const std::uint8_t> bytes) override;
  FileStatus Flush() override { return Done{}; }
  Result<std::int64_t, FileFailure> Size() override { return static_cast<std::int64_t>(bytes_.size()); }

  const Bytes& bytes() const { return bytes_; }
  int writes() const { return writes_; }
  int seeks() const { return seeks_; }
  int reads() const { return reads_; }

 private:
  std::optional<Fault> Due(FileOp op, int call) const;
  Bytes bytes_;
  std::int64_t position_ = 0;
  int seeks_ = 0, reads_ = 0, writes_ = 0;
  std::vector<Fault> faults_;
};

// Runs `body` in a child process that is not root (root may write to read-only files) and
// returns what it returned (0-255).
int RunAsOrdinaryUser(const std::function<int()>& body);

}  // namespace velmor::test
