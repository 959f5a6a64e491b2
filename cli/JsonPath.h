// Paths in the JSON summary, exactly and as valid JSON.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace larkspan::cli {

// A path whose names are all UTF-8 is its text. Any other path is an object: "text", for
// people to read, with each name that is not UTF-8 decoded from GBK, and "bytes", its exact
// bytes in hexadecimal.
nlohmann::json JsonFromPath(const std::filesystem::path& path);

}  // namespace larkspan::cli
