// larkspan-cli: the conversion run without a window, for servers, automation and tests.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChangeReport.h"
#include "JsonPath.h"
#include "TerminalHost.h"
#include "core/backup/BackupWriter.h"
#include "core/backup/RestoreBackup.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"
#include "core/journal/RunRecord.h"
#include "core/run/ConversionRun.h"
#include "core/run/ProductVersion.h"
#include "core/steps/OffsetText.h"
#include "platform/Console.h"

namespace {

using larkspan::core::RunOutcome;

enum ExitStatus {
  kComplete = 0,
  kFailed = 1,
  kBadUsage = 2,
  kMissingEnvir = 3,
  kDeclined = 4,
  kReportNotWritten = 5,
  kConvertedAlready = 6,
  kUnfinishedRun = 7,  // also a resume with other settings than the unfinished run's
  kLocked = 8,
  kRestoreRefused = 9,
  kInterrupted = 130,  // as a shell reports a program ended by Ctrl-C
};

volatile std::sig_atomic_t stopRequested = 0;

// The run finishes the file in hand, writes its log and ends as interrupted.
extern "C" void RequestStop(int) {
  stopRequested = 1;
}

// Whether `--json` is among the arguments, also when they cannot be parsed.
bool AsksForJson(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
}

// Writes the report on standard output; false when it could not be written there (a full
// device, a closed pipe).
bool PrintReport(larkspan::cli::platform::ConsoleStream& output, const std::string& text) {
  return output.Write(text) && output.Flush();
}

std::string JsonText(const nlohmann::json& report) {
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Declined:
      return "declined";
    case RunOutcome::Stopped:
      return "stopped";
    case RunOutcome::Refused:
      return "refused";
    case RunOutcome::Failed:
      return "failed";
    case RunOutcome::Interrupted:
      return "interrupted";
    case RunOutcome::Complete:
      return "complete";
  }
  return "failed";
}

int ExitStatusOf(const larkspan::core::RunResult& result) {
  using larkspan::core::RunRefusal;
  switch (result.outcome) {
    case RunOutcome::Refused:
      if (result.refusal == RunRefusal::ConvertedAlready) return kConvertedAlready;
      if (result.refusal == RunRefusal::Locked) return kLocked;
      return kUnfinishedRun;
    case RunOutcome::Declined:
      return kDeclined;
    case RunOutcome::Stopped:
      return kMissingEnvir;
    case RunOutcome::Failed:
      return kFailed;
    case RunOutcome::Interrupted:
      return kInterrupted;
    case RunOutcome::Complete:
      return kComplete;
  }
  return kFailed;
}

nlohmann::json PathOrNull(const std::filesystem::path& path) {
  return path.empty() ? nlohmann::json(nullptr) : larkspan::cli::JsonFromPath(path);
}

// The offset is always decimal: "010000" is ten thousand, as an operator means it.
std::int32_t ParseOffsetOption(const std::string& text) {
  using larkspan::core::kMaxIdOffset;
  using larkspan::core::kMinIdOffset;
  std::optional<std::int64_t> value = larkspan::core::ParseDecimalOffset(text);
  if (!value) {
    throw CLI::ValidationError("--offset", "'" + larkspan::core::EscapeForDisplay(text) +
                                               "' is not a whole decimal number");
  }
  if (*value < kMinIdOffset || *value > kMaxIdOffset) {
    throw CLI::ValidationError("--offset", text + " is not in the range " +
                                               std::to_string(kMinIdOffset) + " to " +
                                               std::to_string(kMaxIdOffset));
  }
  return static_cast<std::int32_t>(*value);
}

nlohmann::json JsonPaths(const std::vector<std::filesystem::path>& paths) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& path : paths) list.push_back(larkspan::cli::JsonFromPath(path));
  return list;
}

// --restore: puts the originals of a backup back instead of running.
// The backup folder that the Envir directory's run record names.
std::filesystem::path RecordedBackupFolder(const std::filesystem::path& envirDir) {
  using namespace larkspan::core;
  const std::filesystem::path record = envirDir / kRecordFolderName / kRecordFileName;
  std::optional<RunRecordContents> latest = ReadRunRecord(record);
  if (!latest || latest->header.backupFolder.empty()) {
    throw std::runtime_error("the record of the Envir directory's latest run names no backup (" +
                             larkspan::core::DisplayFromPath(record) +
                             "): give the backup folder, --restore FOLDER");
  }
  return latest->header.backupFolder;
}

int Restore(std::filesystem::path backupFolder, const std::filesystem::path& envirPath, bool force,
            bool json, larkspan::cli::platform::ConsoleStream& output,
            larkspan::cli::platform::ConsoleStream& messages) {
  using larkspan::core::DisplayFromPath;
  nlohmann::json summary{{"result", "restored"}, {"backup", nullptr}};
  std::string report;
  int status = kComplete;
  try {
    if (!larkspan::core::IsExistingDirectory(envirPath)) {
      status = kMissingEnvir;
      throw std::runtime_error("the Envir directory '" + DisplayFromPath(envirPath) +
                               "' does not exist");
    }
    const std::filesystem::path envirDir = larkspan::core::MakeEnvirDir(envirPath);
    using larkspan::core::BackupNamedBy;
    const BackupNamedBy namedBy =
        backupFolder.empty() ? BackupNamedBy::Record : BackupNamedBy::Operator;
    if (backupFolder.empty()) backupFolder = RecordedBackupFolder(envirDir);
    summary["backup"] = PathOrNull(backupFolder);
    larkspan::core::RestoreReport done =
        larkspan::core::RestoreBackup(backupFolder, envirDir, force, namedBy);
    for (const auto& file : done.restored) report += "restored  " + DisplayFromPath(file) + "\n";
    for (const auto& file : done.removed) report += "removed   " + DisplayFromPath(file) + "\n";
    report += std::to_string(done.restored.size()) + " restored, " +
              std::to_string(done.removed.size()) + " removed, from " +
              DisplayFromPath(backupFolder) + "\n";
    summary["restoredFiles"] = JsonPaths(done.restored);
    summary["removedFiles"] = JsonPaths(done.removed);
    summary["error"] = nullptr;
  } catch (const larkspan::core::RestoreRefused& refused) {
    messages.Write("larkspan-cli: " + std::string(refused.what()) +
                   "\nNothing was restored; --force restores anyway.\n");
    summary["result"] = "refused";
    summary["changedAfterRun"] = JsonPaths(refused.changed());
    summary["error"] = refused.what();
    status = kRestoreRefused;
  } catch (const larkspan::core::RestoreLocked& locked) {
    messages.Write("larkspan-cli: " + std::string(locked.what()) + "\n");
    summary["result"] = "refused";
    summary["error"] = locked.what();
    status = kLocked;
  } catch (const std::exception& failure) {
    messages.Write("larkspan-cli: " + std::string(failure.what()) + "\n");
    summary["result"] = "failed";
    summary["error"] = failure.what();
    if (status == kComplete) status = kFailed;
  }
  if (json) report = JsonText(summary);
  if (!PrintReport(output, report) && status == kComplete) return kReportNotWritten;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  namespace platform = larkspan::cli::platform;
  platform::ConsoleStream messages(stderr);
  platform::ConsoleStream output(stdout);

  larkspan::core::RunInputs inputs;
  std::string envir;
  std::string effects = "特效ID文件.txt";
  std::string bindings = "绑定特效文件.txt";
  bool esp = false;
  bool assumeYes = false;
  bool json = false;
  bool dryRun = false;
  bool diff = false;
  std::string backup;
  std::optional<std::string> restore;
  bool force = false;
  bool again = false;
  bool resume = false;

  CLI::App app{
      "Converts a game server's Envir directory and a light-pillar plug-in's effect files for the "
      "new engine, in place.\n\n"
      "Exit status: 0 complete, 1 the run failed, 2 bad usage, 3 the Envir directory does not "
      "exist, 4 declined, 5 the report could not be written to standard output, 6 the Envir "
      "directory was converted before (see --again), 7 a run on it did not finish (see "
      "--resume), or a resume asked for another offset or layout, 8 another run is converting "
      "it, 9 a restore was refused because the Envir directory changed after the run, 130 "
      "interrupted (SIGINT or SIGTERM: the file in hand is finished and the log written).\n\n"
      "The conversion log goes to Logs/<yyyyMMddHHmmss>.log below the working directory; the "
      "Envir directory keeps the record of its latest run in its .larkspan folder.",
      "larkspan-cli"};
  app.add_option("--envir", envir, "The server's Envir directory")->required();
  app.add_option("--effects", effects, "The plug-in's effect definition file")
      ->capture_default_str();
  app.add_option("--bindings", bindings, "The plug-in's item binding file")->capture_default_str();
  app.add_flag("--esp", esp,
               "The effect file is of the ESP plug-in's layout (default: the other plug-ins')");
  std::string offset = std::to_string(larkspan::core::kDefaultIdOffset);
  app.add_option("--offset", offset,
                 "Added to item indexes and trigger label numbers: a whole decimal number from 0 "
                 "to 1000000")
      ->capture_default_str();
  app.add_flag("--yes", assumeYes, "Do not ask whether the scripts are backed up");
  auto* againFlag = app.add_flag(
      "--again", again,
      "Convert even though the Envir directory was converted before (the offset is added a "
      "second time), or start afresh where a run did not finish");
  app.add_flag("--resume", resume,
               "Finish the run on the Envir directory that did not finish (killed, interrupted "
               "or failed), with the same offset and layout")
      ->excludes(againFlag);
  app.add_flag(
      "--json", json,
      "Print one JSON object at the end on standard output: result, status, version, envirDir, "
      "logPath, "
      "manualFix, scriptFiles, changedFiles, dryRun, backup, error, resumed (also on bad usage: "
      "result "
      "\"usage\" and the message)");
  auto* dryRunOption = app.add_flag(
      "--dry-run", dryRun,
      "Preview: run every step without creating, replacing or removing anything in the Envir "
      "directory, and print one line per file that would change (the log is written, and says "
      "it is a preview)");
  app.add_flag("--diff", diff,
               "With --dry-run: print a unified diff of each file that would change instead")
      ->needs(dryRunOption)
      ->excludes("--json");
  auto* backupOption =
      app.add_option("--backup", backup,
                     "Copy each file's original to this folder, under its path below the Envir "
                     "directory, before it is replaced; the folder lists the files the run "
                     "creates")
          ->excludes(dryRunOption);
  auto* restoreOption =
      app.add_option("--restore", restore,
                     "Instead of a run: put back the originals kept in this backup folder (without "
                     "one, the backup that the Envir directory's latest run kept), remove the "
                     "files that run created and clear its record; refused when a file changed "
                     "after the run")
          ->expected(0, 1)
          ->excludes(dryRunOption)
          ->excludes(backupOption);
  app.add_flag("--force", force, "With --restore: restore also files changed after the run")
      ->needs(restoreOption);
  const std::string version(larkspan::core::ProductVersion());
  app.set_version_flag("--version", "larkspan-cli " + version, "Print the version and exit");
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  try {
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
    app.parse(reversed);
    inputs.idOffset = ParseOffsetOption(offset);
  } catch (const CLI::CallForHelp&) {
    std::string help = app.help();
    if (AsksForJson(arguments)) help = JsonText({{"result", "help"}, {"help", help}});
    return PrintReport(output, help) ? kComplete : kReportNotWritten;
  } catch (const CLI::CallForVersion& call) {
    std::string text = std::string(call.what()) + "\n";
    if (AsksForJson(arguments)) text = JsonText({{"result", "version"}, {"version", version}});
    return PrintReport(output, text) ? kComplete : kReportNotWritten;
  } catch (const CLI::ParseError& error) {
    messages.Write("larkspan-cli: " + std::string(error.what()) +
                   "\nRun with --help for more information.\n");
    if (AsksForJson(arguments)) {
      nlohmann::json report{{"result", "usage"}, {"error", error.what()}};
      if (!PrintReport(output, JsonText(report))) return kReportNotWritten;
    }
    return kBadUsage;
  }
  inputs.envirPath = platform::PathFromArgument(envir);
  if (restore) {
    // Without a folder, the backup that the Envir directory's run record names.
    std::filesystem::path backupFolder;
    if (!restore->empty()) backupFolder = platform::PathFromArgument(*restore);
    return Restore(backupFolder, inputs.envirPath, force, json, output, messages);
  }
  inputs.effectFile = platform::PathFromArgument(effects);
  inputs.bindingFile = platform::PathFromArgument(bindings);
  inputs.pluginKind = esp ? larkspan::core::PluginKind::Esp : larkspan::core::PluginKind::Other;
  inputs.language = platform::UserLanguageIsChinese() ? larkspan::core::MessageLanguage::Chinese
                                                      : larkspan::core::MessageLanguage::English;

  inputs.toolVersion = version;
  inputs.programName = "larkspan-cli";

  larkspan::cli::TerminalHost host(platform::ReadInputLine, messages, assumeYes, stopRequested);
  host.SetEarlierRunChoice(again, resume);
  platform::CatchStopSignals(RequestStop);
  larkspan::core::RunResults state;
  larkspan::core::RunResult result;
  if (diff) output.KeepBytesAsWritten();
  larkspan::cli::ChangeReport changes(output,
                                      json     ? larkspan::cli::ChangeListing::None
                                      : diff   ? larkspan::cli::ChangeListing::Diffs
                                      : dryRun ? larkspan::cli::ChangeListing::Lines
                                               : larkspan::cli::ChangeListing::None,
                                      output.SupportsLiveLine(),
                                      [&host] { host.FinishStatusLine(); });
  larkspan::core::DiskWriter disk;
  larkspan::core::PreviewWriter preview;
  std::optional<larkspan::core::BackupFolder> backupFolder;
  std::optional<larkspan::core::BackingUpWriter> backingUp;
  larkspan::core::EnvirWriter* writer = &disk;
  if (dryRun) writer = &preview;
  if (!backup.empty()) {
    backupFolder.emplace(platform::PathFromArgument(backup),
                         larkspan::core::MakeEnvirDir(inputs.envirPath));
    writer = &backingUp.emplace(disk, *backupFolder);
  }
  try {
    result = larkspan::core::PerformConversionRun(inputs, state, host, *writer, &changes);
  } catch (const std::exception& failure) {
    result.outcome = RunOutcome::Failed;
    result.error = larkspan::core::MessageOf(failure, inputs.language);
  }
  host.FinishStatusLine();
  // A stop signal while the question waited for its answer interrupts the run before it
  // began, and is no answer.
  if (result.outcome == RunOutcome::Declined && stopRequested != 0) {
    result.outcome = RunOutcome::Interrupted;
  }

  if (result.outcome == RunOutcome::Failed || result.outcome == RunOutcome::Refused) {
    messages.Write("larkspan-cli: " + result.error + "\n");
  }
  if (result.outcome == RunOutcome::Interrupted) {
    const char* what = result.logPath ? "interrupted; the log holds what was done"
                                      : "interrupted before the run began; nothing was changed";
    messages.Write("larkspan-cli: " + larkspan::core::Translated(what, inputs.language) + "\n");
  }
  std::string report;
  if (json) {
    nlohmann::json summary;
    summary["result"] = OutcomeName(result.outcome);
    summary["status"] = host.status();
    summary["version"] = version;
    summary["envirDir"] = PathOrNull(state.EnvirDir);
    summary["logPath"] = result.logPath ? PathOrNull(*result.logPath) : nlohmann::json(nullptr);
    summary["manualFix"] = nlohmann::json::array();
    for (const auto& script : host.manualFixList())
      summary["manualFix"].push_back(larkspan::cli::JsonFromPath(script));
    summary["scriptFiles"] = state.ScriptFiles.size();
    summary["changedFiles"] = JsonPaths(changes.changedFiles());
    summary["dryRun"] = dryRun;
    summary["backup"] = backupFolder ? PathOrNull(backupFolder->path()) : nlohmann::json(nullptr);
    summary["error"] = result.outcome == RunOutcome::Failed || result.outcome == RunOutcome::Refused
                           ? nlohmann::json(result.error)
                           : nlohmann::json(nullptr);
    summary["resumed"] = result.resumed;
    report = JsonText(summary);
  } else {
    if (!host.manualFixList().empty()) {
      report += "以下脚本需手动修改 (" + std::to_string(host.manualFixList().size()) + "):\n";
      for (const auto& script : host.manualFixList())
        report += "  " + larkspan::core::DisplayFromPath(script) + "\n";
    }
    if (dryRun && result.logPath) {
      report += std::to_string(changes.changedFiles().size()) +
                " files would change; nothing was written to the Envir directory\n";
    }
    if (backupFolder && !changes.changedFiles().empty()) {
      report += "Backup: " + larkspan::core::DisplayFromPath(backupFolder->path()) + "\n";
    }
    if (result.logPath) report += "Log: " + larkspan::core::DisplayFromPath(*result.logPath) + "\n";
  }
  // A diff on standard output stays a patch that tools can take as it is.
  if (diff) {
    messages.Write(report);
    report.clear();
  }
  if (!PrintReport(output, report) || changes.printFailed()) {
    messages.Write("larkspan-cli: cannot write the report to standard output: " +
                   std::string(std::strerror(errno)) + "\n");
    if (result.outcome == RunOutcome::Complete) return kReportNotWritten;
  }
  return ExitStatusOf(result);
}
