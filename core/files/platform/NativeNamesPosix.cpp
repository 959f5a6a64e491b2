// Paths made absolute as the system makes them, on POSIX systems.
#include "core/files/platform/NativeFile.h"

namespace larkspan::core::platform {
namespace fs = std::filesystem;

fs::path AbsolutePath(const fs::path& path) {
  return fs::absolute(path);
}

}  // namespace larkspan::core::platform
