// Level-1 extended-header chains remembered across candidate headers: a reader that walks
// each chain once answers exactly as one that walks every chain anew, and a file whose
// chains all run to its end is read in time proportional to its size.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/byte_order.h"
#include "core/lzh_checksum.h"
#include "file_header_source.h"
#include "scan/lzh_header_reader.h"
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

// Reads every candidate in file order with one reader, as a scan does, and with a fresh
// reader over the bytes alone (which remembers nothing), and compares the answers.
void ExpectSameAnswers(const Bytes& file) {
  LzhHeaderReader remembering;
  for (std::size_t at = 0; at + 21 <= file.size(); ++at) {
    if (file[at + 20] != 1) continue;  // level-1 candidates are the ones with chains
    FileHeaderSource source(file, static_cast<std::int64_t>(at));
    const auto remembered = remembering.Read(source, CodePage::Cp932());
    const auto fresh = ParseLzhHeader(std::span(file).subspan(at), CodePage::Cp932());
    ASSERT_EQ(remembered.ok(), fresh.ok()) << "at " << at;
    if (remembered.ok()) {
      EXPECT_EQ(remembered->fileName, fresh->fileName) << "at " << at;
      EXPECT_EQ(remembered->totalSize, fresh->totalSize) << "at " << at;
      EXPECT_EQ(remembered->DistanceToNextHeader(), fresh->DistanceToNextHeader()) << "at " << at;
    } else {
      EXPECT_EQ(remembered.error().error, fresh.error().error) << "at " << at;
      EXPECT_EQ(remembered.error().offset, fresh.error().offset) << "at " << at;
    }
  }
}

TEST(LzhChainMemo, AnswersAsAFreshWalkOnRandomChains) {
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
    ExpectSameAnswers(file);
  }
}

TEST(LzhChainMemo, ChainsThatAllRunToTheEndAreWalkedOnce) {
  // Back-to-back level-1 headers of 28 bytes whose first extended header is announced as 28
  // bytes: each chain takes every following header for an extended header, to the end of
  // the file. Walking each anew would read about n*n/2 extended headers.
  const Bytes one = Level1Base("a", 28);
  ASSERT_EQ(one.size(), 28u);
  Bytes file;
  const int headers = 2000;
  for (int i = 0; i < headers; ++i) file.insert(file.end(), one.begin(), one.end());
  ExpectSameAnswers(Bytes(file.begin(), file.begin() + 28 * 50));

  LzhHeaderReader reader;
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

}  // namespace
}  // namespace velmor
