// velmor-cli list [--json] ARCHIVE: every entry the scanner finds, in scan order.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/archive_report.h"
#include "cli/archive_scan.h"
#include "cli/change_journal_report.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/list_format.h"
#include "cli/output_buffer.h"
#include "cli/time_fields_json.h"
#include "core/code_page.h"
#include "text/journal_messages.h"
#include "write/entry_time_fields.h"
#include "write/listing_recovery.h"
#include "write/posix_archive_file.h"
#include "write/read_caching_file.h"

namespace velmor::cli {

namespace {

constexpr const char* kListUsage =
    "Usage: velmor-cli list [--json] ARCHIVE\n"
    "\n"
    "Lists the entries of a ZIP or LZH archive, plain or self-extracting, in the order\n"
    "they are found: one line each with the header position, the size, the modification\n"
    "time and the name, separated by tabs.\n"
    "\n"
    "Options:\n"
    "  --json       print a JSON array of objects with pos, format, level (LZH only),\n"
    "               size, time, name, name_hex and time_fields (the extended time fields\n"
    "               an extractor applies: UT, NTFS, UX, PKWARE-Unix, level0-Unix, 0x41,\n"
    "               0x54) instead; not_written, with the reason, for an entry a change\n"
    "               would not write\n"
    "  --help       show this help\n"
    "  --version    show the version\n"
    "\n"
    "Names without the ZIP UTF-8 flag are read as UTF-8 when they plainly are (valid\n"
    "UTF-8 with a multi-byte character), else as CP932; VELMOR_CODEPAGE set to an iconv\n"
    "name (CP932, CP936, EUC-JP...) reads them in that code page only.\n"
    "\n"
    "Exit status: 0 entries listed, 1 no entry found, 2 bad usage, the archive cannot\n"
    "be opened, or a read of it failed (the entries found before it are listed).\n";

int UsageError(const std::string& what) {
  std::fprintf(stderr, "velmor-cli list: %s\n\n%s", what.c_str(), kListUsage);
  return kExitUsage;
}

}  // namespace

int RunList(const Arguments& args) {
  CommandLine options;
  bool json = false;
  bool version = false;
  std::vector<std::string> archives;
  options.AddFlag("--json", json);
  options.AddFlag("--version", version);
  options.AddOperands("archive", archives);
  const auto usage = options.Parse(args);
  if (options.helpAsked()) {
    std::fputs(kListUsage, stdout);
    return kExitOk;
  }
  if (version) {
    std::printf("velmor-cli %s\n", VELMOR_VERSION);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  if (archives.empty()) return UsageError("no archive given");
  if (archives.size() > 1) return UsageError("more than one archive given");
  const std::string& archive = archives.front();

  auto codePage = ArchiveCodePageFromEnvironment();
  if (!codePage) {
    std::fprintf(stderr, "velmor-cli list: %s\n", CodePageFailureText(codePage.error()).c_str());
    return kExitUsage;
  }

  // A change a crash interrupted is taken back before anything is read.
  const ListingRecovery recovered = RecoverBeforeListing(archive);
  ReportRecovery(recovered.report, archive, "");
  if (recovered.hotUnapplied) {
    std::fprintf(stderr, "%s\n", HotJournalUnappliedText(recovered.journalPath).c_str());
  }

  OutputBuffer out(STDOUT_FILENO);
  std::string timeFields;
  TimeFieldsJson timeFieldsJson;
  bool firstObject = true;
  // The JSON form also shows each entry's extended time fields, read back as the writer
  // reads them; without read access to them the entries are listed all the same.
  // The fields are read through a few windows of the file, not with a system call each.
  std::unique_ptr<PosixArchiveFile> fieldFile;
  std::unique_ptr<ReadCachingFile> fieldWindows;
  std::unique_ptr<EntryTimeFieldsReader> fieldReader;
  if (json) {
    if (auto opened = PosixArchiveFile::OpenForReading(archive)) {
      fieldFile = std::move(opened.value());
      const auto size = fieldFile->Size();
      fieldWindows = std::make_unique<ReadCachingFile>(*fieldFile, size ? *size : 0);
      fieldReader = std::make_unique<EntryTimeFieldsReader>(*fieldWindows);
    }
  }

  ArchiveScan scan(archive, codePage.value(), [&](TZipThread& sender, const TZipHeader& entry) {
    std::string& line = out.text();  // formatted in place, not copied there
    if (json) {
      line += firstObject ? "[\n" : ",\n";
      timeFields.clear();
      if (fieldReader) timeFieldsJson.Append(timeFields, fieldReader->Read(entry.HeaderPos));
      AppendJsonObject(line, entry, sender.FCodePage, timeFields);
      firstObject = false;
    } else {
      AppendTextLine(line, entry, sender.FCodePage);
    }
    out.Appended();
    if (out.error() != 0) sender.RequestStop();
  });
  out.SetBeforeWrite([&scan] { scan.MakeWay(); });

  const auto outcome = scan.Run();
  if (!outcome) return outcome.error();
  if (json) out.Append(firstObject ? "[]\n" : "\n]\n");
  if (!out.Flush()) {
    std::fprintf(stderr, "velmor-cli list: cannot write the listing: %s\n", std::strerror(out.error()));
    return kExitUsage;
  }
  // The entries found before a failed read are printed; the failure is said after them.
  if (const auto failed = ReportReadFailure(*outcome)) return *failed;
  const int listed = ReportNothingListed(*outcome).value_or(kExitOk);
  // What was listed may be a change half done: not a plain success.
  return recovered.hotUnapplied || recovered.report.kind == RecoveryKind::Failed ? kExitUsage : listed;
}

}  // namespace velmor::cli
