// The program's command line and its console: what differs between Windows and POSIX systems.
// Text crosses this interface as UTF-8 whatever the console's code page.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/encoding/TextKinds.h"

namespace larkspan::cli::platform {

// The arguments after the program name, as text. On Windows they are taken from the UTF-16
// command line and kept as WTF-8, so that PathFromArgument gives back every name exactly,
// even one that is no valid Unicode; elsewhere they are the bytes as given.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The path that an argument names.
std::filesystem::path PathFromArgument(const std::string& argument);

// Whether the user reads Chinese: the locale's language (LC_ALL, LC_MESSAGES, LANG, the
// first that is set) on POSIX systems, the user's interface language on Windows.
bool UserLanguageIsChinese();

// Standard output or standard error.
class ConsoleStream {
 public:
  explicit ConsoleStream(std::FILE* stream);

  // Writes the text: as characters to a console window, as its bytes anywhere else. False
  // when not all of it could be written (a full device, a closed pipe).
  bool Write(core::Utf8View text);
  bool Flush();
  // The system's error of the write or flush that failed first; none before one failed.
  std::error_code LastError() const { return lastError_; }
  // Writes every byte as given from now on: no line break is changed on the way to a file or
  // a pipe (Windows would write "\n" as CR LF), so that a patch keeps its lines exact.
  void KeepBytesAsWritten();
  // Writes bytes as they are, whatever their encoding: a patch's lines in their files' own.
  // Meant for a file or a pipe; a console window gets them as UTF-8.
  bool WriteBytes(std::string_view bytes);
  // Whether the stream is a terminal (a console window on Windows).
  bool IsTerminal() const { return isTerminal_; }
  // Whether the stream is a terminal that understands VT sequences (to colour text); on
  // Windows, one whose console took the VT mode.
  bool UnderstandsVt() const { return understandsVt_; }
  // The terminal's width in columns, as it reports it now; nothing when it is no terminal.
  std::optional<std::size_t> Columns() const;

 private:
  std::FILE* stream_;
  [[maybe_unused]] void* console_ = nullptr;  // the console's handle, where the stream is one
  bool isTerminal_ = false;
  bool understandsVt_ = false;
  std::error_code lastError_;
  // Notes the system's error when `succeeded` is false; gives `succeeded` back.
  bool Noted(bool succeeded);
};

// The environment variable's value; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const char* name);

// One line of standard input without its line break, in UTF-8; nothing at its end, and
// nothing when a stop signal came while it waited.
std::optional<std::string> ReadInputLine();

// Calls `handler` on an interrupt (Ctrl-C), a request to terminate or a hang-up (SIGHUP,
// unless ignored from the start, as under nohup; on Windows the console's close, the user's
// logoff and the system's shutdown, for which the process is held until it has stopped or the
// system's few seconds are up), once: a second interrupt ends the program at once. A wait for
// input ends when the signal comes. A closed pipe on standard output is reported by the failed
// write, not by a signal.
void CatchStopSignals(void (*handler)(int));

}  // namespace larkspan::cli::platform
