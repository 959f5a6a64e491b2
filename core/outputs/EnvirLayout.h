// Names inside an Envir directory. Data sets come from Windows, where names ignore letter
// case, so a fixed name matches an existing entry whatever its case.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace larkspan::core {

// `envirDir` followed by the relative path `names`. At each level an entry spelled exactly
// so wins; otherwise the first entry, in byte order, whose name differs only in the case of
// ASCII letters; otherwise the name as given (for files that are yet to be created).
// Raises FileError when a folder that has to be searched cannot be listed.
std::filesystem::path ResolveEnvirPath(const std::filesystem::path& envirDir,
                                       std::initializer_list<std::string_view> names);

}  // namespace larkspan::core
