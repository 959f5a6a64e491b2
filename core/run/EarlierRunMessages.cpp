/*
 * Turns the record of an earlier run, or the name of a lock's holder, into what the user is told
 * before a run starts. The questions are finished Chinese text, with the recorded start time
 * escaped for display. The reasons stay message ids with arguments, so that they can be worded
 * later in the run's language. The functions keep no state and work only from what is passed in.
 */
#include "core/run/EarlierRunMessages.h"

#include "core/encoding/PathText.h"

namespace larkspan::core {

namespace {

MessageId LayoutName(PluginKind kind) {
  return kind == PluginKind::Esp ? MessageId::EspLayout : MessageId::OtherLayout;
}

Message HowItEnded(const RunRecordContents& record) {
  switch (record.outcome) {
    case RecordedOutcome::Interrupted:
      return Message(MessageId::EndedInterrupted);
    case RecordedOutcome::Failed:
      return Message(MessageId::EndedFailed, {record.failure});
    // A run that ends by itself records its outcome, so a record with neither of these two is told
    // as a killed run. Complete would land here too, so pass only unfinished records.
    default:
      return Message(MessageId::EndedKilled);
  }
}

// The time a record gives, as untrusted as anything else in the tree: a planted record must
// not reach a terminal or a window with escape sequences of its own.
Utf8String StartedText(const RunRecordContents& record) {
  return core::EscapeForDisplay(Utf8View(record.header.started));
}

}  // namespace

Utf8String ConvertedAlreadyQuestion(const RunRecordContents& record) {
  return "此Envir目录已于"_utf8 + StartedText(record) + "转换过（偏移"_utf8 +
         Utf8String::Decimal(record.header.idOffset) +
         "），再次转换会重复增加编号。仍要转换吗？"_utf8;
}

Utf8String UnfinishedRunQuestion(const RunRecordContents& record) {
  Utf8String question = "此Envir目录于"_utf8 + StartedText(record) + "开始的转换（偏移"_utf8 +
                        Utf8String::Decimal(record.header.idOffset) +
                        "）没有完成。要继续完成这次转换吗？"_utf8;
  // Finishing it goes on with its backup, whatever folder the confirmation named.
  if (!record.header.backupFolder.empty()) {
    // An empty backup folder means the unfinished run kept no backup, and the question then names
    // none.
    question += "\n继续完成时，原文件仍备份到 '"_utf8 +
                DisplayFromPath(record.header.backupFolder) + "'"_utf8;
  }
  return question;
}

Message ConvertedAlreadyReason(const RunRecordContents& record) {
  return Message(MessageId::ConvertedAlready,
                 {Utf8String(record.header.started), record.header.idOffset});
}

Message UnfinishedRunReason(const RunRecordContents& record) {
  return Message(MessageId::UnfinishedRun,
                 {Utf8String(record.header.started), record.header.idOffset, HowItEnded(record)});
}

Message OtherSettingsReason(const RunRecordContents& record, std::int32_t idOffset,
                            PluginKind pluginKind) {
  // The recorded settings come first, then the requested ones: a record with 10000 and Esp against
  // a request for 20000 and Other gives 10000, EspLayout, 20000, OtherLayout.
  return Message(MessageId::OtherSettings,
                 {record.header.idOffset, LayoutName(record.header.pluginKind), idOffset,
                  LayoutName(pluginKind)});
}

Message LockedReason(const std::string& heldBy) {
  // An empty name means the lock is held but its holder could not be named, so a fixed message
  // takes the name's place.
  return Message(MessageId::LockedByAnotherRun,
                 {heldBy.empty() ? MessageArgument(MessageId::LockHolderStarting)
                                 : MessageArgument(Utf8String(heldBy))});
}

}  // namespace larkspan::core
