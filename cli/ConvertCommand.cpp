/*
 * Carries one conversion request through to an exit status. RunConversion sets up the terminal
 * host, the change listing and a disk or preview writer, and hands them to
 * core::PerformConversionRun, whose outcome lands in a RunResult and a RunResults. It then settles
 * the outcome, writes what went wrong to the messages stream, and builds one report, JSON or
 * plain. The helpers only read the outcome, so an exception or a stop signal has to be folded into
 * it before the first of them is called.
 */
#include "ConvertCommand.h"

#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "ChangeReport.h"
#include "ExitStatus.h"
#include "JsonPath.h"
#include "JsonReport.h"
#include "ReportOutput.h"
#include "TerminalHost.h"
#include "core/encoding/PathText.h"
#include "core/messages/MessageError.h"
#include "core/messages/SystemErrors.h"
#include "core/run/RunSummary.h"

namespace larkspan::cli {

namespace {

using namespace core::text_literals;

using core::Message;
using core::MessageId;
using core::RunOutcome;

// These words become the "result" key of the JSON summary, so rewording one changes what its
// readers match on.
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

// A refusal is split further by its reason, and one not tested for here ends as kUnfinishedRun.
// kMissingEnvir is reached by two routes: the outcome Stopped, or Refused with the reason
// NotEnvir.
int ExitStatusOf(const core::RunResult& result) {
  using core::RunRefusal;
  switch (result.outcome) {
    case RunOutcome::Refused:
      if (result.refusal == RunRefusal::ConvertedAlready) return kConvertedAlready;
      if (result.refusal == RunRefusal::Locked) return kLocked;
      if (result.refusal == RunRefusal::NotEnvir) return kMissingEnvir;
      if (result.refusal == RunRefusal::NothingToResume) return kNothingToResume;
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

// For these two outcomes the text to show is already in result.failures; the other outcomes that
// print a message have it built in RunConversion.
bool EndedWithAMessage(const core::RunResult& result) {
  return result.outcome == RunOutcome::Failed || result.outcome == RunOutcome::Refused;
}

// Why the run did not complete, in the run's language; nothing for a complete run.
std::optional<std::string> ErrorText(const ConvertRequest& request, const core::RunResult& result,
                                     const TerminalWords& words) {
  switch (result.outcome) {
    case RunOutcome::Complete:
      return std::nullopt;
    case RunOutcome::Failed:
    case RunOutcome::Refused:
      return words.Lines(result.failures).bytes();
    case RunOutcome::Stopped:
      return words(Message(MessageId::EnvirMissing, {request.inputs.envirPath})).bytes();
    case RunOutcome::Declined:
      // Declined covers two answers: a listed missing plugin file means the user would not go on
      // without the step that needs it, and an empty list means a plain no.
      if (!result.missingPluginFiles.empty()) {
        return words(Message(MessageId::DropEffectsNotLeftOut, {result.missingPluginFiles.front()}))
            .bytes();
      }
      return words(Message(MessageId::RunDeclined)).bytes();
    case RunOutcome::Interrupted:
      return words(Message(result.logPath ? MessageId::InterruptedLogHoldsWhatWasDone
                                          : MessageId::InterruptedBeforeRun))
          .bytes();
  }
  return std::nullopt;
}

nlohmann::json JsonSummary(const ConvertRequest& request, const core::RunResult& result,
                           const core::RunResults& state, const TerminalHost& host,
                           const ChangeReport& changes, const TerminalWords& words) {
  // An empty status from the host means that none was shown, which the summary gives as null and
  // not as an empty string.
  nlohmann::json summary =
      JsonReport(OutcomeName(result.outcome),
                 host.status().bytes().empty() ? std::nullopt
                                               : std::optional<std::string>(host.status().bytes()),
                 request.inputs.toolVersion, ErrorText(request, result, words));
  summary["envirDir"] = PathOrNull(state.EnvirDir);
  summary["logPath"] = result.logPath ? PathOrNull(*result.logPath) : nlohmann::json(nullptr);
  // Starts as an array so that having no scripts gives [] and not null; skippedSteps does the
  // same.
  summary["manualFix"] = nlohmann::json::array();
  for (const auto& script : host.manualFixList())
    summary["manualFix"].push_back(JsonFromPath(script));
  summary["scriptFiles"] = state.ScriptFiles.size();
  summary["changedFiles"] = JsonPaths(changes.changedFiles());
  summary["dryRun"] = request.dryRun;
  summary["backup"] =
      result.backupFolder ? PathOrNull(*result.backupFolder) : nlohmann::json(nullptr);
  summary["resumed"] = result.resumed;
  summary["skippedSteps"] = nlohmann::json::array();
  if (result.dropEffectsSkipped) summary["skippedSteps"].push_back("drop-effects");
  summary["dropEffectsOnly"] = result.dropEffectsOnly;
  return summary;
}

core::Utf8String PlainReport(const ConvertRequest& request, const core::RunResult& result,
                             const core::RunResults& state, const TerminalHost& host,
                             const ChangeReport& changes, const TerminalWords& words) {
  core::Utf8String report;
  if (!host.manualFixList().empty()) {
    report +=
        words(Message(MessageId::ManualFixHeading, {host.manualFixList().size()})) + "\n"_utf8;
    for (const auto& script : host.manualFixList()) {
      report += "  "_utf8 + core::DisplayFromPath(script) + "\n"_utf8;
    }
  }
  if (request.dryRun && result.logPath) {
    report +=
        words(Message(MessageId::PreviewSummary, {changes.changedFiles().size()})) + "\n"_utf8;
  }
  if (result.backupFolder && !changes.changedFiles().empty()) {
    report += words(Message(MessageId::BackupLine, {*result.backupFolder})) + "\n"_utf8;
  }
  if (result.logPath) report += words(Message(MessageId::LogLine, {*result.logPath})) + "\n"_utf8;
  // What the run left out, or that it only added what an earlier one did.
  if (result.outcome == RunOutcome::Complete && result.dropEffectsSkipped) {
    // front() needs at least one entry: the run must list a missing file whenever it sets
    // dropEffectsSkipped.
    report += words(Message(MessageId::DropEffectsSkippedLine,
                            {result.missingPluginFiles.front().filename()})) +
              "\n"_utf8;
  }
  if (result.outcome == RunOutcome::Complete && result.dropEffectsOnly) {
    report += words(Message(MessageId::DropEffectsOnlyLine,
                            {result.convertedBefore, result.convertedBeforeOffset})) +
              "\n"_utf8;
  }
  // The counts that the window's summary gives, last; a preview has its own line above.
  if (!request.dryRun) {
    // SummaryOf may give nothing, and then the report has no counts line.
    if (std::optional<core::RunSummary> summary = core::SummaryOf(result, state)) {
      report += core::Worded(*summary, words.language()) + "\n"_utf8;
    }
  }
  return report;
}

}  // namespace

// Takes the request by value because it writes the run's language and the resume choice into its
// inputs. stopRequested is shared with the host and read again after the run.
int RunConversion(ConvertRequest request, const TerminalWords& words,
                  platform::ConsoleStream& output, platform::ConsoleStream& messages,
                  const volatile std::sig_atomic_t& stopRequested, core::FileCalls& files) {
  // The record keeps a failure in the language the run speaks.
  request.inputs.language = words.language();
  request.inputs.resumeOnly = request.resume;
  TerminalHost host(platform::ReadInputLine, messages, words,
                    {request.assumeYes, request.quiet, request.liveLine}, stopRequested);
  host.SetEarlierRunChoice(request.again, request.resume);
  core::RunResults state;
  core::RunResult result;
  if (request.diff) output.KeepBytesAsWritten();
  // The first match wins: json lists nothing, and diff comes before dryRun, so a dry run with diff
  // prints diffs and no lines. The callback holds a reference to host, which must therefore be
  // declared first and outlive this object.
  ChangeReport changes(
      output,
      request.json     ? ChangeListing::None
      : request.diff   ? ChangeListing::Diffs
      : request.dryRun ? ChangeListing::Lines
                       : ChangeListing::None,
      request.colour, [&host] { host.ClearStatusLine(); }, words);
  core::DiskWriter disk;
  core::PreviewWriter preview;
  core::EnvirWriter* writer = &disk;
  // The writer is what separates a preview from a real run in the call below; both writers live
  // until the function returns.
  if (request.dryRun) writer = &preview;
  try {
    result = core::PerformConversionRun(request.inputs, state, host, *writer, &changes, files);
  } catch (const std::exception& failure) {
    // The assignment above did not happen, so result still has its defaults and needs both its
    // outcome and its text set. state keeps whatever the run had filled in, and the report can
    // still use it.
    result.outcome = RunOutcome::Failed;
    result.failures = {core::MessageOf(failure)};
  }
  // Comes before the first message, which would otherwise land on the line the status is drawn on.
  host.FinishStatusLine();
  // A stop signal while the question waited for its answer interrupts the run before it
  // began, and is no answer.
  if (result.outcome == RunOutcome::Declined && stopRequested != 0) {
    // Changed before anything reads the outcome, so that the message, the report and the exit
    // status (130, not 4) agree.
    result.outcome = RunOutcome::Interrupted;
  }

  if (EndedWithAMessage(result))
    messages.Write("larkspan-cli: "_utf8 + words.Lines(result.failures) + "\n"_utf8);
  // The CLI never takes the Envir subfolder on its own: it says how to ask for it.
  if (result.refusal == core::RunRefusal::NotEnvir && !result.failures.empty() &&
      result.failures.front().id() == MessageId::NotAnEnvirDirectorySubfolder) {
    // Argument 1, the second, must hold a path: at() and std::get throw otherwise, and the try
    // block above has ended.
    const auto& subfolder = result.failures.front().arguments().at(1).value();
    messages.Write(
        "larkspan-cli: "_utf8 +
        words(Message(MessageId::UseEnvirSubfolder, {std::get<std::filesystem::path>(subfolder)})) +
        "\n"_utf8);
  }
  // No to going on without the light-pillar step: what to give instead.
  if (result.outcome == RunOutcome::Declined && !result.missingPluginFiles.empty()) {
    messages.Write(
        "larkspan-cli: "_utf8 +
        words(Message(MessageId::DropEffectsNotLeftOut, {result.missingPluginFiles.front()})) +
        "\n"_utf8);
  }
  if (result.outcome == RunOutcome::Interrupted) {
    // The same choice as in ErrorText, so the message and the JSON "error" say the same.
    const MessageId what = result.logPath ? MessageId::InterruptedLogHoldsWhatWasDone
                                          : MessageId::InterruptedBeforeRun;
    messages.Write("larkspan-cli: "_utf8 + words(Message(what)) + "\n"_utf8);
  }
  core::Utf8String report =
      request.json ? JsonText(JsonSummary(request, result, state, host, changes, words))
                   : PlainReport(request, result, state, host, changes, words);
  // A diff on standard output stays a patch that tools can take as it is.
  if (request.diff) {
    // PrintReport below still runs with the empty text, and its flush can bring out a failure to
    // write the diff.
    messages.Write(report);
    report.clear();
  }
  if (!PrintReport(output, report) || changes.printFailed()) {
    // A failure the stream could not name is still one of output.
    const std::error_code error =
        output.LastError() ? output.LastError() : std::make_error_code(std::errc::io_error);
    messages.Write("larkspan-cli: "_utf8 +
                   words(Message(MessageId::ReportNotWritten, {core::SystemErrorMessage(error)})) +
                   "\n"_utf8);
    // Only a complete run gives way to kReportNotWritten; an interrupted one whose report fails
    // still returns 130, so the caller learns how the run ended.
    if (result.outcome == RunOutcome::Complete) return kReportNotWritten;
  }
  return ExitStatusOf(result);
}

}  // namespace larkspan::cli
