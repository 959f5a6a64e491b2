// Completion scripts for bash, zsh, fish and PowerShell, made from the parser's option table.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::cli {

// The script that completes `program`'s options for `shell` ("bash", "zsh", "fish",
// "powershell"): option names, folders or files where an option takes a path, the values an
// option allows. Nothing for another shell.
std::optional<std::string> CompletionScript(const CLI::App& app, std::string_view program,
                                            std::string_view shell);

}  // namespace larkspan::cli
