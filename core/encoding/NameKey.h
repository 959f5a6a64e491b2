// Names that the tool looks up (effect names, item names) compare without regard to letter
// case, character by character, as the system's locale compare does: full-width Ａ equals
// ａ and Ж equals ж, while a Chinese character only ever equals itself.
#pragma once

#include <string>
#include <string_view>

namespace larkspan::core {

// A key that is the same for two names in the ANSI code page exactly when they differ only
// in letter case. A byte that starts no valid character stays a byte of its own in the key.
std::u32string NameKey(std::string_view ansiName);

}  // namespace larkspan::core
