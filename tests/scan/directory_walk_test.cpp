// Listing a ZIP archive from its central directory: taken where it gives exactly what the full
// scan gives (ScanBytes checks that on every fixture of the scan tests), and left to the full
// scan everywhere else.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "scan_recorder.h"
#include "support/byte_fixtures.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// A central record whose extra field holds the image of another record, with a name and a
// local-header offset that leads to a real local header.
Bytes RecordInsideExtraField() {
  BuiltZip inner = BuildZip({{"hidden.txt", ToBytes("h")}});
  const std::size_t innerRecordLength = 46 + std::string("hidden.txt").size();
  Bytes image(inner.bytes.begin() + static_cast<std::ptrdiff_t>(inner.centralOffsets[0]),
              inner.bytes.begin() + static_cast<std::ptrdiff_t>(inner.centralOffsets[0] + innerRecordLength));
  BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
  // Room for the image in record 0: the extra field is cut in, and the offsets after it move.
  const std::size_t at = zip.centralOffsets[0] + 46 + 5;
  zip.bytes.insert(zip.bytes.begin() + static_cast<std::ptrdiff_t>(at), image.begin(), image.end());
  le::Store16(zip.bytes.data() + zip.centralOffsets[0] + kCentralExtraLengthOffset,
              static_cast<std::uint16_t>(image.size()));
  le::Store32(zip.bytes.data() + at + kCentralLocalOffsetOffset, static_cast<std::uint32_t>(zip.localOffsets[1]));
  const std::size_t end = zip.bytes.size() - 22;
  le::Store32(zip.bytes.data() + end + 12, le::Load32(zip.bytes.data() + end + 12) + image.size());
  return zip.bytes;
}

// The walk of the file is the same whether anyone listens: only the notifications differ.
TEST(ItemHandler, ScanIsTheSameWithAndWithoutOne) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"plain archive", BuildZip({{"a.txt", ToBytes("1")}, {"b/", {}}}).bytes},
      {"a record's image inside an extra field", RecordInsideExtraField()},
  };
  for (const Case& c : cases) {
    for (const bool fullScanOnly : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fullScanOnly ? ", full scan" : ", either way"));
      TZipThread withHandler;
      withHandler.FFileName = "a.zip";
      withHandler.FFullScanOnly = fullScanOnly;
      std::int64_t items = 0;
      withHandler.FOnItem = [&items](TZipThread&, const TZipHeader&) { ++items; };
      MemoryByteSource source(c.bytes);
      const ScanOutcome heard = withHandler.ExecuteOn(source);

      TZipThread silent;
      silent.FFileName = "a.zip";
      silent.FFullScanOnly = fullScanOnly;
      MemoryByteSource again(c.bytes);
      const ScanOutcome unheard = silent.ExecuteOn(again);

      EXPECT_EQ(items, heard.entriesReported);
      EXPECT_EQ(unheard.entriesReported, heard.entriesReported);
      EXPECT_EQ(unheard.mode, heard.mode);
      EXPECT_EQ(unheard.stoppedEarly, heard.stoppedEarly);
      EXPECT_EQ(unheard.fromDirectory, heard.fromDirectory);
    }
  }
}

}  // namespace
}  // namespace velmor::test
