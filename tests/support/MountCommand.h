// Runs a mount or umount command line for a test (Linux; it needs root).
#pragma once

#include <cstdlib>
#include <string>

namespace larkspan::testing {

// Whether the command succeeded. Always false on Windows, whose shell has no such command.
inline bool RunMountCommand(const std::string& command) {
#ifdef _WIN32
  (void)command;
  return false;
#else
  return std::system((command + " 2>/dev/null").c_str()) == 0;
#endif
}

}  // namespace larkspan::testing
