// Renumbering the numbered trigger labels of Market_Def\QFunction-0.txt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/outputs/RunOutputs.h"
#include "core/outputs/RunResults.h"

namespace larkspan::core {

// The new working form of one line of the trigger file, or nothing when it stays as it is.
std::optional<std::string> RenumberTriggerLine(std::string_view line, std::int32_t idOffset);

// The trigger file's new contents, for one that holds `contents`.
std::string RenumberedTriggerFile(std::string_view contents, std::int32_t idOffset);

// Rewrites the trigger file of state.EnvirDir in place (the file a link leads to, when it is
// one). Raises FileError when it cannot be read or written; it is not written unless it
// was read completely. What the new file could not keep goes to state.FileNotices.
void RenumberTriggerLabels(RunResults& state, std::int32_t idOffset, RunOutputs& outputs);

}  // namespace larkspan::core
