// The open folder and the open file: moving and closing them, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <limits>
#include <utility>

namespace larkspan::core::platform {

Folder::~Folder() = default;
Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)) {
  // A moved-from string may hold anything, and isOpen goes by emptiness, so the source is cleared
  // explicitly.
  other.path_.clear();
}
Folder& Folder::operator=(Folder&& other) noexcept {
  path_ = std::move(other.path_);
  other.path_.clear();
  return *this;
}
bool Folder::isOpen() const {
  return !path_.empty();
}

File::~File() {
  Close();
}
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}
bool File::isOpen() const {
  // Null alone means no file. INVALID_HANDLE_VALUE is not null and would count as open, so it must
  // not be stored in `handle_`.
  return handle_ != nullptr;
}
void File::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr)));
}

std::size_t DescriptorLimit() {
  // Stands for "no limit", the same value the POSIX version returns for an infinite one.
  return std::numeric_limits<std::size_t>::max();
}

}  // namespace larkspan::core::platform
