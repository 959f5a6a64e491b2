#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "Console.h"

namespace larkspan::cli::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path PathFromArgument(const std::string& argument) {
  return std::filesystem::path(argument);
}

bool UserLanguageIsChinese() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable with a value decides, even against a later one: LC_ALL=C with
    // LANG=zh_CN.UTF-8 gives false.
    if (value != nullptr && *value != '\0') return std::string_view(value).substr(0, 2) == "zh";
  }
  return false;
}

ConsoleStream::ConsoleStream(std::FILE* stream)
    : stream_(stream), isTerminal_(isatty(fileno(stream)) != 0), understandsVt_(isTerminal_) {}

std::optional<std::size_t> ConsoleStream::Columns() const {
  struct winsize size {};
  if (!isTerminal_ || ioctl(fileno(stream_), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
    return std::nullopt;
  return size.ws_col;
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ConsoleStream::KeepBytesAsWritten() {}

bool ConsoleStream::Noted(bool succeeded) {
  if (!succeeded && !lastError_) lastError_ = std::error_code(errno, std::generic_category());
  return succeeded;
}

bool ConsoleStream::Write(core::Utf8View text) {
  return WriteBytes(text.bytes());
}

bool ConsoleStream::WriteBytes(std::string_view bytes) {
  errno = 0;
  return Noted(std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size());
}

bool ConsoleStream::Flush() {
  errno = 0;
  // A stream error left by an earlier write also counts as failure, even if this flush succeeds.
  return Noted(std::fflush(stream_) == 0 && std::ferror(stream_) == 0);
}

std::optional<std::string> ReadInputLine() {
  std::string line;
  // A last line without a line break is still returned.
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

void CatchStopSignals(void (*handler)(int)) {
  // Without SA_RESTART, so that a read waiting for the answer to a question ends with the
  // signal instead of going on waiting.
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed terminal or a dropped remote session stops the run as a request to terminate
  // does, unless the program was started to outlive its terminal (nohup ignores the signal).
  struct sigaction hangUp {};
  if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN) {
    sigaction(SIGHUP, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace larkspan::cli::platform
