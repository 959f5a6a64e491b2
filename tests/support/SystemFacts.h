// What differs between the systems the tests run on, for tests that must state it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace larkspan::testing {

// Windows file systems find a name whatever the case of its letters.
#ifdef _WIN32
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr bool kNamesIgnoreCase = false;
#endif

// Why this program cannot create symbolic links in `folder` (on Windows that needs rights or
// developer mode, and the C++ library may not offer it); empty when it can.
std::string WhyNoSymbolicLinks(const std::filesystem::path& folder);

// How many names (hard links) the file has, as the system counts them. MinGW's
// std::filesystem::hard_link_count always says 1.
std::uintmax_t HardLinkCount(const std::filesystem::path& path);

// The system's own reason for a file that does not exist, in UTF-8, as far as a failure
// message quotes it.
std::string MissingFileReason();

}  // namespace larkspan::testing
