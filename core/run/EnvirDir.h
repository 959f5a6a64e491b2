// The Envir directory's one spelling, as the run logs it and compares it.
#pragma once

#include <filesystem>

namespace larkspan::core {

// The Envir path made absolute and normalised, ending with the native separator.
std::filesystem::path MakeEnvirDir(const std::filesystem::path& envirPath);

}  // namespace larkspan::core
