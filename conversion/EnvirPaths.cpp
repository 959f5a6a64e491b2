/*
 * Finds files of the Envir directory whatever the case of their names, one path component at a
 * time, so each folder is matched before the name inside it.
 */
#include "EnvirPaths.h"

#include <system_error>

#include "text/AsciiCase.h"
#include "text/FileSystem.h"
#include "text/PathText.h"

namespace larkspan::conversion {
namespace fs = std::filesystem;

namespace {

fs::path ResolveName(const fs::path& folder, std::string_view name) {
  fs::path exact = folder / fs::path(name);
  std::error_code ignored;
  // The link itself is examined, so a dangling link still counts as a match.
  if (fs::exists(fs::symlink_status(exact, ignored))) return exact;
  for (const text::DirectoryEntry& entry : text::ListDirectory(folder)) {
    if (text::EqualsIgnoringAsciiCase(text::Utf8FromPath(entry.name), name))
      return folder / entry.name;
  }
  // Without a match the requested spelling is returned, and callers test for existence themselves.
  return exact;
}

}  // namespace

fs::path ResolveEnvirPath(const fs::path& envirDir, std::initializer_list<std::string_view> names) {
  fs::path resolved = envirDir;
  for (std::string_view name : names) resolved = ResolveName(resolved, name);
  return resolved;
}

}  // namespace larkspan::conversion
