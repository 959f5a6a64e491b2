#include <fcntl.h>
#include <unistd.h>

#include "NativeFile.h"

namespace larkspan::text::platform {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool SyncFileSystem(const std::filesystem::path& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
#ifdef __linux__
  bool synced = syncfs(descriptor) == 0;
#else
  sync();
  bool synced = true;
#endif
  close(descriptor);
  return synced;
}

}  // namespace larkspan::text::platform
