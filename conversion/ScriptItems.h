// Renumbering the item indexes of every script below Market_Def, Npc_def and QuestDiary,
// with the conversion log of what could not be converted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>

#include "HostOperations.h"
#include "SharedState.h"

namespace larkspan::conversion {

// Folders already walked, by their canonical path: a link that loops back is not followed.
using VisitedFolders = std::set<std::filesystem::path>;

// Appends every ".txt" file below `folder` (any letter case, depth first, entries in byte
// order) to state.ScriptFiles. A missing folder adds nothing.
void CollectScriptFiles(const std::filesystem::path& folder, SharedState& state,
                        VisitedFolders& visited);

// Collects the scripts, raises their item indexes, writes back the scripts that changed,
// fills state.ConvertLog and lists the scripts that need a manual fix through `host`.
// Raises text::FileError when a script cannot be read or written.
void RenumberScriptItems(SharedState& state, HostOperations& host, std::int32_t idOffset);

}  // namespace larkspan::conversion
