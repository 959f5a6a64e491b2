// The Envir directory's one spelling, as the run logs it and compares it.
#pragma once

#include <filesystem>

#include "core/files/FileCalls.h"

namespace larkspan::core {

// The Envir path made absolute and normalised, ending with the native separator; whether a
// link makes the normal spelling name another folder is asked through `calls`.
std::filesystem::path MakeEnvirDir(FileCalls& calls, const std::filesystem::path& envirPath);

}  // namespace larkspan::core
