/*
 * Copies the rest of one open file into another in 64 KiB pieces, adding a piece to the caller's
 * count only once it is written in full.
 */
#include <string>

#include "core/files/platform/NativeFile.h"

namespace larkspan::core::platform {

std::error_code CopyRest(File& source, File& target, std::uint64_t& copied) {
  std::string buffer(std::size_t{1} << 16, '\0');
  for (;;) {
    std::size_t got = 0;
    if (std::error_code error = ReadFully(source, buffer.data(), buffer.size(), got)) return error;
    if (got == 0) return {};
    if (std::error_code error = WriteFully(target, std::string_view(buffer.data(), got))) {
      return error;
    }
    copied += got;
  }
}

}  // namespace larkspan::core::platform
