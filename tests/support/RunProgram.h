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

}  // namespace larkspan::testing
