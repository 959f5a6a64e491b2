// larkspan-cli's options: the one table that the parser, --help and the completion scripts
// are made from.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <optional>
#include <string>

#include "ConvertCommand.h"
#include "TerminalWords.h"

namespace larkspan::cli {

struct CommandLineOptions {
  std::string envir;
  std::string effects = "特效ID文件.txt";
  std::string bindings = "绑定特效文件.txt";
  bool esp = false;
  std::string offset;
  std::string backup;
  bool noBackup = false;
  std::optional<std::string> restore;
  bool force = false;
  std::string colour = "auto";
  ConvertRequest convert;
};

// Thrown by the parser when --completions names a shell: the script is printed instead of
// anything else, whatever the other options.
struct CompletionsAsked {
  std::string shell;
};

// The options' value kinds, as --help shows them and the completion scripts read them.
inline constexpr const char* kDirectoryValue = "DIR";
inline constexpr const char* kFileValue = "FILE";
inline constexpr const char* kFolderValue = "FOLDER";

// Declares the options on `app` in the run's language, with the help laid out `helpWidth`
// columns wide.
void DeclareCommandLine(CLI::App& app, CommandLineOptions& options, const TerminalWords& words,
                        std::size_t helpWidth, const std::string& versionText);

}  // namespace larkspan::cli
