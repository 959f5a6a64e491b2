// Text laid out on a terminal: its width in display columns, cut and wrapped to a width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::cli {

// The columns a terminal gives the UTF-8 text: two for each wide East Asian character, none
// for a combining mark or a control character, one for anything else (a byte that is not
// UTF-8 included).
std::size_t DisplayColumns(std::string_view utf8);

// The longest start of the text that fits in `columns`, never cutting a character in two.
std::string_view FittingStart(std::string_view utf8, std::size_t columns);

// The text in lines of at most `width` columns. Lines break at spaces, and between wide
// characters except before closing and after opening punctuation; a word wider than the line
// is cut. Each line after the first starts with `indent` spaces. A line break in the text
// starts a new line; the lines come without their breaks.
std::vector<std::string> WrapToColumns(std::string_view utf8, std::size_t width,
                                       std::size_t indent = 0);

}  // namespace larkspan::cli
