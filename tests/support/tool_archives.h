#pragma once
// Archives made by the real tools (Info-ZIP zip, 7-Zip, Python's zipfile, jlha) from a small
// tree of files, and the real tools' own checks of an archive. Tests use these as fixtures
// and as witnesses.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {

// One file or folder of a source tree. `path` is UTF-8 and relative; a path ending in "/" is a
// folder. `mtime` is a local time "YYYY-MM-DD hh:mm:ss" in the zone of the test.
struct TreeFile {
  std::string path;
  std::string content;
  std::string mtime = "2001-02-03 04:05:06";
};

// A small tree with a folder, a nested file and a Japanese name whose Shift-JIS form has
// 0x5C as a trail byte (表 is 0x95 0x5C).
std::vector<TreeFile> SampleTree();

// Creates the files under `root` and sets every modification time, folders last.
void MakeTree(const std::filesystem::path& root, const std::vector<TreeFile>& files);

// Runs a tool and records a test failure when it exits non-zero or reports a fatal error
// (jlha exits 0 even then). Returns what it printed.
ProcessResult RunTool(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {});

// Each maker builds the tree in `dir`/src and writes `dir`/`name`. Entry names are relative
// to the tree's root. `options` go to the tool before the archive name.
std::filesystem::path MakeInfoZip(const TempDir& dir, const std::vector<TreeFile>& files,
                                  const std::vector<std::string>& options = {}, const std::string& name = "info.zip");
// `zip -r - .` into a pipe: every entry is streamed with a data descriptor and zero sizes
// in its local header.
std::filesystem::path MakeStreamedZip(const TempDir& dir, const std::vector<TreeFile>& files,
                                      const std::string& name = "streamed.zip");
std::filesystem::path Make7zZip(const TempDir& dir, const std::vector<TreeFile>& files,
                                const std::string& name = "7z.zip");
// jlha with header level 0, 1 or 2; names stored as Shift-JIS.
std::filesystem::path MakeJlha(const TempDir& dir, const std::vector<TreeFile>& files, int level,
                               const std::string& name = "jlha.lzh");
// jlha storing the names in UTF-8, as LHa for UNIX does on a UTF-8 system when built
// without kanji conversion.
std::filesystem::path MakeJlhaUtf8(const TempDir& dir, const std::vector<TreeFile>& files, int level,
                                   const std::string& name = "jlha-utf8.lzh");

// Python's zipfile, one entry per item. `nameBytes` are stored as given; `utf8Flag` sets
// general-purpose bit 11. `dosTime` is "YYYY-MM-DD hh:mm:ss".
struct PythonZipEntry {
  std::string nameBytes;
  std::string content;
  bool utf8Flag = false;
  std::string dosTime = "2001-02-03 04:05:06";
};
std::filesystem::path MakePythonZip(const TempDir& dir, const std::vector<PythonZipEntry>& entries,
                                    const std::string& name = "python.zip");

// Python's zipfile with extra fields of our own: the same extra field in the local header and
// the central record; every entry is stored with its name three times over as its data,
// dated 2001-02-03 13:05:06.
struct ExtraEntry {
  std::string name;
  Bytes extra;
};
std::filesystem::path MakeZipWithExtras(const TempDir& dir, const std::vector<ExtraEntry>& entries);
// One extra-field record: id, data size, data.
Bytes ExtraRecord(std::uint16_t id, const Bytes& data);
std::string Hex(const Bytes& bytes);

// A self-extracting style file: `stub` followed by the ZIP at `zip`, offsets adjusted with
// `zip -A` so that they count from the start of the whole file.
std::filesystem::path MakeSelfExtractingZip(const TempDir& dir, const std::filesystem::path& zip, const Bytes& stub,
                                            const std::string& name = "sfx.exe");

// What a witness tool lists for one entry, in the tool's order. A field the tool does not
// show stays empty.
struct WitnessEntry {
  std::string name;  // as the tool prints it; a folder ends with "/"
  std::string size;  // decimal
  std::string time;  // "YYYY/MM/DD hh:mm:ss", or "YYYY/MM/DD" from a tool that shows dates only
};
// `zipinfo -T`: size, time (local), name bytes as stored.
std::vector<WitnessEntry> ZipinfoList(const std::filesystem::path& zip);
// `7zz l -slt`: name, size, time (local).
std::vector<WitnessEntry> SevenZipList(const std::filesystem::path& archive);
// The same of an archive that 7-Zip opens with an error (no end record: "Unexpected end of
// archive") and whose entries it still lists.
std::vector<WitnessEntry> SevenZipListDamaged(const std::filesystem::path& archive);
// `bsdtar -tv` reading names without the UTF-8 flag as CP932: name, size.
std::vector<WitnessEntry> BsdtarList(const std::filesystem::path& archive);
// `lhasa l`: name (bytes outside ASCII shown as "?"), size, date (for entries older than
// half a year, as lhasa then shows the year).
std::vector<WitnessEntry> LhasaList(const std::filesystem::path& lzh);

// UTF-8 text in Shift-JIS (CP932) bytes.
std::string ToShiftJis(const std::string& utf8);

}  // namespace velmor::test
