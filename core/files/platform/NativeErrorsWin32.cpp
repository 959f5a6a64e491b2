// What an error of the calls means, and its message, on Windows.
#include "core/files/platform/NativePartsWin32.h"

#include <string>
#include <string_view>

#include "core/encoding/Wtf8.h"

namespace larkspan::core::platform {
using namespace detail;

namespace {

// Gives the refusals made by this program, which have no system error code, a message of their
// own.
class RefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "larkspan file"; }
  std::string message(int value) const override {
    switch (static_cast<Refusal>(value)) {
      case Refusal::ReadOnly:
        return "the file is read-only";
    }
    return "refused";
  }
};

}  // namespace

namespace detail {

std::error_code Refused(Refusal refusal) {
  // Error codes refer to their category and compare it by address, so one lasting object must
  // serve them all.
  static const RefusalCategory category;
  return std::error_code(static_cast<int>(refusal), category);
}

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // The system allocates the text. On failure the buffer stays null and the length 0, which leads
  // to the bare number below. Inserts are ignored because no arguments are given for marks such as
  // %1.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer, buffer != nullptr ? length : 0);
  // Drops the line break and full stop, so that the text can stand inside a longer message:
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
          message.back() == L'.' || message.back() == L'\x3002')) {
    message.remove_suffix(1);
  }
  std::string utf8 =
      message.empty() ? "system error " + std::to_string(code) : Utf8FromWide(message).bytes();
  // Freed only after the conversion, since `message` is a view into this buffer.
  if (buffer != nullptr) LocalFree(buffer);
  return utf8;
}

std::error_code LastError() {
  DWORD error = GetLastError();
  // A code of 0 would read as success, so a failure that left no error becomes a general one.
  return std::error_code(static_cast<int>(error != 0 ? error : ERROR_GEN_FAILURE),
                         std::system_category());
}

}  // namespace detail

bool IsMissing(const std::error_code& error) {
  // System codes are judged by this list alone, codes of other categories by the comparison at the
  // end.
  if (error.category() == std::system_category()) {
    switch (error.value()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_DIRECTORY:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
        return true;
    }
    return false;
  }
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

Utf8String MessageOf(const std::error_code& error) {
  // System codes take the wide text, turned into UTF-8, rather than the library's own message.
  if (error.category() == std::system_category()) {
    return Utf8String(SystemMessage(static_cast<DWORD>(error.value())));
  }
  return Utf8String(error.message());
}

}  // namespace larkspan::core::platform
