// velmor-cli list [--json] ARCHIVE: every entry the scanner finds, in scan order.

#include <unistd.h>

#include <cstdio>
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
#include "text/messages.h"
#include "text/system_error_messages.h"
#include "write/entry_time_fields.h"
#include "write/listing_recovery.h"
#include "write/posix_archive_file.h"
#include "write/read_caching_file.h"

namespace velmor::cli {

namespace {

int UsageError(const std::string& what) {
  std::fprintf(stderr, "velmor-cli list: %s\n\n%s", what.c_str(), MessageText(MessageId::ListUsage));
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
    std::fputs(MessageText(MessageId::ListUsage), stdout);
    return kExitOk;
  }
  if (version) {
    std::printf("velmor-cli %s\n", VELMOR_VERSION);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  if (archives.empty()) return UsageError(MessageText(MessageId::NoArchiveGiven));
  if (archives.size() > 1) return UsageError(MessageText(MessageId::MoreThanOneArchive));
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
  ListFormatter format;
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
      format.AppendJsonObject(line, entry, sender.FCodePage, timeFields);
      firstObject = false;
    } else {
      format.AppendTextLine(line, entry, sender.FCodePage);
    }
    out.Appended();
    if (out.error() != 0) sender.RequestStop();
  });
  out.SetBeforeWrite([&scan] { scan.MakeWay(); });

  const auto outcome = scan.Run();
  if (!outcome) return outcome.error();
  if (json) out.Append(firstObject ? "[]\n" : "\n]\n");
  if (!out.Flush()) {
    std::fprintf(stderr, "velmor-cli list: %s\n",
                 FillMessage(MessageId::CannotWriteListing, {{"reason", SystemErrorText(out.error())}}).c_str());
    return kExitUsage;
  }
  // The entries found before a failed read are printed; the failure is said after them.
  if (const auto failed = ReportReadFailure(*outcome)) return *failed;
  const int listed = ReportNothingListed(*outcome).value_or(kExitOk);
  // What was listed may be a change half done: not a plain success.
  return recovered.hotUnapplied || recovered.report.kind == RecoveryKind::Failed ? kExitUsage : listed;
}

}  // namespace velmor::cli
