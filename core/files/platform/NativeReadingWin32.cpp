// Opening a file for reading, and reading it, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <algorithm>

namespace larkspan::core::platform {
namespace fs = std::filesystem;
using namespace detail;

std::error_code OpenForReadingAt(const Folder& folder, const fs::path& name, File& file,
                                 FileFacts& facts, LinkAtName) {
  // Others may read the file while it is read here, but not write it.
  HANDLE handle =
      CreateFileW(Inside(folder, name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  FileAccess::Set(file, handle);
  // The reader needs the identity too: a file that an earlier step rewrote is known by it.
  facts = FileFacts();
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    facts.kind = FileKind::Other;
    return {};
  }
  return FactsOfHandle(handle, facts);
}

std::error_code OpenToReadAt(const Folder& folder, const fs::path& name, File& file,
                             LinkAtName links) {
  FileFacts facts;
  return OpenForReadingAt(folder, name, file, facts, links);
}

bool IsLinkRefused(const std::error_code&) {
  return false;
}

std::error_code ReadFully(File& file, char* into, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - got, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(FileAccess::Get(file), into + got, piece, &read, nullptr)) return LastError();
    got += read;
    if (read < piece) break;
  }
  return {};
}

std::error_code ReadAt(File& file, std::uint64_t offset, char* into, std::size_t size,
                       std::size_t& got) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(FileAccess::Get(file), position, nullptr, FILE_BEGIN)) return LastError();
  return ReadFully(file, into, size, got);
}

}  // namespace larkspan::core::platform
