/*
 * Starts a program, waits for it to end and hands back its exit status and output. RunProgram
 * writes the input to a file, lets the platform's own Run connect three files to the child's
 * standard streams, then reads two of them back. Since the streams are files and not pipes, a
 * child with much output can't block on a full pipe while its parent waits.
 */
#include "RunProgram.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>

#include "TempDir.h"
#include "core/encoding/PathText.h"
#include "core/encoding/Wtf8.h"

namespace larkspan::testing {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Quoted so that CommandLineToArgvW gives the argument back as it is.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    // Backslashes are held back until the next character shows whether they stand before a quote,
    // the only place where they need doubling.
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, the held backslashes are doubled and one more escapes the quote: one
    // backslash and a quote become three backslashes and a quote. Before other characters they
    // stay as they are.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // The closing quote follows, so trailing backslashes are doubled, or the last would escape it.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

int Run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& in,
        const fs::path& out, const fs::path& err, const fs::path& workDir) {
  std::wstring commandLine = QuotedArgument(program.wstring());
  for (const std::string& argument : arguments)
    commandLine += L" " + QuotedArgument(core::WideFromWtf8(argument));
  // The TRUE makes the handles inheritable; without it the child couldn't use them as its streams.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const fs::path& path, bool write) {
    return CreateFileW(path.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = open(in, false);
  startup.hStdOutput = open(out, true);
  startup.hStdError = open(err, true);
  // The program speaks English to the tests, whatever the language of the user running them.
  SetEnvironmentVariableW(L"LC_ALL", L"C");
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer.
  bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                workDir.wstring().c_str(), &startup, &process);
  // The child holds its own copies, so these are closed whether or not it started.
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
    CloseHandle(handle);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}
#else
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote added
  // and the quoting opened again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int Run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& in,
        const fs::path& out, const fs::path& err, const fs::path& workDir) {
  std::string command = "cd " + Quoted(workDir.string()) + " && " + Quoted(program.string());
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  // The redirections belong to the program, after the cd, so a relative stream path would be
  // looked up in workDir.
  command +=
      " <" + Quoted(in.string()) + " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

ProgramResult RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                         const fs::path& workDir, const std::string& input) {
  TempDir streams;
  WriteBytes(streams / "stdin", input);
  ProgramResult result;
  result.exitStatus =
      Run(program, arguments, streams / "stdin", streams / "stdout", streams / "stderr", workDir);
  result.out = ReadBytes(streams / "stdout");
  result.err = ReadBytes(streams / "stderr");
  return result;
}

std::vector<std::string> WithoutDefaultBackup(std::vector<std::string> arguments) {
  bool conversion = false;
  // One of the other options ends the scan wherever it stands, before or after --envir, so
  // --no-backup is added only once the whole list has been seen. For example, "--envir x" gains it
  // and "--envir x --dry-run" comes back unchanged.
  for (const std::string& argument : arguments) {
    if (argument == "--envir") conversion = true;
    for (const char* other :
         {"--backup", "--no-backup", "--dry-run", "--restore", "--help", "--version"}) {
      if (argument == other) return arguments;
    }
  }
  if (conversion) arguments.push_back("--no-backup");
  return arguments;
}

}  // namespace larkspan::testing
