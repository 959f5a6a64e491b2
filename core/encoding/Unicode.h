// UTF-8, decoded and encoded without any loss of what is invalid.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace larkspan::core {

// Decodes the UTF-8 sequence at the start of `bytes` (not empty). Returns its length, or 0
// when it is not a valid, shortest-form sequence of a scalar value.
std::size_t DecodeUtf8(std::string_view bytes, char32_t& character);

void AppendUtf8(char32_t character, std::string& out);

}  // namespace larkspan::core
