// Runs a program as a user would, with its standard streams in files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace larkspan::testing {

struct ProgramResult {
  int exitStatus = -1;  // -1 when it did not exit by itself
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` (UTF-8, each passed as one argument whatever it holds) in
// `workDir`, with `input` on its standard input.
ProgramResult RunProgram(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& workDir, const std::string& input);

// `arguments` of larkspan-cli with --no-backup added when they ask for a conversion run that
// would keep its default backup beside the Envir directory (no --backup, --no-backup,
// --dry-run, --restore, --help or --version): for the tests of what a run does to the tree.
std::vector<std::string> WithoutDefaultBackup(std::vector<std::string> arguments);

}  // namespace larkspan::testing
