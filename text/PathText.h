// File paths as text: for the log, for a terminal or a window, and for machine-read reports.
// A path is a sequence of the system's own name units; on Linux these are bytes that need
// not be UTF-8 (data sets unpacked from Windows archives carry GBK names).
#pragma once

#include <filesystem>
#include <string>

namespace larkspan::text {

// Whether the path's name bytes are valid UTF-8 (always so on Windows, whose names are
// UTF-16 and are converted).
bool IsUtf8Path(const std::filesystem::path& path);

// The path in UTF-8 as the system spells it. Meant for paths that are known to be UTF-8
// (IsUtf8Path); other name bytes pass through unchanged.
std::string Utf8FromPath(const std::filesystem::path& path);

// The path for the conversion log, in the ANSI code page: a UTF-8 name converted, any other
// name with its own bytes. Control characters are written as \xNN, so that no name can
// break a line of the log.
std::string AnsiFromPath(const std::filesystem::path& path);

// The path as UTF-8 text for people to read: a name that is not UTF-8 decoded from the ANSI
// code page, and control characters written as \xNN.
std::string DisplayFromPath(const std::filesystem::path& path);

// Control characters (codes 0 to 31 and 127) of `text` written as \xNN.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace larkspan::text
