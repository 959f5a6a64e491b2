// The system's own letter case of a Unicode character, the one its locale compare uses.
#pragma once

namespace larkspan::text::platform {

// The upper-case form of `character`, or the character itself when it has none.
char32_t UpperCaseOf(char32_t character);

}  // namespace larkspan::text::platform
