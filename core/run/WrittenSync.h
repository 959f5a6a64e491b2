// Putting what a run wrote on disk before it reports its end. Not for use outside core/run.
#pragma once

#include <filesystem>
#include <optional>

#include "core/files/RootedTree.h"
#include "core/messages/Message.h"

namespace larkspan::core::conversion_run {

// Puts the files the run wrote on disk before it reports its end, the originals it kept too
// (they may lie on another disk); the failure's message, or nothing.
std::optional<Message> SyncWhatWasWritten(const core::RootedTree& envir,
                                          const std::filesystem::path& logFolder,
                                          const std::filesystem::path& originalsFolder);

}  // namespace larkspan::core::conversion_run
