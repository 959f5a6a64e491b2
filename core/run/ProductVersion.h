// The product's version, one text for every place that shows it: the command line, the JSON
// summary, the Windows version resources and the packages.
#pragma once

#include <string_view>

namespace larkspan::core {

// The project version, and where the build was made from a checkout that is not exactly the
// release's tagged commit, what git said of it as build metadata: "0.1.0", "0.1.0+12.g1a2b3c4".
std::string_view ProductVersion();

}  // namespace larkspan::core
