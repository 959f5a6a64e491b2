// The report a command prints on standard output: plain lines, or one JSON object.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Console.h"

namespace larkspan::cli {

// Writes the report on standard output; false when it could not be written there (a full
// device, a closed pipe).
bool PrintReport(platform::ConsoleStream& output, const std::string& text);

std::string JsonText(const nlohmann::json& report);
// The path, or null for an empty one.
nlohmann::json PathOrNull(const std::filesystem::path& path);
nlohmann::json JsonPaths(const std::vector<std::filesystem::path>& paths);

}  // namespace larkspan::cli
