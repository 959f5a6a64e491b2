// The system's own letter case of a Unicode character, the one its locale compare uses.
#pragma once

namespace larkspan::core::platform {

// The upper-case form of `character`, or the character itself when it has none.
char32_t UpperCaseOf(char32_t character);

}  // namespace larkspan::core::platform
