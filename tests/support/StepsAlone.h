// Each conversion step called on its own, as a test calls it: on the Envir directory that
// `state` names, written straight to the disk through the system's own calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "core/steps/DropEffects.h"
#include "core/steps/EffectImageList.h"
#include "core/steps/ScriptItems.h"
#include "core/steps/TriggerLabels.h"

namespace larkspan::core {

void ConvertDropEffects(RunResults& state, const std::filesystem::path& effectFile,
                        const std::filesystem::path& bindingFile, PluginKind kind);
void ConvertEffectImageList(RunResults& state);
void RenumberTriggerLabels(RunResults& state, std::int32_t idOffset);
bool RenumberScriptItems(RunResults& state, FrontEnd& host, std::int32_t idOffset,
                         const std::function<void()>& entriesAdded = {},
                         ScriptProgress* progress = nullptr);

}  // namespace larkspan::core
