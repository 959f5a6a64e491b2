/*
 * Finds out facts about the running system by trying them: it makes a probe link to learn whether
 * links work, counts a file's names through an open handle, and asks Windows for the text of its
 * own error. On other systems the count comes from the standard library and the text is fixed.
 */
#include "SystemFacts.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <system_error>

namespace larkspan::testing {
namespace fs = std::filesystem;

std::string WhyNoSymbolicLinks(const fs::path& folder) {
  std::error_code error;
  fs::create_symlink(folder / "link-target", folder / "link-probe", error);
  if (error) return "cannot create symbolic links here: " + error.message();
  // The probe goes away again, so a test that counts the folder's entries afterwards does not see
  // it. The link's target need not exist.
  fs::remove(folder / "link-probe", error);
  return {};
}

std::uintmax_t HardLinkCount(const fs::path& path) {
#ifdef _WIN32
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION information{};
  bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // A file that cannot be opened or queried counts 0.
  return known ? information.nNumberOfLinks : 0;
#else
  return fs::hard_link_count(path);
#endif
}

std::string MissingFileReason() {
#ifdef _WIN32
  wchar_t message[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_FILE_NOT_FOUND, 0, message, 512, nullptr);
  char utf8[2048] = {};
  int bytes = WideCharToMultiByte(CP_UTF8, 0, message, static_cast<int>(length), utf8, sizeof utf8,
                                  nullptr, nullptr);
  // The length given to the conversion leaves out the terminating null, so none ends up in the
  // string.
  std::string reason(utf8, static_cast<std::size_t>(bytes));
  // The quoted reason ends before the sentence's full stop ("." or "。") and line break.
  reason = reason.substr(0, reason.find_first_of("\r\n"));
  for (std::string stop : {".", " ", "\xE3\x80\x82"}) {
    while (reason.ends_with(stop)) reason.resize(reason.size() - stop.size());
  }
  return reason;
#else
  return "No such file or directory";
#endif
}

}  // namespace larkspan::testing
