// The report a command prints on standard output: plain lines, or one JSON object.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/encoding/TextKinds.h"
#include "platform/Console.h"

namespace larkspan::cli {

// Writes the report on standard output; false when it could not be written there (a full
// device, a closed pipe).
bool PrintReport(platform::ConsoleStream& output, core::Utf8View text);

// The report as JSON text; a string that is no UTF-8 has its bad bytes replaced.
core::Utf8String JsonText(const nlohmann::json& report);
// The path, or null for an empty one.
nlohmann::json PathOrNull(const std::filesystem::path& path);
nlohmann::json JsonPaths(const std::vector<std::filesystem::path>& paths);

}  // namespace larkspan::cli
