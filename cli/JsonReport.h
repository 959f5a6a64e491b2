// The one shape of every JSON object larkspan-cli prints: the keys each exit has.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::cli {

// Raised when a key's meaning changes or one is removed; new keys keep it.
inline constexpr int kJsonSchema = 1;

// The keys every object starts with. `status` is the status the run showed last (null where
// none was shown); `error` is null only for a result that is a success.
nlohmann::json JsonReport(std::string_view result, std::optional<std::string> status,
                          std::string_view version, std::optional<std::string> error);

}  // namespace larkspan::cli
