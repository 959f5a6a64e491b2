/*
 * Builds the closing line of a run in two stages. SummaryOf picks a head by the outcome and
 * collects message parts from the counts in the result and the state; Worded then folds the parts
 * into one message and words it in the chosen language. The two share one rule: the list of parts
 * is never empty when SummaryOf returns a summary.
 */
#include "core/run/RunSummary.h"

#include "core/messages/MessageWording.h"

namespace larkspan::core {

std::optional<RunSummary> SummaryOf(const RunResult& result, const RunResults& state) {
  RunSummary summary;
  const Count converted{static_cast<std::int64_t>(state.ConvertedScripts)};
  const Count manualFix{static_cast<std::int64_t>(state.ManualFixScripts)};
  switch (result.outcome) {
    case RunOutcome::Declined:
    case RunOutcome::Stopped:
    case RunOutcome::Refused:
      return std::nullopt;
    case RunOutcome::Complete:
      summary.head = MessageId::SummaryComplete;
      // A run that only added the drop effects never begins the script step, so it gets no script
      // counts that would read as zero.
      if (result.scriptStepBegun) {
        summary.parts.push_back(Message(MessageId::SummaryScripts, {converted, manualFix}));
      }
      // Only the first missing file is named, without its folder, even when both are missing.
      if (result.dropEffectsSkipped && !result.missingPluginFiles.empty()) {
        summary.parts.push_back(Message(MessageId::SummaryDropEffectsSkipped,
                                        {result.missingPluginFiles.front().filename()}));
      } else if (result.dropEffectFiles > 0) {
        summary.parts.push_back(
            Message(MessageId::SummaryDropEffects,
                    {Count{static_cast<std::int64_t>(result.dropEffectFiles)}}));
      }
      break;
    case RunOutcome::Interrupted:
    case RunOutcome::Failed:
      summary.head = result.outcome == RunOutcome::Failed ? MessageId::SummaryFailed
                                                          : MessageId::SummaryStopped;
      // A stop during the listing leaves no list of scripts to count against.
      if (result.scriptStepBegun && !state.ScriptFiles.empty()) {
        // Gives the converted scripts against all those listed, for example 12 of 40, then those
        // to be fixed by hand.
        summary.parts.push_back(Message(
            MessageId::SummaryScriptsOf,
            {converted, Count{static_cast<std::int64_t>(state.ScriptFiles.size())}, manualFix}));
      }
      if (!result.written.empty()) {
        summary.parts.push_back(Message(MessageId::SummaryFilesWritten,
                                        {Count{static_cast<std::int64_t>(result.written.size())}}));
      }
      break;
  }
  // Placed after the switch so that the backup is told for a complete run as well as for one that
  // was interrupted or failed.
  if (result.backupFolder) {
    summary.parts.push_back(Message(MessageId::SummaryBackup, {*result.backupFolder}));
  }
  // Keeps the list from being empty, since Worded takes its front without a check.
  if (summary.parts.empty()) summary.parts.push_back(Message(MessageId::SummaryNothingDone));
  return summary;
}

Utf8String Worded(const RunSummary& summary, MessageLanguage language) {
  // The parts stay messages down to the wording, so that each value is escaped once.
  Message joined = summary.parts.front();
  // Folds from the left: parts A, B and C become Joined(Joined(A, B), C), and a single part stays
  // as it is.
  for (std::size_t i = 1; i < summary.parts.size(); ++i) {
    joined = Message(MessageId::SummaryJoined, {joined, summary.parts[i]});
  }
  return Worded(Message(summary.head, {joined}), language);
}

}  // namespace larkspan::core
