#include <share.h>

#include <string>

#include "NativeFile.h"

namespace larkspan::text::platform {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  // Others may read a file while it is read here, but not write it.
  return _wfsopen(path.c_str(), wideMode.c_str(), _SH_DENYWR);
}

bool SyncFileSystem(const std::filesystem::path&) {
  // Flushing a whole volume needs administrator rights on Windows; the system writes the
  // closed files' data back by itself.
  return true;
}

}  // namespace larkspan::text::platform
