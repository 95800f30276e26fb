/*
 * Turns small file trees into archives by running real tools, and turns the tools' listings back
 * into comparable entries. Makers that start from a tree rebuild the same src folder in the given
 * TempDir, run the tool inside it and return the archive's path, even when the tool failed: the
 * failure is recorded in the test and the code goes on. The listing functions cut the printed text
 * into lines, skip headings and totals, and bring sizes and dates into one form, so results of
 * different tools can be compared.
 */
#include "support/tool_archives.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace velmor::test {

namespace fs = std::filesystem;

// The seconds are all even, so the two-second steps of MS-DOS times lose nothing. Each folder
// stands before its contents.
std::vector<TreeFile> SampleTree() {
  return {
      {"readme.txt", "read me\n", "2001-02-03 04:05:06"},
      {"docs/", "", "2012-12-12 12:12:12"},
      {"docs/manual.txt", std::string(700, 'm'), "2012-12-12 12:12:14"},
      {"表示/", "", "1999-09-09 09:09:08"},
      {"表示/ソ.txt", "shift-jis trail bytes 0x5C\n", "1999-09-09 09:09:10"},
  };
}

void MakeTree(const fs::path& root, const std::vector<TreeFile>& files) {
  fs::create_directories(root);
  for (const auto& f : files) {
    const fs::path path = root / fs::u8path(f.path);
    if (f.path.ends_with('/')) {
      fs::create_directories(path);
    } else {
      // A file may come without an entry for its folder; such a folder is created here but keeps
      // the current time.
      fs::create_directories(path.parent_path());
      // The temporary stream closes at the end of this statement, so no later write can change the
      // time that touch sets.
      std::ofstream(path, std::ios::binary) << f.content;
    }
  }
  // Files first, then folders deepest first: writing into a folder changes its time.
  std::vector<const TreeFile*> order;
  for (const auto& f : files) order.push_back(&f);
  // Path length stands in for depth, since a nested folder's path is longer than its parent's:
  // "a/b/" comes before "a/". Files compare as equal and keep their order.
  std::stable_sort(order.begin(), order.end(), [](const TreeFile* a, const TreeFile* b) {
    const bool aDir = a->path.ends_with('/'), bDir = b->path.ends_with('/');
    if (aDir != bDir) return !aDir;
    return aDir && a->path.size() > b->path.size();
  });
  for (const TreeFile* f : order) {
    // touch reads the time in the TZ it inherits, so a ScopedTimeZone in force decides which
    // instant is stored.
    RunTool({"touch", "-d", f->mtime, (root / fs::u8path(f->path)).string()});
  }
}

ProcessResult RunTool(const std::vector<std::string>& argv, const fs::path& workDir) {
  // No input is passed, so a tool that asks a question gets end of file instead of waiting.
  ProcessResult r = Run(argv, workDir);
  const bool fatal = r.out.find("Fatal error") != std::string::npos || r.err.find("Fatal error") != std::string::npos;
  if (r.exitCode != 0 || fatal) {
    std::string command;
    for (const auto& a : argv) command += a + " ";
    // ADD_FAILURE does not leave the function; callers still get the output and carry on.
    ADD_FAILURE() << "tool failed (exit " << r.exitCode << "): " << command << "\n" << r.out << r.err;
  }
  return r;
}

namespace {

// The names at the top of the tree, in the order given, for tools that recurse themselves.
std::vector<std::string> TopLevel(const std::vector<TreeFile>& files) {
  std::vector<std::string> top;
  for (const auto& f : files) {
    // "docs/manual.txt" and "docs/" both give "docs", and a name without a slash stays whole. The
    // sample tree thus yields readme.txt, docs and 表示, and no folder is handed to a tool twice.
    const std::string first = f.path.substr(0, f.path.find('/'));
    if (std::find(top.begin(), top.end(), first) == top.end()) top.push_back(first);
  }
  return top;
}

fs::path Source(const TempDir& dir, const std::vector<TreeFile>& files) {
  const fs::path src = dir / "src";
  // Several makers may share one TempDir; without this, files of an earlier tree would end up in
  // the next archive.
  fs::remove_all(src);
  MakeTree(src, files);
  return src;
}

}  // namespace

// Running in src keeps entry names relative to it. zip adds to an archive that already exists, so
// calls that share a TempDir need different names.
fs::path MakeInfoZip(const TempDir& dir, const std::vector<TreeFile>& files, const std::vector<std::string>& options,
                     const std::string& name) {
  const fs::path src = Source(dir, files);
  const fs::path out = dir / name;
  std::vector<std::string> argv{"zip", "-q", "-r"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(out.string());
  for (const auto& top : TopLevel(files)) argv.push_back(top);
  RunTool(argv, src);
  return out;
}

fs::path MakeStreamedZip(const TempDir& dir, const std::vector<TreeFile>& files, const std::string& name) {
  const fs::path src = Source(dir, files);
  // With "-" zip writes to standard output, here a pipe, where it cannot seek back to fill in
  // sizes. The captured bytes are the archive itself.
  std::vector<std::string> argv{"zip", "-q", "-r", "-"};
  for (const auto& top : TopLevel(files)) argv.push_back(top);
  const ProcessResult r = RunTool(argv, src);
  const fs::path out = dir / name;
  WriteBytes(out, ToBytes(r.out));
  return out;
}

fs::path Make7zZip(const TempDir& dir, const std::vector<TreeFile>& files, const std::string& name) {
  const fs::path src = Source(dir, files);
  const fs::path out = dir / name;
  // The last two switches turn off the progress display and the normal messages. Like zip, the
  // command "a" adds to an existing archive.
  std::vector<std::string> argv{"7zz", "a", "-tzip", "-bd", "-bso0", out.string()};
  for (const auto& top : TopLevel(files)) argv.push_back(top);
  RunTool(argv, src);
  return out;
}

namespace {

fs::path RunJlha(const TempDir& dir, const std::vector<TreeFile>& files, int level, const std::string& name,
                 const std::vector<std::string>& environment) {
  const fs::path src = Source(dir, files);
  const fs::path out = dir / name;
  // jlha (Java) reads the UTF-8 names on disk only under a UTF-8 locale.
  std::vector<std::string> argv{"env", "LC_ALL=C.UTF-8"};
  // env takes leading NAME=value arguments as variables and the first other word as the command,
  // so these must come before jlha.
  argv.insert(argv.end(), environment.begin(), environment.end());
  // The header level is part of the command word: level 1 gives "a1y".
  argv.insert(argv.end(), {"jlha", "a" + std::to_string(level) + "y", out.string()});
  for (const auto& top : TopLevel(files)) argv.push_back(top);
  RunTool(argv, src);
  return out;
}

}  // namespace

fs::path MakeJlha(const TempDir& dir, const std::vector<TreeFile>& files, int level, const std::string& name) {
  return RunJlha(dir, files, level, name, {});
}

fs::path MakeJlhaUtf8(const TempDir& dir, const std::vector<TreeFile>& files, int level, const std::string& name) {
  // Its library writes names in the Java encoding that lha.encoding names.
  return RunJlha(dir, files, level, name, {"JAVA_TOOL_OPTIONS=-Dlha.encoding=UTF-8"});
}

fs::path MakePythonZip(const TempDir& dir, const std::vector<PythonZipEntry>& entries, const std::string& name) {
  // The entries travel as hex so that any name bytes survive; a ZipInfo subclass stores the
  // name bytes as given instead of letting zipfile choose ASCII or UTF-8 itself.
  std::string script =
      "import sys, zipfile\n"
      "class RawName(zipfile.ZipInfo):\n"
      "    # zipfile clears flag_bits before it writes an entry: bit 11 is added here.\n"
      "    def _encodeFilenameFlags(self):\n"
      "        return self.raw_name, self.flag_bits | self.name_flags\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for line in sys.argv[2:]:\n"
      "        name, content, flag, when = line.split(':')\n"
      "        raw = bytes.fromhex(name)\n"
      "        d, t = bytes.fromhex(when).decode().split(' ')\n"
      "        info = RawName(raw.decode('latin-1'), tuple(map(int, d.split('-') + t.split(':'))))\n"
      "        info.raw_name = raw\n"
      "        info.compress_type = zipfile.ZIP_DEFLATED\n"
      "        info.name_flags = 0x800 if flag == '1' else 0\n"
      "        z.writestr(info, bytes.fromhex(content))\n";
  auto hex = [](const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string h;
    // The unsigned type keeps bytes from 0x80 up from becoming negative indexes. Byte 0x5C gives
    // "5c".
    for (unsigned char c : s) {
      h += digits[c >> 4];
      h += digits[c & 15];
    }
    return h;
  };
  const fs::path out = dir / name;
  const fs::path scriptFile = dir / "make_zip.py";
  std::ofstream(scriptFile) << script;
  std::vector<std::string> argv{"python3", scriptFile.string(), out.string()};
  for (const auto& e : entries) {
    // The colon separates the four fields, so the time, which holds colons itself, travels as hex
    // too. Name "a" with content "b" and no flag starts "61:62:0:", followed by the time's digits.
    argv.push_back(hex(e.nameBytes) + ":" + hex(e.content) + ":" + (e.utf8Flag ? "1" : "0") + ":" + hex(e.dosTime));
  }
  RunTool(argv);
  return out;
}

fs::path MakeSelfExtractingZip(const TempDir& dir, const fs::path& zip, const Bytes& stub, const std::string& name) {
  Bytes whole = stub;
  const Bytes archive = ReadBytes(zip);
  whole.insert(whole.end(), archive.begin(), archive.end());
  const fs::path out = dir / name;
  WriteBytes(out, whole);
  // zip -A rewrites the joined file in place. With a stub of 100 bytes, an entry that was at
  // offset 0 is then recorded at 100.
  RunTool({"zip", "-q", "-A", out.string()});
  return out;
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Blank lines are kept, as the 7-Zip listing uses them to end an entry. A last line without a
  // newline counts too.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first `count` blank-separated fields of a line, then the rest (a name may hold blanks).
std::vector<std::string> Fields(const std::string& line, std::size_t count) {
  // The result has count + 1 parts or is empty when the line is too short, so callers can tell
  // entry rows by the size. "a  b c d" with count 2 gives "a", "b" and "c d".
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (fields.size() < count) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) return {};
    at = line.find(' ', start);
    if (at == std::string::npos) return {};
    fields.push_back(line.substr(start, at - start));
  }
  // Just one blank is dropped, so further blanks at the start of a name survive.
  fields.push_back(line.substr(at + 1));
  return fields;
}

std::string MonthNumber(const std::string& name) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    if (name == months[i]) return (i < 9 ? "0" : "") + std::to_string(i + 1);
  }
  return "??";
}

}  // namespace

std::vector<WitnessEntry> ZipinfoList(const fs::path& zip) {
  std::vector<WitnessEntry> entries;
  for (const auto& line : Lines(RunTool({"zipinfo", "-T", zip.string()}).out)) {
    // perm version os size type method yyyymmdd.hhmmss name
    const auto f = Fields(line, 7);
    // Heading and total lines fail these shape checks. A time field such as 20010203.040506 has 15
    // characters with the dot at index 8, and becomes "2001/02/03 04:05:06".
    if (f.size() != 8 || f[0].size() != 10 || f[6].size() != 15 || f[6][8] != '.') continue;
    const std::string& t = f[6];
    entries.push_back({f[7], f[3],
                       t.substr(0, 4) + "/" + t.substr(4, 2) + "/" + t.substr(6, 2) + " " + t.substr(9, 2) + ":" +
                           t.substr(11, 2) + ":" + t.substr(13, 2)});
  }
  return entries;
}

namespace {

std::vector<WitnessEntry> SevenZipListing(const fs::path& archive, bool damaged) {
  std::vector<WitnessEntry> entries;
  bool inEntries = false, folder = false;
  WitnessEntry entry;
  // Stores the entry collected so far and resets the state. Without a name it adds nothing, so
  // repeated blank lines do no harm. The slash waits until here because the folder mark is a line
  // of its own.
  auto finish = [&] {
    if (!entry.name.empty()) {
      if (folder) entry.name += "/";
      entries.push_back(entry);
    }
    entry = {};
    folder = false;
  };
  const std::vector<std::string> argv{"7zz", "l", "-slt", archive.string()};
  // RunTool would record a failure for the error that a damaged archive is expected to cause, so
  // that case uses Run and checks for the message instead.
  ProcessResult listed = damaged ? Run(argv) : RunTool(argv);
  if (damaged) {
    EXPECT_NE(listed.out.find("Unexpected end of archive"), std::string::npos) << listed.out << listed.err;
  }
  for (const auto& line : Lines(listed.out)) {
    // The archive's own properties come before this line and include a "Path = " too, which would
    // otherwise be taken for an entry.
    if (line == "----------") {
      inEntries = true;
    } else if (!inEntries) {
      continue;
    } else if (line.empty()) {
      finish();
    } else if (line.starts_with("Path = ")) {
      entry.name = line.substr(7);
    } else if (line.starts_with("Folder = ")) {
      folder = line.substr(9) == "+";
    } else if (line.starts_with("Size = ")) {
      // "Packed Size = " does not match, as the test looks at the start of the line.
      entry.size = line.substr(7);
    } else if (line.starts_with("Modified = ") && line.size() >= 30) {
      // The label takes 11 characters and the time 19, hence the minimum of 30 above. Fractions of
      // a second are cut off, and an entry without a time keeps an empty one.
      std::string t = line.substr(11, 19);
      std::replace(t.begin(), t.begin() + 10, '-', '/');
      entry.time = t;
    }
  }
  // The last entry may not be followed by a blank line.
  finish();
  return entries;
}

}  // namespace

std::vector<WitnessEntry> SevenZipList(const fs::path& archive) { return SevenZipListing(archive, false); }
std::vector<WitnessEntry> SevenZipListDamaged(const fs::path& archive) { return SevenZipListing(archive, true); }

std::vector<WitnessEntry> BsdtarList(const fs::path& archive) {
  std::vector<WitnessEntry> entries;
  for (const auto& line : Lines(RunTool({"bsdtar", "--options", "hdrcharset=CP932", "-tvf", archive.string()}).out)) {
    // perm links uid gid size month day year-or-time name
    const auto f = Fields(line, 8);
    // Eight fields and a name make nine parts; the size is the fifth. The time stays empty because
    // the last date column holds either a year or a clock time.
    if (f.size() == 9) entries.push_back({f[8], f[4], ""});
  }
  return entries;
}

std::vector<WitnessEntry> LhasaList(const fs::path& lzh) {
  std::vector<WitnessEntry> entries;
  int rules = 0;
  for (const auto& line : Lines(RunTool({"lhasa", "l", lzh.string()}).out)) {
    if (line.starts_with("----------")) {
      ++rules;
      continue;
    }
    // attributes [uid/gid] size ratio month day year name
    static const std::regex row(R"((\d+) +\S+ +([A-Z][a-z]{2}) +(\d{1,2}) +(\d{4}) (.*)$)");
    std::smatch m;
    // Entries stand between the first and second rule, so headings and totals are left out. Only
    // one word may stand between the size and the month, which keeps a group number from being
    // taken for the size. A row with a clock time in place of the year does not match and is
    // skipped.
    if (rules != 1 || !std::regex_search(line, m, row)) continue;
    // A one-digit day gets a zero: "Feb  3 2001" becomes "2001/02/03".
    const std::string day = m[3].length() == 1 ? "0" + m[3].str() : m[3].str();
    entries.push_back({m[5], m[1], m[4].str() + "/" + MonthNumber(m[2]) + "/" + day});
  }
  return entries;
}

std::string ToShiftJis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // CP932 needs at most two bytes per character and UTF-8 at least one, so the buffer suffices.
  // iconv wants a writable input pointer, hence the copy.
  std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // Closing comes before the check so that the converter is also released when the text cannot be
  // converted.
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible to CP932: " + utf8);
  // outLeft is the unused rest. 表 has three UTF-8 bytes, so the buffer holds 10; 8 stay unused and
  // 2 remain.
  out.resize(out.size() - outLeft);
  return out;
}

Bytes ExtraRecord(std::uint16_t id, const Bytes& data) {
  // Both numbers are stored low byte first: id 0xCAFE with three data bytes starts FE CA 03 00.
  // The size field has 16 bits, so data must not exceed 65535 bytes.
  Bytes record{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
               static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(data.size() >> 8)};
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (const std::uint8_t b : bytes) {
    h += digits[b >> 4];
    h += digits[b & 15];
  }
  return h;
}

// The archive name is fixed, so a second call with the same folder replaces the first archive.
fs::path MakeZipWithExtras(const TempDir& dir, const std::vector<ExtraEntry>& entries) {
  const fs::path script = dir / "extras.py";
  std::ofstream(script) << "import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    for arg in sys.argv[2:]:\n"
                           "        name, extra = arg.split(':')\n"
                           "        info = zipfile.ZipInfo(name, (2001, 2, 3, 13, 5, 6))\n"
                           "        info.extra = bytes.fromhex(extra)\n"
                           "        z.writestr(info, name.encode() * 3)\n";
  const fs::path out = dir / "extras.zip";
  std::vector<std::string> argv{"python3", script.string(), out.string()};
  // The script splits at the colon and expects two parts, so a name must not contain one. An empty
  // extra field leaves nothing after the colon, and "a.txt" gets 15 bytes of data.
  for (const auto& e : entries) argv.push_back(e.name + ":" + Hex(e.extra));
  RunTool(argv);
  return out;
}

}  // namespace velmor::test
