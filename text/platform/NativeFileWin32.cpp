#include <io.h>
#include <share.h>

#include <string>

#include "NativeFile.h"

namespace larkspan::text::platform {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  // Others may read a file while it is read here, but not write it.
  return _wfsopen(path.c_str(), wideMode.c_str(), _SH_DENYWR);
}

bool SyncFile(std::FILE* file) {
  return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

}  // namespace larkspan::text::platform
