#include "core/steps/EnvirPaths.h"

#include <system_error>

#include "core/encoding/AsciiCase.h"
#include "core/encoding/PathText.h"
#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

fs::path ResolveName(const fs::path& folder, std::string_view name) {
  fs::path exact = folder / fs::path(name);
  std::error_code ignored;
  if (fs::exists(fs::symlink_status(exact, ignored))) return exact;
  for (const core::DirectoryEntry& entry : core::ListDirectory(folder)) {
    if (core::EqualsIgnoringAsciiCase(core::Utf8FromPath(entry.name), name))
      return folder / entry.name;
  }
  return exact;
}

}  // namespace

fs::path ResolveEnvirPath(const fs::path& envirDir, std::initializer_list<std::string_view> names) {
  fs::path resolved = envirDir;
  for (std::string_view name : names) resolved = ResolveName(resolved, name);
  return resolved;
}

}  // namespace larkspan::core
