// File paths as text.
#pragma once

#include <filesystem>
#include <string>

namespace larkspan::text {

// The path in UTF-8, on every system.
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace larkspan::text
