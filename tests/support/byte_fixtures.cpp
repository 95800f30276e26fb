/*
 * Builds LZH entries and bare ZIP archives in memory, field by field in little-endian order. An
 * LZH layout goes through BuildHeader, which lays out the chain of extended headers first because
 * sizes in the base header depend on it, and fills in lengths, checksum and CRC once the bytes
 * they cover are in place. The data are appended after that, and an archive is such entries joined
 * together. FixLzhChecks repeats the last step on finished bytes that a test has changed. BuildZip
 * works alone and notes each record's offset as it writes.
 */
#include "support/byte_fixtures.h"

#include <algorithm>
#include <stdexcept>

#include "core/byte_order.h"
#include "core/crc16.h"
#include "core/lzh_checksum.h"
#include "core/lzh_layout.h"

namespace velmor::test {

// `to` and `more` must be different vectors: a vector's insert may not take a range from itself.
void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
void Append(Bytes& to, const std::string& more) { to.insert(to.end(), more.begin(), more.end()); }
void AppendLe16(Bytes& to, std::uint16_t v) {
  to.push_back(static_cast<std::uint8_t>(v));
  to.push_back(static_cast<std::uint8_t>(v >> 8));
}
void AppendLe32(Bytes& to, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes NameData(const std::string& name) { return ToBytes(name); }

// Three 64-bit values at offsets 0, 8 and 16, in the order of the parameters.
Bytes WindowsTimesData(std::uint64_t creation, std::uint64_t lastWrite, std::uint64_t lastAccess) {
  Bytes data(24);
  le::Store64(data.data(), creation);
  le::Store64(data.data() + 8, lastWrite);
  le::Store64(data.data() + 16, lastAccess);
  return data;
}

namespace {

constexpr std::uint8_t kAttributeArchive = 0x20;
constexpr std::uint8_t kOsOs9_68k = 'K';
constexpr std::size_t kOs9_68kUncounted = 2;  // OS-9/68k LHa leaves T's own two bytes out of T

// The length of the level-2 header at `at`, as lhasa reads it.
std::size_t Level2Length(const Bytes& bytes, std::size_t at) {
  return le::Load16(&bytes.at(at)) + (bytes.at(at + 23) == kOsOs9_68k ? kOs9_68kUncounted : 0);
}
constexpr std::size_t kExtendedOverhead = 3;  // an extended header's type byte and the next one's size

// `from` + `count` must lie within `bytes`, since subspan does not check it.
std::uint16_t Crc16(const Bytes& bytes, std::size_t from, std::size_t count) {
  std::uint16_t crc = 0;
  CRC16Update(std::span(bytes).subspan(from, count), crc);
  return crc;
}

// The chain of extended headers: each one's size comes before it, the last says 0.
Bytes Chain(const std::vector<LzhExtendedFixture>& extended) {
  // Each header is followed by the size of the next, so a header's own size stands outside it.
  // With data of 2 and 9 bytes, FirstSize gives 5 for the base header, the first header ends with
  // 12, the second with 0, and the chain is 5 + 12 = 17 bytes long.
  Bytes chain;
  for (std::size_t i = 0; i < extended.size(); ++i) {
    chain.push_back(extended[i].type);
    Append(chain, extended[i].data);
    const std::size_t next = i + 1 < extended.size() ? extended[i + 1].data.size() + kExtendedOverhead : 0;
    AppendLe16(chain, static_cast<std::uint16_t>(next));
  }
  return chain;
}

std::uint16_t FirstSize(const std::vector<LzhExtendedFixture>& extended) {
  return extended.empty() ? 0 : static_cast<std::uint16_t>(extended.front().data.size() + kExtendedOverhead);
}

// The header CRC over `header`'s first `covered` bytes, stored into every 0x00 header of the
// chain at `chainAt` whose data are zeros: those zeros are the CRC field as the CRC sees it.
void FillCrcHeaders(Bytes& header, std::size_t chainAt, std::size_t covered,
                    const std::vector<LzhExtendedFixture>& extended) {
  // The places are collected first and filled only after the CRC is taken. Storing while walking
  // would put a CRC into bytes that the CRC must see as zeros. Several matching headers all
  // receive the same value. `at` stands on a header's type byte, so its data begin at `at` + 1.
  std::vector<std::size_t> fields;
  for (std::size_t at = chainAt; const auto& e : extended) {
    const bool zeros = std::all_of(e.data.begin(), e.data.end(), [](std::uint8_t b) { return b == 0; });
    const bool roomForCrc = e.data.size() + kExtendedOverhead >= kLzhCrcMinimumSize;
    if (e.type == kLzhExtendedCrc && roomForCrc && zeros) fields.push_back(at + 1);
    at += e.data.size() + kExtendedOverhead;
  }
  const std::uint16_t crc = Crc16(header, 0, covered);
  for (const std::size_t field : fields) le::Store16(&header.at(field), crc);
}

Bytes BuildHeader(const LzhFixture& layout) {
  if (layout.method.size() != 5) throw std::invalid_argument("method ids have 5 bytes");
  std::vector<LzhExtendedFixture> extended = layout.extended;
  const bool hasCrcHeader =
      std::any_of(extended.begin(), extended.end(), [](const auto& e) { return e.type == kLzhExtendedCrc; });
  // The two zero bytes are what FillCrcHeaders later recognises as an empty CRC field. A chain
  // that brings its own 0x00 header is left alone, so a test can choose that header's place and
  // contents.
  if (layout.level == 2 && layout.crcHeader && !hasCrcHeader) {
    extended.insert(extended.begin(), {kLzhExtendedCrc, Bytes{0, 0}});
  }
  const Bytes chain = Chain(extended);
  std::uint16_t dataCrc = 0;
  CRC16Update(layout.data, dataCrc);

  Bytes h;
  if (layout.level == 2) {
    AppendLe16(h, 0);  // T, set below
  } else {
    h.push_back(0);  // H, set below
    h.push_back(0);  // checksum
  }
  Append(h, layout.method);
  // Level 1 counts the chain as part of the compressed size, because the chain lies outside the
  // base header: 11 data bytes and a 17-byte chain are stored as 28. Level 2 counts the chain in T
  // instead.
  const std::size_t chainInCompressed = layout.level == 1 ? chain.size() : 0;
  AppendLe32(h, static_cast<std::uint32_t>(layout.data.size() + chainInCompressed));
  AppendLe32(h, layout.uncompressedSize.value_or(static_cast<std::uint32_t>(layout.data.size())));
  AppendLe32(h, layout.time);
  h.push_back(kAttributeArchive);  // libarchive looks for it in level-2 headers too
  h.push_back(static_cast<std::uint8_t>(layout.level));
  if (layout.level == 2) {
    AppendLe16(h, dataCrc);
    h.push_back(layout.osId);
    AppendLe16(h, FirstSize(extended));
    Append(h, chain);
    h.insert(h.end(), layout.paddingInsideT, 0xEE);
    const std::size_t uncounted = layout.osId == kOsOs9_68k ? kOs9_68kUncounted : 0;
    // T is set after the padding so that it counts it, and before the CRC, which covers T too. For
    // 'K' a header of 45 bytes stores 43, and Level2Length adds the two back.
    le::Store16(h.data(), static_cast<std::uint16_t>(h.size() - uncounted));
    FillCrcHeaders(h, kLzhLevel2BaseSize, h.size(), extended);
    return h;
  }
  h.push_back(static_cast<std::uint8_t>(layout.name.size()));
  Append(h, layout.name);
  AppendLe16(h, dataCrc);
  if (layout.level == 1) {
    h.push_back(layout.osId);
    AppendLe16(h, FirstSize(extended));
  } else {
    Append(h, layout.level0Extra);
  }
  // H leaves out itself and the checksum byte. A level-0 header with a 5-byte name and no extra
  // area has 29 bytes, so H is 27. FixLzhChecks reads H to know what to sum, so H must be set
  // before it runs, and the chain may only be appended afterwards.
  h[0] = static_cast<std::uint8_t>(h.size() - 2);
  FixLzhChecks(h);
  const std::size_t base = h.size();
  Append(h, chain);  // level 1: after the base header, outside H
  FillCrcHeaders(h, base, h.size(), extended);
  return h;
}

}  // namespace

// The level byte is at offset 20 at every level handled here, so it can choose the branch. Unlike
// BuildHeader, which fills every zeroed 0x00 header, the level-2 branch sets only the first one
// and overwrites whatever it held.
void FixLzhChecks(Bytes& bytes, std::size_t at) {
  const std::uint8_t level = bytes.at(at + 20);
  if (level != 2) {
    const std::size_t size = bytes.at(at) + 2u;
    bytes.at(at + 1) = *LzhHeaderChecksum(std::span(bytes).subspan(at, size));
    return;
  }
  const std::size_t total = Level2Length(bytes, at);
  std::size_t crcField = 0;
  std::size_t p = at + 26;
  std::size_t size = le::Load16(&bytes.at(at + 24));
  // The walk ends at a zero size or at a header reaching past the total length. For 'K' the total
  // must include the two uncounted bytes: with a chain of 12 and 7 bytes from offset 26, the last
  // header ends at 45 while T says 43, and would otherwise be missed.
  while (size != 0 && p + size <= at + total) {
    if (bytes.at(p) == kLzhExtendedCrc && size >= kLzhCrcMinimumSize && crcField == 0) crcField = p + 1;
    p += size;
    // The next size is the last two bytes of the header just passed, hence `p` - 2.
    size = le::Load16(&bytes.at(p - 2));
  }
  if (crcField == 0) return;
  // The CRC is taken with its own field zeroed, so the old value must go first. The length is cut
  // to the bytes present in case a changed T reaches beyond them.
  bytes.at(crcField) = bytes.at(crcField + 1) = 0;
  le::Store16(&bytes.at(crcField), Crc16(bytes, at, std::min(total, bytes.size() - at)));
}

std::size_t LzhHeaderLength(const LzhFixture& layout) { return BuildHeader(layout).size(); }

std::vector<Level2Shape> OtherArchiversLevel2Shapes() {
  auto entry = [](std::uint8_t osId, bool crcHeader, std::size_t padding) {
    LzhFixture layout;
    layout.osId = osId;
    layout.crcHeader = crcHeader;
    layout.paddingInsideT = padding;
    layout.time = 0x3A837B72;
    Bytes unixTime(4);
    le::Store32(unixTime.data(), layout.time);  // lhasa shows this one
    layout.extended = {{kLzhExtendedName, NameData("shape.txt")}, {kLzhExtendedUnixTime, unixTime}};
    layout.data = ToBytes("shape data\n");
    return layout;
  };
  const std::vector<std::pair<const char*, LzhFixture>> shapes{
      {"OS-9 LHa: a padding byte after the chain", entry('9', true, 1)},
      {"OS-9/68k LHa: T two short, no 0x00 header", entry(kOsOs9_68k, false, 0)},
      {"OS-9/68k LHa: T two short, a 0x00 header", entry(kOsOs9_68k, true, 0)},
      {"Atari LHarc: no 0x00 header", entry('a', false, 0)},
  };
  std::vector<Level2Shape> out;
  // The expected length comes from the built header, not from T. In table order the four are 51,
  // 45, 50 and 45 bytes: 26 for the base, 12 for the name, 7 for the time, 5 for a 0x00 header and
  // 1 for padding.
  for (const auto& [what, layout] : shapes) out.push_back({what, layout, LzhHeaderLength(layout)});
  return out;
}

Bytes BuildLzhEntry(const LzhFixture& layout) {
  Bytes entry = BuildHeader(layout);
  Append(entry, layout.data);
  return entry;
}

Bytes BuildLzhArchive(const std::vector<LzhFixture>& entries) {
  Bytes archive;
  for (const auto& e : entries) Append(archive, BuildLzhEntry(e));
  // An empty list therefore gives an archive of this one zero byte.
  archive.push_back(0);
  return archive;
}

BuiltZip BuildZip(const std::vector<ZipFixtureEntry>& entries, const Bytes& prefix) {
  BuiltZip zip;
  zip.bytes = prefix;
  for (const auto& e : entries) {
    // Taken before the record is written and with the prefix already in `bytes`, so a 1000-byte
    // prefix makes the first offset 1000.
    zip.localOffsets.push_back(zip.bytes.size());
    Bytes& b = zip.bytes;
    Append(b, std::string("PK\x03\x04", 4));
    AppendLe16(b, 10);  // version needed
    AppendLe16(b, e.flags);
    AppendLe16(b, 0);  // stored
    AppendLe32(b, e.dosDateTime);
    AppendLe32(b, 0);  // CRC-32: not checked by anything here
    AppendLe32(b, static_cast<std::uint32_t>(e.data.size()));
    AppendLe32(b, static_cast<std::uint32_t>(e.data.size()));
    AppendLe16(b, static_cast<std::uint16_t>(e.name.size()));
    AppendLe16(b, 0);
    Append(b, e.name);
    Append(b, e.data);
  }
  const std::size_t directoryStart = zip.bytes.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    zip.centralOffsets.push_back(zip.bytes.size());
    Bytes& b = zip.bytes;
    Append(b, std::string("PK\x01\x02", 4));
    AppendLe16(b, 0x031E);  // made by: Unix, 3.0
    AppendLe16(b, 10);
    AppendLe16(b, e.flags);
    AppendLe16(b, 0);
    AppendLe32(b, e.dosDateTime);
    AppendLe32(b, 0);
    AppendLe32(b, static_cast<std::uint32_t>(e.data.size()));
    AppendLe32(b, static_cast<std::uint32_t>(e.data.size()));
    AppendLe16(b, static_cast<std::uint16_t>(e.name.size()));
    AppendLe16(b, 0);  // extra
    AppendLe16(b, 0);  // comment
    AppendLe16(b, 0);  // disk
    AppendLe16(b, 0);  // internal attributes
    AppendLe32(b, 0);  // external attributes
    AppendLe32(b, static_cast<std::uint32_t>(zip.localOffsets[i]));
    Append(b, e.name);
  }
  // For "a.txt" and "b.txt" with one byte each and no prefix, the local records take 36 bytes
  // each, so the directory starts at 72. Its records take 46 + 5 bytes each, which makes its size
  // 102.
  const std::size_t directorySize = zip.bytes.size() - directoryStart;
  Bytes& b = zip.bytes;
  Append(b, std::string("PK\x05\x06", 4));
  AppendLe16(b, 0);
  AppendLe16(b, 0);
  AppendLe16(b, static_cast<std::uint16_t>(entries.size()));
  AppendLe16(b, static_cast<std::uint16_t>(entries.size()));
  AppendLe32(b, static_cast<std::uint32_t>(directorySize));
  AppendLe32(b, static_cast<std::uint32_t>(directoryStart));
  // No archive comment, so the end record is exactly the last 22 bytes.
  AppendLe16(b, 0);
  return zip;
}

std::uint16_t Crc16Of(std::span<const std::uint8_t> bytes, std::uint16_t start) {
  std::uint16_t crc = start;
  CRC16Update(bytes, crc);
  return crc;
}

}  // namespace velmor::test
