// What an error of the calls means, and its message, on POSIX systems.
#include "core/files/platform/NativePartsPosix.h"

#include <cerrno>
#include <string>

namespace larkspan::core::platform {

namespace detail {

std::error_code LastError() {
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace detail

bool IsMissing(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

Utf8String MessageOf(const std::error_code& error) {
  return Utf8String(error.message());
}

}  // namespace larkspan::core::platform
