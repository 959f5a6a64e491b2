/*
 * Builds the object that JsonSummary, for one, adds its own keys to.
 */
#include "JsonReport.h"

namespace larkspan::cli {

nlohmann::json JsonReport(std::string_view result, std::optional<std::string> status,
                          std::string_view version, std::optional<std::string> error) {
  nlohmann::json report;
  report["schema"] = kJsonSchema;
  report["result"] = result;
  // A missing value is written as null, so the key is there either way.
  report["status"] = status ? nlohmann::json(*status) : nlohmann::json(nullptr);
  report["version"] = version;
  report["error"] = error ? nlohmann::json(*error) : nlohmann::json(nullptr);
  return report;
}

}  // namespace larkspan::cli
