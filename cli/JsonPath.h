// Paths in the JSON summary, exactly and as valid JSON.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace larkspan::cli {

// A path whose name is UTF-8 is its text. Any other path is an object: "text", its
// decoding from GBK for people to read, and "bytes", its exact bytes in hexadecimal.
nlohmann::json JsonFromPath(const std::filesystem::path& path);

}  // namespace larkspan::cli
