/*
 * Formats paths and reports as JSON and writes finished text to the output.
 */
#include "ReportOutput.h"

#include "JsonPath.h"

namespace larkspan::cli {

bool PrintReport(platform::ConsoleStream& output, const std::string& text) {
  return output.Write(text) && output.Flush();
}

std::string JsonText(const nlohmann::json& report) {
  // Invalid UTF-8 is replaced by U+FFFD. The library's default is to throw, which would lose the
  // whole report over one bad string.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

nlohmann::json PathOrNull(const std::filesystem::path& path) {
  return path.empty() ? nlohmann::json(nullptr) : JsonFromPath(path);
}

nlohmann::json JsonPaths(const std::vector<std::filesystem::path>& paths) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& path : paths) list.push_back(JsonFromPath(path));
  return list;
}

}  // namespace larkspan::cli
