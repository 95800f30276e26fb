// ZIP local headers and central records as the scan meets them.

#include <gtest/gtest.h>

#include <algorithm>

#include "scan_recorder.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

class ZipSteps : public ScanTest {};
VELMOR_SCAN_TEST_WINDOWS(ZipSteps);

void SetCentral16(BuiltZip& zip, std::size_t entry, std::size_t offset, std::uint16_t value) {
  le::Store16(zip.bytes.data() + zip.centralOffsets.at(entry) + offset, value);
}

TEST_P(ZipSteps, EntryRecordHoldsBothHeaderImagesAsStored) {
  BuiltZip zip = BuildZip({{"dir/", {}, 0x3C21'0000}, {"dir/a.txt", ToBytes("hello"), 0x3C21'7BBD}});
  // The local header of the second entry says another time: the record keeps both.
  le::Store32(zip.bytes.data() + zip.localOffsets[1] + kLocalDosTimeOffset, 0x1111'2222);
  const ScanTrace trace = Scan(zip.bytes, "images.zip");
  ASSERT_EQ(trace.Names(), (std::vector<std::string>{"dir/", "dir/a.txt"}));
  const TZipHeader& e = trace.entries[1];
  EXPECT_EQ(e.HeaderPos, static_cast<std::int64_t>(zip.centralOffsets[1]));
  EXPECT_TRUE(std::equal(e.CentralHeader.begin(), e.CentralHeader.end(),
                         zip.bytes.begin() + static_cast<std::ptrdiff_t>(zip.centralOffsets[1])));
  EXPECT_TRUE(std::equal(e.LocalHeader.begin(), e.LocalHeader.end(),
                         zip.bytes.begin() + static_cast<std::ptrdiff_t>(zip.localOffsets[1])));
  EXPECT_EQ(e.DosDateTime(), 0x3C21'7BBDu);
  EXPECT_EQ(e.LocalDosDateTime(), 0x1111'2222u);
  EXPECT_EQ(e.UncompressedSize(), 5u);
  EXPECT_EQ(e.DateTime, 0);
  EXPECT_TRUE(std::all_of(e.LzhHeader.begin(), e.LzhHeader.end(), [](auto b) { return b == 0; }));
}

TEST_P(ZipSteps, NameEndsAtItsFirstZeroByte) {
  const BuiltZip zip = BuildZip({{std::string("ab\0cd", 5), ToBytes("x")}, {std::string("\0z", 2), {}}});
  // The second name begins with a zero byte: the entry still lists, with an empty name.
  EXPECT_EQ(Scan(zip.bytes, "zero.zip").Names(), (std::vector<std::string>{"ab", ""}));
}

TEST_P(ZipSteps, CentralRecordWithoutNameIsPassedOverBy46BytesOnly) {
  BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
  // Name length 0 with an extra field that would cover the next record: only 46 bytes
  // are skipped, so the next record is still found.
  SetCentral16(zip, 0, kCentralNameLengthOffset, 0);
  SetCentral16(zip, 0, kCentralExtraLengthOffset, 5 + 46 + 5);
  const ScanTrace trace = Scan(zip.bytes, "noname.zip");
  EXPECT_EQ(trace.Names(), std::vector<std::string>{"b.txt"});
  const int after46 = PercentOf(zip.centralOffsets[0] + 46, zip.bytes.size());
  EXPECT_NE(std::find(trace.progress.begin(), trace.progress.end(), after46), trace.progress.end());
}

TEST_P(ZipSteps, CentralRecordWhoseLocalOffsetLeadsNowhereIsNotReported) {
  struct Case {
    const char* what;
    std::uint32_t localOffset;
  };
  for (const Case& c : {Case{"inside a local header", 1}, Case{"past the end of the file", 0x7FFF'0000},
                        Case{"at a central record", 0}}) {
    BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
    const std::uint32_t offset = c.localOffset == 0 ? static_cast<std::uint32_t>(zip.centralOffsets[1]) : c.localOffset;
    le::Store32(zip.bytes.data() + zip.centralOffsets[0] + kCentralLocalOffsetOffset, offset);
    EXPECT_EQ(Scan(zip.bytes, "nowhere.zip").Names(), std::vector<std::string>{"b.txt"}) << c.what;
  }
}

// An archive stored inside a streamed one (zero sizes in the local header): the scan reads on
// inside the data and meets the inner archive's central record, whose local-header offset
// leads to a real local header. It belongs to the outer archive only when the outer end
// record says nothing about where the directory is.
BuiltZip StreamedOuterWithStoredInner(const std::string& outerName) {
  const BuiltZip inner = BuildZip({{"inner.txt", ToBytes("i")}});
  BuiltZip zip = BuildZip({{outerName, inner.bytes}});
  le::Store32(zip.bytes.data() + zip.localOffsets[0] + kLocalCompressedSizeOffset, 0);
  const std::size_t innerStart = zip.localOffsets[0] + 30 + outerName.size();
  le::Store32(zip.bytes.data() + innerStart + inner.centralOffsets[0] + kCentralLocalOffsetOffset,
              static_cast<std::uint32_t>(innerStart));
  return zip;
}

TEST_P(ZipSteps, CentralRecordInsideAnEntrysDataIsNoEntry) {
  const BuiltZip zip = StreamedOuterWithStoredInner("outer.bin");
  EXPECT_EQ(Scan(zip.bytes, "streamed.zip").Names(), std::vector<std::string>{"outer.bin"});
  EXPECT_EQ(Scan(zip.bytes, "streamed.exe").Names(), std::vector<std::string>{"outer.bin"});

  // Without its own end record the last one is the stored archive's, whose offsets count from
  // its own start: its directory is the archive's, as unzip finds it.
  Bytes damaged = zip.bytes;
  damaged.resize(damaged.size() - 22);
  EXPECT_EQ(Scan(damaged, "streamed.zip").Names(), std::vector<std::string>{"inner.txt"});
}

TEST_P(ZipSteps, LocalHeaderInsideAnEntrysDataDoesNotCarryTheScanPastTheDirectory) {
  // A stored file holding a local-header signature whose size reaches past the end: the
  // directory after it is still read.
  Bytes fake = ToBytes("PK\x03\x04");
  fake.resize(30, 0);
  le::Store32(fake.data() + kLocalCompressedSizeOffset, 0x7FFFFFFF);
  BuiltZip zip = BuildZip({{"a.bin", fake}, {"b.txt", ToBytes("b")}});
  le::Store32(zip.bytes.data() + zip.localOffsets[0] + kLocalCompressedSizeOffset, 0);
  EXPECT_EQ(Scan(zip.bytes, "fake.zip").Names(), (std::vector<std::string>{"a.bin", "b.txt"}));
}

TEST_P(ZipSteps, StubBeforeUnadjustedOffsetsIsShiftedOver) {
  // Offsets counted from the archive data, not from the file: the end record shows the shift.
  Bytes bytes = ToBytes("MZ");
  bytes.resize(1000, 0x90);
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
  Append(bytes, zip.bytes);
  const ScanTrace trace = Scan(bytes, "sfx.exe");
  ASSERT_EQ(trace.Names(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(trace.entries[0].LocalPos, static_cast<std::int64_t>(1000 + zip.localOffsets[0]));
  EXPECT_EQ(trace.entries[1].LocalPos, static_cast<std::int64_t>(1000 + zip.localOffsets[1]));
  EXPECT_EQ(trace.outcome.mode, ScanMode::Zip);
}

TEST_P(ZipSteps, BytesBetweenTheDataAndTheDirectoryAreNoPrefix) {
  // The shift the end record shows leads to no local header: the offsets count as they are.
  BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}});
  zip.bytes.insert(zip.bytes.begin() + static_cast<std::ptrdiff_t>(zip.centralOffsets[0]), 700, 'x');
  const ScanTrace trace = Scan(zip.bytes, "gap.zip");
  ASSERT_EQ(trace.Names(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(trace.entries[0].LocalPos, 0);
}

}  // namespace
}  // namespace velmor::test
