/*
 * Serialises the summary and writes reports out, flushing so that a late write failure is still
 * seen.
 */
#include "ReportOutput.h"

#include "JsonPath.h"

namespace larkspan::cli {

bool PrintReport(platform::ConsoleStream& output, core::Utf8View text) {
  return output.Write(text) && output.Flush();
}

core::Utf8String JsonText(const nlohmann::json& report) {
  // Bytes that are not UTF-8 are replaced, where dump would by default throw and lose the whole
  // report.
  return core::Utf8String(report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                          "\n");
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
