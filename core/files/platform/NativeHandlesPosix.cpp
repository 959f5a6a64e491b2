// The open folder and the open file: moving and closing them, on POSIX systems.
#include "core/files/platform/NativeFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <limits>
#include <utility>

namespace larkspan::core::platform {

Folder::~Folder() {
  if (descriptor_ >= 0) close(descriptor_);
}
// The source is left at -1, so just one of the two objects closes the descriptor. `listed_` tells
// about that descriptor and so moves along with it.
Folder::Folder(Folder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      listed_(std::exchange(other.listed_, false)) {}
Folder& Folder::operator=(Folder&& other) noexcept {
  // Without this test, moving a folder onto itself would close the very descriptor it is meant to
  // keep.
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    listed_ = std::exchange(other.listed_, false);
  }
  return *this;
}
bool Folder::isOpen() const {
  return descriptor_ >= 0;
}

File::~File() {
  Close();
}
File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}
bool File::isOpen() const {
  return descriptor_ >= 0;
}
void File::Close() {
  // The member becomes -1 before close runs, so a second Close, or the destructor after a Close,
  // does nothing.
  if (descriptor_ >= 0) close(std::exchange(descriptor_, -1));
}

std::size_t DescriptorLimit() {
  rlimit limit{};
  // A limit that is infinite or cannot be read is reported as the largest size_t; otherwise the
  // soft limit counts, the one in force.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace larkspan::core::platform
