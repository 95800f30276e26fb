// The level-2 screen against a full reading of each candidate: on random chains that run into
// one another and across 64 KiB block edges, on the crafted files of the benchmark, in scan
// order and in any order, it reports the same failure at the same offset, passes exactly the
// candidates a full reading accepts, and reads each byte of a crafted file about once.

#include "scan/crafted_lzh/lzh_level2_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "core/byte_order.h"
#include "core/crc16.h"
#include "core/lzh_layout.h"
#include "core/lzh_size_rules.h"
#include "scan/crafted_lzh/lzh_scan_reader.h"
#include "scan/file_header_source.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

constexpr std::size_t kBase = kLzhLevel2BaseSize;

bool IsLevel2Candidate(const Bytes& file, std::size_t at) {
  return at + kBase <= file.size() && IsListedLzhMethodId(std::span(file).subspan(at, kBase)) &&
         file[at + kLzhLevelOffset] == 2 && le::Load16(&file[at]) >= kBase;
}

// What the candidate at `at` spans: T, or T + 2 from OS-9/68k LHa ('K').
std::size_t HeaderSize(const Bytes& file, std::size_t at) {
  return LzhLevel2HeaderSize(std::span(file).subspan(at).first<kBase>());
}

std::vector<std::size_t> Level2Candidates(const Bytes& file) {
  std::vector<std::size_t> positions;
  for (std::size_t at = 0; at + kBase <= file.size(); ++at) {
    if (IsLevel2Candidate(file, at)) positions.push_back(at);
  }
  return positions;
}

std::string Describe(const Result<LzhHeader, LzhHeaderFailure>& read) {
  if (read) return "accepted " + read->fileName;
  return "error " + std::to_string(static_cast<int>(read.error().error)) + " at " + std::to_string(read.error().offset);
}

// The screen and a scanning reader, each kept across candidates, against a fresh full reading.
struct Screened {
  LzhLevel2Screen screen;
  LzhScanReader reader;
  int accepted = 0;
  std::map<LzhHeaderError, int> failures;

  std::optional<LzhHeaderFailure> Screen(const Bytes& file, std::size_t at) {
    FileHeaderSource source(file, static_cast<std::int64_t>(at));
    return screen.FirstFailure(source, static_cast<std::int64_t>(at), HeaderSize(file, at));
  }

  void ExpectSameAs(const Bytes& file, std::size_t at) {
    const auto full = ParseLzhHeader(std::span(file).subspan(at), CodePage::Cp932());
    // A T past the end of the file fails before any screening.
    const bool pastEnd = !full && full.error().error == LzhHeaderError::PastEndOfFile;
    const auto failure = pastEnd ? std::nullopt : Screen(file, at);
    if (pastEnd) {
      ++failures[full.error().error];
    } else if (full) {
      ++accepted;
      EXPECT_FALSE(failure) << "at " << at << ": screen fails " << static_cast<int>(failure->error) << " at "
                            << failure->offset << ", full reading accepts";
    } else {
      ++failures[full.error().error];
      ASSERT_TRUE(failure) << "at " << at << ": screen passes, full reading says " << Describe(full);
      EXPECT_EQ(failure->error, full.error().error) << "at " << at;
      EXPECT_EQ(failure->offset, full.error().offset) << "at " << at;
    }

    FileHeaderSource readerSource(file, static_cast<std::int64_t>(at));
    const auto read = reader.Read(readerSource, CodePage::Cp932());
    ASSERT_EQ(Describe(read), Describe(full)) << "at " << at;
    if (read) {
      EXPECT_EQ(read->image, full->image) << "at " << at;
      EXPECT_EQ(read->DistanceToNextHeader(), full->DistanceToNextHeader()) << "at " << at;
      EXPECT_EQ(read->lastWriteFileTime, full->lastWriteFileTime) << "at " << at;
    }
  }
};

// Screens every candidate in file order, as a scan does, and compares one in `stride` with a
// full reading (which costs up to 64 KiB each).
void ExpectSameAnswersInScanOrder(const Bytes& file, Screened& screened, std::size_t stride = 1) {
  std::size_t n = 0;
  for (const std::size_t at : Level2Candidates(file)) {
    if (n++ % stride != 0) {
      screened.Screen(file, at);
      continue;
    }
    screened.ExpectSameAs(file, at);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// --- Random chains ---------------------------------------------------------------------------

void Put16(Bytes& file, std::size_t at, std::size_t value) {
  if (at + 2 <= file.size()) le::Store16(&file[at], static_cast<std::uint16_t>(value));
}

std::size_t RandomSize(std::mt19937& rng) {
  switch (rng() % 10) {
    case 0:
      return 1 + rng() % 4;  // too short for any type, or for a CRC header
    case 1:
    case 2:
      return 5;
    case 3:
    case 4:
    case 5:
      return 3 + rng() % 40;
    case 6:
    case 7:
      return 40 + rng() % 2000;
    case 8:
      return 2000 + rng() % 20000;
    default:
      return 3 + rng() % 65533;
  }
}

std::size_t RandomTotal(std::mt19937& rng) {
  switch (rng() % 6) {
    case 0:
      return kBase + rng() % 100;
    case 1:
      return kBase + rng() % 3000;
    case 2:
      return 60000 + rng() % 5536;
    default:
      return kBase + rng() % (65536 - kBase);
  }
}

// The header CRC as the reader computes it (over all the header spans), stored in the last 0x00
// extended header, when the chain holds within the header; else nothing changes.
void Seal(Bytes& file, std::size_t at) {
  const std::size_t total = HeaderSize(file, at);
  if (at + total > file.size()) return;
  std::vector<std::size_t> fields;
  std::size_t p = at + kBase;
  std::size_t size = le::Load16(&file[at + 24]);
  while (size != 0) {
    if (size < 3 || p + size > at + total || p + size > file.size()) return;
    if (file[p] == kLzhExtendedCrc) {
      if (size < kLzhCrcMinimumSize) return;
      fields.push_back(p + 1);
    }
    p += size;
    size = le::Load16(&file[p - 2]);
  }
  if (fields.empty()) return;
  Bytes copy(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + total));
  for (const std::size_t f : fields) copy[f - at] = copy[f + 1 - at] = 0;
  std::uint16_t crc = 0;
  CRC16Update(copy, crc);
  le::Store16(&file[fields.back()], crc);
}

// Level-2 candidates at random places, overlapping now and then, whose chains of every kind of
// extended header (too short, empty or zero-led names, several CRC headers) end, fail, run
// past T or the file, or join the chain of another candidate; most are then sealed with a CRC
// that holds, and some stay sealed after the candidates written over them.
Bytes RandomLevel2File(std::mt19937& rng, std::size_t size) {
  Bytes file(size);
  for (auto& b : file) b = static_cast<std::uint8_t>(rng());
  std::vector<std::size_t> starts;
  std::vector<std::size_t> links;  // extended headers written so far, for chains to join
  static const char* const kMethods[] = {"-lh5-", "-lh0-", "-lhd-", "-lz4-"};
  const std::size_t count = size / 300;
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t at = rng() % (size - kBase);
    starts.push_back(at);
    Put16(file, at, RandomTotal(rng));
    std::memcpy(&file[at + kLzhMethodIdOffset], kMethods[rng() % 4], kLzhMethodIdSize);
    file[at + kLzhLevelOffset] = 2;
    if (rng() % 8 == 0) file[at + kLzhLevel2OsIdOffset] = kLzhOsIdOs9_68k;  // two bytes past T
    std::size_t sizeAt = at + 24;
    std::size_t p = at + kBase;
    for (int link = static_cast<int>(rng() % 12);; --link) {
      if (link == 0 || p + 3 > size) {
        Put16(file, sizeAt, rng() % 4 == 0 ? RandomSize(rng) : 0);
        break;
      }
      std::size_t linkSize = RandomSize(rng);
      if (rng() % 5 == 0 && !links.empty()) {
        // Into the chain of another candidate, when it lies ahead within reach.
        const std::size_t target = links[rng() % links.size()];
        if (target > p && target - p >= 3 && target - p <= 0xFFFF) linkSize = target - p;
      }
      Put16(file, sizeAt, linkSize);
      const std::uint8_t types[] = {0x00, 0x00, 0x01, 0x01, 0x02, 0x41, 0x54, 0x7F};
      file[p] = types[rng() % 8];
      if (p + 1 < size && rng() % 4 == 0) file[p + 1] = 0;  // a name cut at its first byte
      links.push_back(p);
      sizeAt = p + linkSize - 2;
      if (linkSize < 3 || sizeAt + 2 > size) break;
      p += linkSize;
    }
  }
  std::sort(starts.begin(), starts.end());
  for (auto s = starts.rbegin(); s != starts.rend(); ++s) {
    if (rng() % 5 != 0) Seal(file, *s);
  }
  return file;
}

TEST(LzhLevel2Screen, AnswersAsAFullReadingOnRandomChains) {
  std::mt19937 rng(21);
  int accepted = 0;
  std::map<LzhHeaderError, int> failures;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Across two and three block edges, and one file just over a block.
    const std::size_t size = round % 3 == 0 ? 65536 + 200 : 150000 + rng() % 60000;
    Screened screened;
    ExpectSameAnswersInScanOrder(RandomLevel2File(rng, size), screened);
    if (HasFatalFailure()) return;
    accepted += screened.accepted;
    for (const auto& [error, count] : screened.failures) failures[error] += count;
  }
  // The files hold accepted candidates and every failure the screen can find, in numbers (fewer
  // since a T past the end of the file fails before the screen).
  EXPECT_GT(accepted, 50);
  for (const LzhHeaderError error : {LzhHeaderError::ExtendedHeaderTooShort, LzhHeaderError::ChainOutsideHeader,
                                     LzhHeaderError::CrcMismatch, LzhHeaderError::EmptyName}) {
    EXPECT_GT(failures[error], 50) << "error " << static_cast<int>(error);
  }
}

TEST(LzhLevel2Screen, AnswersAlikeInAnyOrder) {
  // A scan goes forward; the screen must not depend on it.
  std::mt19937 rng(22);
  const Bytes file = RandomLevel2File(rng, 200000);
  std::vector<std::size_t> positions = Level2Candidates(file);
  std::shuffle(positions.begin(), positions.end(), rng);
  positions.resize(std::min<std::size_t>(positions.size(), 300));
  Screened screened;
  for (const std::size_t at : positions) {
    screened.ExpectSameAs(file, at);
    if (HasFatalFailure()) return;
  }
}

// --- Crafted files ---------------------------------------------------------------------------

Bytes Level2Base(std::uint16_t total, std::uint16_t firstSize) {
  Bytes base(kBase, 0);
  le::Store16(base.data(), total);
  std::memcpy(base.data() + kLzhMethodIdOffset, "-lh5-", kLzhMethodIdSize);
  base[kLzhLevelOffset] = 2;
  le::Store16(base.data() + 24, firstSize);
  return base;
}

Bytes Repeat(const Bytes& tile, std::size_t size) {
  Bytes file;
  while (file.size() < size) Append(file, tile);
  file.resize(size);
  return file;
}

// A candidate every 32 bytes, T = 0xFFFF, whose chain goes on in 16-byte steps through the
// following candidates and runs past T after some 4,000 extended headers.
Bytes ChainPastTile() {
  Bytes tile = Level2Base(0xFFFF, 16);
  tile.resize(32);
  le::Store16(&tile[8], 16);
  tile[10] = tile[26] = 0x7F;
  return tile;
}

// A candidate every 64 bytes, chains of 3-byte extended headers and one CRC header of 28 over
// the next candidate's base header.
Bytes TinyLinksTile() {
  Bytes tile = Level2Base(0xFFFF, 3);
  tile.resize(64);
  for (std::size_t at = kBase; at < 62; at += 3) {
    tile[at] = 0x7F;
    le::Store16(&tile[at + 1], 3);
  }
  le::Store16(&tile[60], 28);
  tile[62] = kLzhExtendedCrc;
  return tile;
}

// Tiny-link candidates whose chains all end at the region's last one, with `lastSize`.
Bytes TinyLinksRegion(std::uint16_t lastSize, std::size_t length = 61440) {
  Bytes region = Repeat(TinyLinksTile(), length);
  le::Store16(&region[length - 64 + 24], lastSize);
  return region;
}

TEST(LzhLevel2Screen, AnswersAsAFullReadingOnCraftedFiles) {
  struct Case {
    const char* what;
    Bytes file;
    std::size_t stride;  // one candidate in so many is also read in full
  };
  // Every candidate of a region shares its last CRC header: the one sealed last holds, and
  // fails on its empty name.
  Bytes sealed = Repeat(TinyLinksRegion(0, 6400), 200000);
  for (std::size_t at = 0; at + 64 <= sealed.size(); at += 64) Seal(sealed, at);
  // Entries as an archiver writes them, with T = 0xFFFF and with a small T.
  // Also as other archivers write them: no 0x00 header, or T two short (OS-9/68k LHa), which
  // makes the longest header 0x10001 bytes.
  auto entry = [](std::size_t padding, std::uint8_t osId = 'U', bool crcHeader = true) {
    LzhFixture layout;
    layout.extended = {{kLzhExtendedName, NameData("a.txt")}};
    layout.data = ToBytes("data");
    layout.osId = osId;
    layout.crcHeader = crcHeader;
    const std::size_t longest = 0xFFFF + (osId == 'K' ? 2 : 0);
    layout.paddingInsideT = padding == 0 ? 0 : longest - LzhHeaderLength(layout) + padding;
    return BuildLzhEntry(layout);
  };
  const std::vector<Case> cases{
      {"chains run past T", Repeat(ChainPastTile(), 200000), 7},
      {"3-byte extended headers run past T", Repeat(TinyLinksTile(), 200000), 3},
      {"chains end, CRCs fail", Repeat(TinyLinksRegion(0), 200000), 3},
      {"chains fail late", Repeat(TinyLinksRegion(1), 200000), 3},
      {"chains end in a CRC header of 4 bytes", Repeat(TinyLinksRegion(4), 200000), 3},
      {"a candidate every 10 bytes", Repeat(ToBytes("\x02\xff-lh5-\x7f\x7f\x7f"), 200000), 13},
      {"a CRC holds now and then, names empty", sealed, 1},
      {"entries of T = 0xFFFF", Repeat(entry(1), 200000), 1},
      {"small entries", Repeat(entry(0), 100000), 1},
      {"entries of T = 0xFFFF without a CRC header", Repeat(entry(1, 'a', false), 200000), 1},
      {"OS-9/68k entries of T = 0xFFFF", Repeat(entry(1, 'K'), 200000), 1},
      {"OS-9/68k entries without a CRC header", Repeat(entry(1, 'K', false), 200000), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screened screened;
    ExpectSameAnswersInScanOrder(c.file, screened, c.stride);
    if (HasFatalFailure()) return;
  }
}

TEST(LzhLevel2Screen, CraftedCandidatesReadEachByteAboutOnce) {
  // Each candidate read in full would ask for 64 KiB: 2,000 times the file's size here.
  const Bytes file = Repeat(ChainPastTile(), 32 * 6000);
  LzhScanReader reader;
  std::size_t asked = 0;
  int failed = 0;
  for (std::size_t at = 0; at + 32 <= file.size(); at += 32) {
    FileHeaderSource source(file, static_cast<std::int64_t>(at));
    failed += reader.Read(source, CodePage::Cp932()) ? 0 : 1;
    asked += source.bytesAskedFor;
  }
  EXPECT_EQ(failed, 6000);
  EXPECT_LT(asked, 2 * file.size() + 3 * 65536);
}

}  // namespace
}  // namespace velmor::test
