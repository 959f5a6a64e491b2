// Text kept in one field of a tab-separated line, as the run record and the backup manifest
// keep paths and messages: a backslash, a tab, a line break and every other control byte are
// written as an escape (\\ \t \n \r \xHH), so that no field holds a tab or a line break and
// any bytes come back as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/encoding/TextKinds.h"

namespace larkspan::core {

std::string EscapedField(std::string_view text);
inline std::string EscapedField(AnsiView text) {
  return EscapedField(text.bytes());
}
inline std::string EscapedField(Utf8View text) {
  return EscapedField(text.bytes());
}
inline std::string EscapedField(const ExactPathText& text) {
  return EscapedField(text.bytes());
}

// The text of a field written by EscapedField; none when the field holds an escape that
// EscapedField does not write, or ends in a lone backslash. Other bytes, control bytes too,
// are taken as they stand.
std::optional<std::string> UnescapedField(std::string_view field);

}  // namespace larkspan::core
