// Level-1 extended-header chains for the scanner: short ones walked directly, longer ones walked
// together with the chains of every candidate in a window, with checkpoints left for later
// windows. Whatever the chains do (join, fail late, run past the end of the file, hold names
// before and after where others join), the scanning reader answers exactly as a fresh walk of
// each chain, and a file of thousands of chains as long as the file is read a few times over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/byte_order.h"
#include "core/lzh_checksum.h"
#include "scan/crafted_lzh/lzh_scan_reader.h"
#include "scan/file_header_source.h"
#include "support/test_support.h"

namespace velmor {
namespace {

using test::Bytes;
using test::FileHeaderSource;

// A level-1 base header with a valid checksum, announcing a first extended header of
// `firstSize` bytes.
Bytes Level1Base(const std::string& name, std::uint16_t firstSize, std::uint32_t compressed = 0) {
  Bytes h(22 + name.size() + 5, 0);
  h[0] = static_cast<std::uint8_t>(h.size() - 2);
  std::memcpy(h.data() + 2, "-lh0-", 5);
  le::Store32(h.data() + 7, compressed);
  le::Store32(h.data() + 15, 0x3C216000);
  h[19] = 0x20;
  h[20] = 1;
  h[21] = static_cast<std::uint8_t>(name.size());
  std::memcpy(h.data() + 22, name.data(), name.size());
  h[24 + name.size()] = 'U';
  le::Store16(h.data() + h.size() - 2, firstSize);
  h[1] = *LzhHeaderChecksum(h);
  return h;
}

bool IsLevel1Candidate(const Bytes& file, std::size_t at) {
  return at + 21 <= file.size() && file[at + 20] == 1 && IsListedLzhMethodId(std::span(file).subspan(at, 7));
}

// Reads every candidate in file order with one reader, as a scan does, and one in `stride` also
// with a fresh reader over the bytes alone (which remembers nothing), and compares the answers.
// Returns how many of those compared were accepted. `viewable`: the scanning reader may look at
// bytes where they lie.
int ExpectSameAnswers(const Bytes& file, std::size_t stride = 1, bool viewable = false) {
  LzhScanReader remembering;
  int accepted = 0;
  std::size_t n = 0;
  for (std::size_t at = 0; at + 21 <= file.size(); ++at) {
    if (!IsLevel1Candidate(file, at)) continue;
    FileHeaderSource source(file, static_cast<std::int64_t>(at));
    source.viewable = viewable;
    const auto remembered = remembering.Read(source, CodePage::Cp932());
    if (n++ % stride != 0) continue;
    const auto fresh = ParseLzhHeader(std::span(file).subspan(at), CodePage::Cp932());
    EXPECT_EQ(remembered.ok(), fresh.ok()) << "at " << at;
    if (::testing::Test::HasFailure()) return accepted;
    if (remembered.ok()) {
      ++accepted;
      EXPECT_EQ(remembered->fileName, fresh->fileName) << "at " << at;
      EXPECT_EQ(remembered->totalSize, fresh->totalSize) << "at " << at;
      EXPECT_EQ(remembered->DistanceToNextHeader(), fresh->DistanceToNextHeader()) << "at " << at;
    } else {
      EXPECT_EQ(remembered.error().error, fresh.error().error) << "at " << at;
      EXPECT_EQ(remembered.error().offset, fresh.error().offset) << "at " << at;
    }
    if (::testing::Test::HasFailure()) return accepted;
  }
  return accepted;
}

TEST(LzhLevel1Chains, AnswersAsAFreshWalkOnShortRandomChains) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Bytes file;
    for (int header = 0; header < 30; ++header) {
      // Extended headers of names, directories and other types, sometimes too short, and
      // sizes that point into the next header so that chains run into one another.
      std::vector<Bytes> chain;
      const int links = static_cast<int>(rng() % 4);
      for (int i = 0; i < links; ++i) {
        const std::uint8_t types[] = {0x01, 0x02, 0x41, 0x54, 0x00};
        Bytes ext{types[rng() % 5]};
        for (std::size_t n = rng() % 6; n > 0; --n) ext.push_back(static_cast<std::uint8_t>('a' + rng() % 26));
        if (rng() % 5 == 0) ext.push_back(0xFF);
        chain.push_back(ext);
      }
      auto sizeOf = [&](std::size_t i) -> std::uint16_t {
        if (i >= chain.size()) return rng() % 3 == 0 ? static_cast<std::uint16_t>(rng() % 60) : 0;
        if (rng() % 15 == 0) return static_cast<std::uint16_t>(1 + rng() % 2);  // too short
        return static_cast<std::uint16_t>(chain[i].size() + 2);
      };
      const Bytes base = Level1Base(rng() % 2 ? "n.txt" : "", sizeOf(0), rng() % 50);
      file.insert(file.end(), base.begin(), base.end());
      for (std::size_t i = 0; i < chain.size(); ++i) {
        file.insert(file.end(), chain[i].begin(), chain[i].end());
        const std::uint16_t next = sizeOf(i + 1);
        file.push_back(static_cast<std::uint8_t>(next));
        file.push_back(static_cast<std::uint8_t>(next >> 8));
      }
      for (std::size_t n = rng() % 8; n > 0; --n) file.push_back(static_cast<std::uint8_t>(rng()));
    }
    ExpectSameAnswers(file, 1, round % 2 == 0);
  }
}

TEST(LzhLevel1Chains, ChainsThatAllRunToTheEndAreWalkedOnce) {
  // Back-to-back level-1 headers of 28 bytes whose first extended header is announced as 28
  // bytes: each chain takes every following header for an extended header, to the end of
  // the file, where one more extended header ends them all; each compressed size counts its
  // chain. Walking each anew would read about n*n/2 extended headers.
  Bytes file;
  const int headers = 2000;
  for (int i = 0; i < headers; ++i) {
    const Bytes one = Level1Base("a", 28, static_cast<std::uint32_t>(28 * (headers - i)));
    ASSERT_EQ(one.size(), 28u);
    file.insert(file.end(), one.begin(), one.end());
  }
  Bytes last(28, 0);
  last[0] = 0x40;
  file.insert(file.end(), last.begin(), last.end());
  ExpectSameAnswers(Bytes(file.begin(), file.begin() + 28 * 50));

  LzhScanReader reader;
  int reads = 0;
  int listed = 0;
  for (int i = 0; i < headers; ++i) {
    FileHeaderSource source(file, 28 * i);
    listed += reader.Read(source, CodePage::Cp932()).ok() ? 1 : 0;
    reads += source.reads;
  }
  EXPECT_EQ(listed, headers);
  EXPECT_LT(reads, 10 * headers);
}

void Put16(Bytes& file, std::size_t at, std::size_t value) {
  if (at + 2 <= file.size()) le::Store16(&file[at], static_cast<std::uint16_t>(value));
}

// Candidates with valid checksums at random places, whose chains hold tens of extended headers of
// every size (the longest ones run far past a window), names and directories (empty, cut at their
// first byte, or not), join the chains of others, end, fail late, or run on through random bytes
// to the end of the file.
Bytes RandomLongChains(std::mt19937& rng, std::size_t size) {
  Bytes file(size);
  for (auto& b : file) b = static_cast<std::uint8_t>(rng());
  std::vector<std::size_t> starts;
  std::vector<std::size_t> links;
  for (std::size_t n = size / 1500; n > 0; --n) {
    // Compressed sizes that end the chain's room early, somewhere along it, or never.
    const std::uint32_t compressed[] = {static_cast<std::uint32_t>(rng() % 100),
                                        static_cast<std::uint32_t>(rng() % 300000), 0xFFFFFFFF, 0xFFFFFFFF};
    const Bytes base = Level1Base(rng() % 3 == 0 ? "" : "base.txt", 0, compressed[rng() % 4]);
    const std::size_t at = rng() % (size - base.size());
    std::copy(base.begin(), base.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    starts.push_back(at);
    std::size_t sizeAt = at + base.size() - 2;
    std::size_t p = at + base.size();
    for (int link = static_cast<int>(rng() % 60);; --link) {
      if (link <= 0) {
        const std::size_t ends[] = {0, 0, 1, 2};
        if (rng() % 3 != 0) Put16(file, sizeAt, ends[rng() % 4]);  // else: on through random bytes
        break;
      }
      std::size_t linkSize = rng() % 4 == 0 ? 1000 + rng() % 64535 : 3 + rng() % 60;
      if (rng() % 6 == 0 && !links.empty()) {
        const std::size_t target = links[rng() % links.size()];
        if (target > p && target - p >= 3 && target - p <= 0xFFFF) linkSize = target - p;
      }
      Put16(file, sizeAt, linkSize);
      if (p + 2 > size) break;
      const std::uint8_t types[] = {kLzhExtendedName, kLzhExtendedName, kLzhExtendedDirectory, 0x40, 0x54};
      file[p] = types[rng() % 5];
      file[p + 1] = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>('a' + rng() % 26);
      links.push_back(p);
      sizeAt = p + linkSize - 2;
      p += linkSize;
      if (sizeAt + 2 > size) break;
    }
  }
  std::sort(starts.begin(), starts.end());
  for (auto at = starts.rbegin(); at != starts.rend(); ++at) {
    const std::size_t h = file[*at] + 2u;
    if (*at + h <= size) file[*at + 1] = *LzhHeaderChecksum(std::span(file).subspan(*at, h));
  }
  return file;
}

TEST(LzhLevel1Chains, AnswersAsAFreshWalkOnLongRandomChains) {
  std::mt19937 rng(12);
  int accepted = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    // The last file is large enough for windows of the largest size and checkpoints 2 MiB apart.
    const std::size_t size = round < 5 ? 200000 + rng() % 400000 : 6 << 20;
    accepted += ExpectSameAnswers(RandomLongChains(rng, size), round < 5 ? 3 : 40, round % 2 == 1);
    if (HasFailure()) return;
  }
  // Most long chains run past the end of the file or their compressed size, and those headers fail.
  EXPECT_GT(accepted, 30);
}

// Level-1 candidates every 11 bytes whose checksums hold (as in the benchmark): H = 249 puts the
// first extended-header size on bytes 7 and 8 of the period, and a size that is a multiple of 11
// keeps the chain's extended headers on byte 9, the level byte 1: name headers whose data starts
// with the name length 0. Every candidate fails on its empty name once its chain has run to the
// end of the file.
Bytes ElevenBytePeriod(std::uint16_t firstSize, std::size_t size) {
  Bytes tile{249, 0, '-', 'l', 'h', '5', '-', 0, 0, 1, 0};
  le::Store16(&tile[7], firstSize);
  unsigned rest = 0;
  for (std::size_t i = 0; i < tile.size(); ++i) rest += i == 1 ? 0 : 22u * tile[i];
  for (std::size_t i = 2; i <= 8; ++i) rest += tile[i];
  // 21 c = -rest (mod 256), 21 * 61 = 1 (mod 256).
  tile[1] = static_cast<std::uint8_t>((256 - rest % 256) * 61 % 256);
  Bytes file;
  while (file.size() < size) file.insert(file.end(), tile.begin(), tile.end());
  file.resize(size);
  return file;
}

TEST(LzhLevel1Chains, AnswersAsAFreshWalkOnCraftedChains) {
  struct Case {
    const char* what;
    Bytes file;
    std::size_t stride;
  };
  std::vector<Case> cases{
      {"one chain of 11-byte names through every candidate", ElevenBytePeriod(11, 3 << 20), 20011},
      {"5,000 chains that never join", ElevenBytePeriod(55000, 3 << 20), 5003},
  };
  {
    // One chain of 64-byte extended headers to its end, holding a name header at 64 KiB and none
    // after; inside each extended header, a candidate whose chain joins it at the next one.
    // Candidates that join after the name take their base name, also where a later window takes
    // the rest of the chain from a checkpoint.
    constexpr std::size_t kLink = 64;
    Bytes file(400000, 0);
    std::size_t at = 0;
    for (; at + kLink + 2 < file.size(); at += kLink) {
      file[at] = 0x7F;
      le::Store16(&file[at + kLink - 2], kLink);
      const Bytes base = Level1Base("a", 32);
      std::copy(base.begin(), base.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 4));
      file[at + 32] = 0x7F;  // the candidate's first extended header, 32 bytes up to the next
      if (at < 65536 && at + kLink >= 65536) {
        file[at] = kLzhExtendedName;
        file[at + 1] = 'n';
      }
    }
    le::Store16(&file[at - 2], 0);
    cases.push_back({"a name just before a boundary", file, 7});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameAnswers(c.file, c.stride, true);
    if (HasFailure()) return;
  }
}

TEST(LzhLevel1Chains, ThousandsOfChainsAsLongAsTheFileAreReadAFewTimes) {
  // Walked one after the other, 5,000 chains through 4 MiB would read it 5,000 times over.
  // Besides the 251 bytes of its own base header, each candidate asks for little.
  const Bytes file = ElevenBytePeriod(55000, 4 << 20);
  LzhScanReader reader;
  std::size_t asked = 0;
  int failed = 0;
  int candidates = 0;
  for (std::size_t at = 0; at + 251 <= file.size(); at += 11) {
    FileHeaderSource source(file, static_cast<std::int64_t>(at));
    failed += reader.Read(source, CodePage::Cp932()) ? 0 : 1;
    asked += source.bytesAskedFor - 251;
    ++candidates;
  }
  EXPECT_EQ(failed, candidates);
  EXPECT_LT(asked, 8 * file.size());
}

// Candidates `apart` bytes apart, each starting its own chain as long as the file.
void ExpectFewPasses(std::size_t apart) {
  const std::size_t size = 16 << 20;
  Bytes file(size, 0);
  int candidates = 0;
  for (std::size_t at = 0; at + 27 <= size; at += apart) {
    const Bytes base = Level1Base("", 65000);  // 27 bytes, no name: it fails once its chain ends
    std::copy(base.begin(), base.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t node = at + base.size(); node + 1 < size; node += 65000) {
      file[node] = 0x7F;
      if (node + 65000 <= size) le::Store16(&file[node + 65000 - 2], 65000);
    }
    ++candidates;
  }
  LzhScanReader reader;
  std::size_t asked = 0;
  int failed = 0;
  for (std::size_t at = 0; at + 27 <= size; at += apart) {
    FileHeaderSource source(file, static_cast<std::int64_t>(at));
    failed += reader.Read(source, CodePage::Cp932()) ? 0 : 1;
    asked += source.bytesAskedFor - 27;
  }
  EXPECT_EQ(failed, candidates);
  EXPECT_LT(asked, 16 * size);
  ExpectSameAnswers(Bytes(file.begin(), file.begin() + (2 << 20)), 7);
}

TEST(LzhLevel1Chains, ChainsStartedFarApartAreWalkedInFewPasses) {
  // A candidate every 32 KiB, or every 200 KiB, each starting its own chain of 65000-byte
  // extended headers to the end of the file (no two chains meet here). A pass over the rest of
  // the file for every few of them would read it 30 to 40 times over.
  for (const std::size_t apart : {std::size_t{32768}, std::size_t{204800}}) {
    SCOPED_TRACE(apart);
    ExpectFewPasses(apart);
  }
}

}  // namespace
}  // namespace velmor
