#include "core/run/EarlierRunMessages.h"

#include "core/encoding/PathText.h"

namespace larkspan::core {

namespace {

const char* LayoutName(PluginKind kind) {
  return kind == PluginKind::Esp ? "the ESP plug-in's layout" : "the other plug-ins' layout";
}

std::string HowItEnded(const RunRecordContents& record) {
  switch (record.outcome) {
    case RecordedOutcome::Interrupted:
      return "it was interrupted";
    case RecordedOutcome::Failed:
      return "it failed: " + core::EscapeForDisplay(record.failure);
    default:
      return "it was killed or crashed";
  }
}

// The time a record gives, as untrusted as anything else in the tree: a planted record must
// not reach a terminal or a window with escape sequences of its own.
std::string StartedText(const RunRecordContents& record) {
  return core::EscapeForDisplay(record.header.started);
}

}  // namespace

std::string ConvertedAlreadyQuestion(const RunRecordContents& record) {
  return "此Envir目录已于" + StartedText(record) + "转换过（偏移" +
         std::to_string(record.header.idOffset) + "），再次转换会重复增加编号。仍要转换吗？";
}

std::string UnfinishedRunQuestion(const RunRecordContents& record) {
  return "此Envir目录于" + StartedText(record) + "开始的转换（偏移" +
         std::to_string(record.header.idOffset) + "）没有完成。要继续完成这次转换吗？";
}

std::string ConvertedAlreadyReason(const RunRecordContents& record) {
  return "this Envir directory was converted on " + StartedText(record) + " with offset " +
         std::to_string(record.header.idOffset) +
         "; converting it again would add the offset a second time. Nothing was changed (--again "
         "converts it anyway)";
}

std::string UnfinishedRunReason(const RunRecordContents& record) {
  return "the conversion of this Envir directory started on " + StartedText(record) +
         " with offset " + std::to_string(record.header.idOffset) + " did not finish (" +
         HowItEnded(record) +
         "). Nothing was changed: --resume finishes that conversion, --again starts afresh on "
         "the tree as it is";
}

std::string OtherSettingsReason(const RunRecordContents& record, std::int32_t idOffset,
                                PluginKind pluginKind) {
  return "cannot resume: the unfinished conversion of this Envir directory uses offset " +
         std::to_string(record.header.idOffset) + " and " + LayoutName(record.header.pluginKind) +
         ", this run asks for offset " + std::to_string(idOffset) + " and " +
         LayoutName(pluginKind) + ". Nothing was changed";
}

std::string LockedReason(const std::string& heldBy) {
  return "another run is converting this Envir directory: " +
         (heldBy.empty() ? std::string("a process that is just starting")
                         : core::EscapeForDisplay(heldBy)) +
         ". Nothing was changed";
}

}  // namespace larkspan::core
