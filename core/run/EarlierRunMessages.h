// What a run says about the Envir directory's earlier run: the window's questions, and the
// reasons it gives when it refuses to start.
#pragma once

#include <string>

#include "core/journal/RunRecord.h"
#include "core/messages/Message.h"

namespace larkspan::core {

inline constexpr Utf8View kEarlierRunCaption = "确认信息"_utf8;

// "此Envir目录已于<date>转换过（偏移<offset>），再次转换会重复增加编号。仍要转换吗？"
Utf8String ConvertedAlreadyQuestion(const RunRecordContents& record);
// Whether to finish the run that did not.
Utf8String UnfinishedRunQuestion(const RunRecordContents& record);

// The reasons, for the front end to word.
Message ConvertedAlreadyReason(const RunRecordContents& record);
Message UnfinishedRunReason(const RunRecordContents& record);
Message OtherSettingsReason(const RunRecordContents& record, std::int32_t idOffset,
                            PluginKind pluginKind);
Message LockedReason(const std::string& heldBy);

}  // namespace larkspan::core
