#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <csignal>
#include <iostream>
#include <string>

#include "Console.h"
#include "core/encoding/Wtf8.h"

namespace larkspan::cli::platform {

std::vector<std::string> CommandLineArguments(int, char**) {
  // main's narrow arguments went through the ANSI code page and lost what it cannot hold.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i)
    arguments.push_back(core::Wtf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::filesystem::path PathFromArgument(const std::string& argument) {
  return std::filesystem::path(core::WideFromWtf8(argument));
}

bool UserLanguageIsChinese() {
  // A shell that sets the locale (MSYS2, Cygwin, a script) chooses as on POSIX systems.
  for (const wchar_t* variable : {L"LC_ALL", L"LC_MESSAGES", L"LANG"}) {
    const DWORD size = GetEnvironmentVariableW(variable, nullptr, 0);
    if (size <= 1) continue;  // not set, or empty
    std::wstring value(size, L'\0');
    GetEnvironmentVariableW(variable, value.data(), size);
    return value.starts_with(L"zh");
  }
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
}

ConsoleStream::ConsoleStream(std::FILE* stream) : stream_(stream) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return;
  console_ = handle;
  isTerminal_ = true;
  // Consoles before Windows 10 refuse the mode; they get no colours.
  understandsVt_ =
      (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT);
}

std::optional<std::size_t> ConsoleStream::Columns() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console_ == nullptr || !GetConsoleScreenBufferInfo(console_, &info)) return std::nullopt;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const std::wstring wideName = core::WideFromWtf8(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  value.resize(length);
  return core::Wtf8FromWide(value);
}

void ConsoleStream::KeepBytesAsWritten() {
  std::fflush(stream_);
  _setmode(_fileno(stream_), _O_BINARY);
}

bool ConsoleStream::Noted(bool succeeded) {
  if (!succeeded && !lastError_) {
    const DWORD code = GetLastError();
    lastError_ = code != 0 ? std::error_code(static_cast<int>(code), std::system_category())
                           : std::error_code(errno, std::generic_category());
  }
  return succeeded;
}

bool ConsoleStream::Write(core::Utf8View text) {
  const std::string_view utf8 = text.bytes();
  SetLastError(0);
  errno = 0;
  if (console_ == nullptr) {
    return Noted(std::fwrite(utf8.data(), 1, utf8.size(), stream_) == utf8.size());
  }
  // Characters, not bytes: right whatever code page the console window uses.
  std::fflush(stream_);
  std::wstring wide = core::WideFromWtf8(utf8);
  DWORD written = 0;
  return Noted(
      WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
      written == wide.size());
}

bool ConsoleStream::WriteBytes(std::string_view bytes) {
  if (console_ != nullptr) return Write(core::Utf8View(bytes));
  SetLastError(0);
  errno = 0;
  return Noted(std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size());
}

bool ConsoleStream::Flush() {
  SetLastError(0);
  errno = 0;
  return Noted(std::fflush(stream_) == 0 && std::ferror(stream_) == 0);
}

std::optional<std::string> ReadInputLine() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  }
  // A console gives characters; its code page would turn "是" into "?".
  std::wstring line;
  wchar_t buffer[256];
  for (;;) {
    DWORD got = 0;
    if (!ReadConsoleW(input, buffer, 256, &got, nullptr) || got == 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    line.append(buffer, got);
    if (line.back() == L'\n') {
      line.pop_back();
      break;
    }
  }
  return core::Wtf8FromWide(line);
}

namespace {

void (*stopHandler)(int) = nullptr;
volatile LONG stopsSeen = 0;

// How long the handler of a closing console holds the process: Windows ends it about five
// seconds after the close, and at once when the handler returns. The run meanwhile reaches
// the end of the file in hand, writes its log and returns from main, which ends the process.
constexpr DWORD kCloseGrace = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // A second interrupt ends the program at once, by the default handler.
      if (InterlockedIncrement(&stopsSeen) > 1) return FALSE;
      stopHandler(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedIncrement(&stopsSeen);
      stopHandler(SIGTERM);
      Sleep(kCloseGrace);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void CatchStopSignals(void (*handler)(int)) {
  stopHandler = handler;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  std::signal(SIGTERM, handler);
}

}  // namespace larkspan::cli::platform
