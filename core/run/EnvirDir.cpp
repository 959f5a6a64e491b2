#include "core/run/EnvirDir.h"

#include <optional>

#include "core/files/FileSystem.h"

namespace larkspan::core {
namespace fs = std::filesystem;

namespace {

// Two for a UNC path ("\\server\share").
std::size_t LeadingSeparators(const fs::path& path) {
  const fs::path::string_type& native = path.native();
  std::size_t count = 0;
  while (count < native.size() && native[count] == fs::path::preferred_separator) ++count;
  return count;
}

}  // namespace

fs::path MakeEnvirDir(FileCalls& calls, const fs::path& envirPath) {
  // Made absolute and normalised by its spelling, as the system's own path expansion does:
  // "../Envir" is logged as the folder it names, without "..", and however the folder was
  // typed (forward slashes on Windows, a trailing separator or none, relative, UNC) EnvirDir
  // is spelled one way. Where a link stands before a "..", the spelling names another folder
  // than the system finds; the path then stays as given, so that the folder checked is the
  // folder converted. A folder that does not exist is only shown, normalised. The system's
  // own expansion stands where the library's normal form would change the root (MinGW's turns
  // the "\\server" of a UNC path into "\server").
  fs::path given = core::AbsolutePath(envirPath).make_preferred();
  fs::path dir = given.lexically_normal();
  if (LeadingSeparators(dir) != LeadingSeparators(given)) {
    dir = given;
  } else if (const std::optional<FileIdentity> found = core::IdentityOf(calls, given);
             found && core::IdentityOf(calls, dir) != found) {
    dir = given;
  }
  if (!dir.native().empty() && dir.native().back() != fs::path::preferred_separator) {
    dir += fs::path::preferred_separator;
  }
  return dir;
}

}  // namespace larkspan::core
