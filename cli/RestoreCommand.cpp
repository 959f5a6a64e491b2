/*
 * Runs one restore from request to exit status. The Envir directory is checked and resolved first,
 * then the backup folder is chosen, and RestoreBackup does the work and returns the lists of
 * restored and removed files. Failures travel as exceptions to the catch clauses, which choose the
 * status and word the error for standard error. A JSON summary is filled in along the way, so
 * whatever was known when a step failed is still reported. The report is printed last, on every
 * one of these paths.
 */
#include "RestoreCommand.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ExitStatus.h"
#include "JsonReport.h"
#include "ReportOutput.h"
#include "core/backup/RestoreBackup.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/messages/MessageError.h"
#include "core/run/EnvirDir.h"

namespace larkspan::cli {

namespace {

namespace fs = std::filesystem;
using core::Message;
using core::MessageId;
using namespace core::text_literals;

// The refusal and the files that changed after the run, one a line.
core::Utf8String RefusalText(const core::RestoreRefused& refused, const TerminalWords& words) {
  core::Utf8String text = words(refused.message());
  for (const fs::path& file : refused.changed()) text += "\n  "_utf8 + core::DisplayFromPath(file);
  return text;
}

// Each file restored or removed, then `summary`.
core::Utf8String RestoredLines(const core::RestoreReport& done, core::Utf8View summary,
                               const TerminalWords& words) {
  core::Utf8String lines;
  for (const auto& file : done.restored)
    lines += words(Message(MessageId::RestoredLine, {file})) + "\n"_utf8;
  for (const auto& file : done.removed)
    lines += words(Message(MessageId::RemovedLine, {file})) + "\n"_utf8;
  return lines + summary + "\n"_utf8;
}

}  // namespace

int RunRestore(const RestoreRequest& request, const TerminalWords& words,
               platform::ConsoleStream& output, platform::ConsoleStream& messages,
               const volatile std::sig_atomic_t& stopRequested, core::FileCalls& files) {
  // The keys are set before anything can fail, so the JSON has the same shape for every outcome: a
  // refused restore still shows empty restoredFiles and removedFiles rather than leaving them out.
  nlohmann::json summary = JsonReport("restored", std::nullopt, request.version, std::nullopt);
  summary["envirDir"] = nullptr;
  summary["backup"] = nullptr;
  summary["restoredFiles"] = nlohmann::json::array();
  summary["removedFiles"] = nlohmann::json::array();
  summary["changedAfterRun"] = nlohmann::json::array();
  core::Utf8String report;
  int status = kComplete;
  // Records the error in the summary and writes it to `messages`, but leaves `status` alone; each
  // caller sets that itself.
  auto fail = [&](const std::string& result, core::Utf8View text) {
    summary["result"] = result;
    summary["error"] = std::string(text.bytes());
    messages.Write("larkspan-cli: "_utf8 + text + "\n"_utf8);
  };
  try {
    if (!core::IsExistingDirectory(files, request.envirPath)) {
      // Set before the throw, because the last catch clause turns only a status that is still
      // kComplete into kFailed.
      status = kMissingEnvir;
      throw core::MessageError(Message(MessageId::EnvirMissing, {request.envirPath}));
    }
    const fs::path envirDir = core::MakeEnvirDir(files, request.envirPath);
    summary["envirDir"] = PathOrNull(envirDir);
    // RestoreBackup is told whether the folder came from the run record or from the request; both
    // choices test the same empty path and must stay in step.
    const core::BackupNamedBy namedBy =
        request.backupFolder.empty() ? core::BackupNamedBy::Record : core::BackupNamedBy::Operator;
    const fs::path backupFolder = request.backupFolder.empty()
                                      ? core::RecordedBackupFolder(files, envirDir)
                                      : request.backupFolder;
    summary["backup"] = PathOrNull(backupFolder);
    core::RestoreReport done =
        core::RestoreBackup(backupFolder, envirDir, request.force, namedBy, files,
                            [&stopRequested] { return stopRequested != 0; });
    const core::Utf8String restoredSummary = words(Message(
        MessageId::RestoreSummary, {done.restored.size(), done.removed.size(), backupFolder}));
    report = RestoredLines(done, restoredSummary, words);
    summary["status"] = restoredSummary.bytes();
    summary["restoredFiles"] = JsonPaths(done.restored);
    summary["removedFiles"] = JsonPaths(done.removed);
    // An interrupted restore returns normally, so the lists above already name the files that were
    // done; only the result, the error and the status change.
    if (done.interrupted) {
      fail("interrupted",
           words(Message(MessageId::RestoreInterrupted,
                         {done.restored.size(), done.removed.size(), backupFolder})));
      status = kInterrupted;
    }
  } catch (const core::RestoreRefused& refused) {
    const core::Utf8String text = RefusalText(refused, words);
    fail("refused", text);
    messages.Write(words(Message(MessageId::NothingRestored)) + "\n"_utf8);
    summary["changedAfterRun"] = JsonPaths(refused.changed());
    status = kRestoreRefused;
  } catch (const core::RestoreLocked& locked) {
    fail("refused", words(core::MessageOf(locked)));
    status = kLocked;
  } catch (const std::exception& failure) {
    fail("failed", words(core::MessageOf(failure)));
    if (status == kComplete) status = kFailed;
  }
  if (request.json) report = JsonText(summary);
  // A report that could not be written changes the exit status only of a restore that succeeded; a
  // refusal, lock, interruption or failure keeps its own.
  if (!PrintReport(output, report) && status == kComplete) return kReportNotWritten;
  return status;
}

}  // namespace larkspan::cli
